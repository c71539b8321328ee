// The agent's target as the remote-protocol server sees it: connect and
// disconnect, memory, registers, run control, breakpoints and the queries
// that size the server's buffers. The slot order is the interface's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace PYL_GDB_AGENT {

class BoardDatabase;

// The status of every operation that gives one.
constexpr uint32_t kAdapterOk = 0;
// The adapter has no debugger driver (its target was never created).
constexpr uint32_t kAdapterNoDriver = 2;
// The driver, the target adapter or the flash device reported a failure.
constexpr uint32_t kAdapterFailed = 64;
// A breakpoint not set, or a breakpoint type not supported.
constexpr uint32_t kAdapterBreakpointRefused = 65;

// The states of GetState.
constexpr uint32_t kStateUnknown = 0;
constexpr uint32_t kStateRunning = 1;
constexpr uint32_t kStateRunningFree = 2;
constexpr uint32_t kStateLowPower = 3;
constexpr uint32_t kStateHalted = 4;
// The signal reported with kStateHalted: GDB's trap.
constexpr uint32_t kTrapSignal = 5;
// GetRegisterSize of a number outside the register map.
constexpr uint32_t kNoSuchRegister = 9999;

class GdbAdapter {
public:
    virtual ~GdbAdapter() = default;
    // Before the server waits for a client; non-zero ends its thread.
    virtual uint32_t Open() = 0;
    virtual uint32_t Close() = 0;
    virtual uint32_t Connect() = 0;
    virtual uint32_t Disconnect() = 0;
    virtual uint32_t ReadMemory(uint64_t address, uint8_t* destination, uint32_t length, uint32_t page) = 0;
    virtual uint32_t WriteMemory(uint64_t address, const uint8_t* source, uint32_t length, uint32_t page) = 0;
    virtual uint32_t Continue() = 0;
    virtual uint32_t Step() = 0;
    virtual uint32_t Halt() = 0;
    virtual uint32_t Reset() = 0;
    virtual uint32_t GetState(uint32_t* state, uint32_t* signal) = 0;
    virtual uint32_t InsertBreakpoint(uint64_t address, uint32_t type, uint32_t kind) = 0;
    virtual uint32_t RemoveBreakpoint(uint64_t address, uint32_t type, uint32_t kind) = 0;
    // GDB's register number of the program counter.
    virtual uint32_t GetPcRegister() = 0;
    // The byte size of the all-registers block.
    virtual uint32_t GetRegisterBlockSize() = 0;
    virtual uint32_t GetRegisterSize(uint32_t number) = 0;
    // The block and its validity bytes, both of the block size.
    virtual uint32_t ReadRegisters(uint8_t* values, uint8_t* valid) = 0;
    virtual uint32_t WriteRegisters(const uint8_t* values) = 0;
    virtual uint32_t ReadRegister(uint32_t number, uint8_t* destination) = 0;
    virtual uint32_t WriteRegister(uint32_t number, const uint8_t* source) = 0;
    // The core's name, null without a driver.
    virtual const char* GetName() = 0;
    virtual uint32_t Extension() = 0;
    // Closes an open flash write phase.
    virtual void EndFlashWrite() = 0;
    virtual void Restart() = 0;
};

// Makes the adapter of one device of the board for the configured device
// name; throws std::runtime_error when it cannot.
using AdapterFactory =
    std::function<GdbAdapter*(const std::string& name, BoardDatabase& board, const std::string& deviceName)>;

// The adapter over the device's debugger drivers (GdbKtfAdapter); throws
// std::runtime_error with the reason when its chains cannot be brought up.
GdbAdapter* MakeKtfAdapter(const std::string& name, BoardDatabase& board, const std::string& deviceName);

// The factory the system object configures its servers with: MakeKtfAdapter
// unless a test set another. Set before Configure, from the host's thread.
void SetAdapterFactory(AdapterFactory factory);
AdapterFactory& CurrentAdapterFactory();

}  // namespace PYL_GDB_AGENT
