// The board's debug firmware: a GDB remote-protocol stub over the board's
// simulated part, which it reaches through the part's bus only (the core's
// debug registers, the breakpoint unit, the flash controller) and its reset
// pin, so that the same core and memory answer as over the wire. Its
// packets and replies are listed in RazorodiUsbTesting.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SimTarget.h"

namespace RazorodiUsbSim {

class GdbStub {
public:
    // The part may be null (a board wired to nothing): every access fails.
    explicit GdbStub(SimTarget* part) : part_(part) {}

    // The reply payload to a request payload (both unframed); "" for a
    // packet the firmware does not know.
    std::string Answer(const std::string& request);

    // A memory read of more bytes than this answers "E99"; 0: no limit.
    void SetReadLimit(uint32_t bytes) { readLimit_ = bytes; }

private:
    // A packet or monitor command: its start and its handler, which takes the
    // rest; `whole` when nothing may follow the start.
    struct Row {
        const char* start;
        std::string (GdbStub::*handler)(const std::string& rest);
        bool whole;
    };
    static const Row kPackets[];
    static const Row kMonitorCommands[];

    std::string Dispatch(const Row* rows, std::size_t count, const std::string& request);

    // The packets.
    std::string Monitor(const std::string& arguments);
    std::string Supported(const std::string& arguments);
    std::string HaltReason(const std::string& arguments);
    std::string Continue(const std::string& arguments);
    std::string Step(const std::string& arguments);
    std::string ReadMemory(const std::string& arguments);
    std::string WriteMemory(const std::string& arguments);
    std::string WriteRegister(const std::string& arguments);
    std::string ReadRegister(const std::string& arguments);
    std::string SetBreakpoint(const std::string& arguments);
    std::string ClearBreakpoint(const std::string& arguments);
    std::string FlashErase(const std::string& arguments);
    std::string FlashWrite(const std::string& arguments);

    // The monitor commands.
    std::string DebugClock(const std::string& arguments);
    std::string VectorCatchOff(const std::string& arguments);
    std::string DebugDisable(const std::string& arguments);
    std::string CoreReset(const std::string& arguments);
    std::string SystemReset(const std::string& arguments);
    std::string PinReset(const std::string& arguments);

    bool Read(uint32_t address, uint32_t& value) const;
    bool Write(uint32_t address, uint32_t value) const;
    // Reads DHCSR until the bits show (or, with `clear`, until they are
    // clear), a bounded number of times.
    bool AwaitDhcsr(uint32_t bits, bool clear) const;
    // The reset through AIRCR and the waits for S_RESET_ST to show and end.
    std::string ResetThroughAircr(uint32_t request) const;
    // Bytes of memory in the widest accesses their alignment allows; the
    // count moved before the first bus error.
    std::size_t ReadBytes(uint32_t address, uint32_t count, std::string& bytes) const;
    std::size_t WriteBytes(uint32_t address, const std::string& bytes) const;
    bool AwaitFlash(uint32_t reg, uint32_t bit) const;
    bool ProgramWord(uint32_t address, uint32_t word) const;
    // The code comparator that holds the address, or the first free one
    // (-1: none).
    int Comparator(uint32_t value, bool free) const;

    SimTarget* const part_;
    uint32_t readLimit_ = 0;
    // The debug clock's code as the last "debug clock" command set it.
    uint8_t clockCode_ = 0;
};

}  // namespace RazorodiUsbSim
