// The driver's state, one set per process (the host's driver interface
// serves one target at a time), the error text the host fetches, and the
// driver object's life: properties, creation, connect, disconnect and quit.
// No lock: the host calls the driver from one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vodazi_driver.h"

namespace RazorodiEmu {

// Size codes of the library's memory accesses.
constexpr int32_t kByte = TETHER_ACCESS_BYTE;
constexpr int32_t kHalfword = TETHER_ACCESS_HALFWORD;
constexpr int32_t kWord = TETHER_ACCESS_WORD;

constexpr uint32_t kStagingBytes = 32768;
constexpr uint32_t kPcSelector = 15;
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDhcsrSHalt = 1u << 17;
constexpr uint32_t kDhcsrCHalt = 1u << 1;
constexpr uint32_t kDhcsrCMaskints = 1u << 3;

// A software breakpoint: the instruction's size code (kHalfword for a 16-bit
// one, kWord for a 32-bit one) and the bytes it replaced.
struct SoftwareBreakpoint {
    int32_t sizeCode;
    uint8_t saved[4];

    uint32_t Length() const { return sizeCode == kWord ? 4 : 2; }
    // The saved bytes as a right-aligned value of that access size.
    uint32_t SavedValue(int32_t accessSize) const
    {
        const uint32_t halfword = saved[0] | (uint32_t{saved[1]} << 8);
        return accessSize == kWord ? halfword | (uint32_t{saved[2]} << 16) | (uint32_t{saved[3]} << 24) : halfword;
    }
};

struct DriverState {
    std::unique_ptr<IVodaziDriver> driver;
    // Properties.
    std::string libraryFileName = "TetherLib.dll";
    uint32_t frequencyHz = 1000000;
    uint32_t debugPort = TETHER_MODE_JTAG;

    bool connected = false;
    // A run or step started whose stop KTF_STAT has not yet analysed.
    bool running = false;
    uint32_t cachedPc = 0;
    bool pcStale = true;
    // C_MASKINTS set by the driver for a step and not yet cleared.
    bool interruptsMasked = false;
    // A status 3 seen since the last fetch of the text.
    bool connectionLost = false;
    char errorText[1024] = {};
    bool errorPending = false;

    uint32_t deviceClass = 0;
    uint32_t partNumber = 0;
    uint32_t revision = 0;
    uint32_t idCode = 0;

    std::map<uint32_t, SoftwareBreakpoint> softwareBreakpoints;
    // In the order set, duplicates allowed.
    std::vector<uint32_t> hardwareBreakpoints;
    // FPB comparator register address -> the non-zero value the host wrote.
    std::map<uint32_t, uint32_t> comparators;
    // What a memory write sends, its bytes at a time.
    uint8_t staging[kStagingBytes] = {};
};

// The text of a null pointer where the export needs one.
constexpr const char* kInvalidArgument = "Invalid argument.";

// The process's state, made at first use and never destroyed.
DriverState& State();

// Stores the text, cut to fit, as the pending error.
void SetError(DriverState& state, const char* text);
// For a non-zero status: stores the status's text (1 and 2: the caller's),
// or keeps the text for a status without one; always pending. False for a
// non-zero status.
bool ReportDebugResult(DriverState& state, uint32_t status, const char* firstText = "",
                       const char* secondText = "");
// The driver object, or null after storing "Driver not loaded properly.".
IVodaziDriver* DriverOrError(DriverState& state);

// Clears C_MASKINTS the driver set, once the core shows halted.
void RestoreInterruptMask(DriverState& state);

void SetupProperties(DriverState& state, const char* const* names, const char* const* values, uint32_t count);
// Makes the driver object once; false with the thrown text pending.
bool InitDriver(DriverState& state);
void QuitDriver(DriverState& state);
int32_t ConnectTarget(DriverState& state);
int32_t DisconnectTarget(DriverState& state);
// The pending text (null when none), clearing it; flags get 512 after a
// lost link.
const char* FetchErrorText(DriverState& state, uint32_t* flags);
// DebugUnlock through a driver object of its own.
int32_t UnlockDevice(DriverState& state, uint32_t flag);

}  // namespace RazorodiEmu
