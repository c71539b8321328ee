// Opening and closing the link to the selected interface: the argument
// checks and the enumeration, then the GDB back end's open for kinds 1 and
// 2, or for kind 0 the protocol switch and the SWD engine or the JTAG kit.
#include <algorithm>

#include "d2xx_loader.h"
#include "debug_library.h"
#include "enumeration.h"
#include "gdb_backend.h"
#include "kind0_port.h"
#include "library_state.h"
#include "mode_switch.h"
#include "osal.h"
#include "swd_engine.h"

namespace TetherLib {

namespace {

constexpr int kJtagInitTries = 5;
constexpr uint32_t kJtagRetryPauseMs = 50;
constexpr uint32_t kJtagBaseClockHz = 12000000;

constexpr uint8_t kSwdLatencyMs = 2;

void ReleaseDriver(LibraryState& state)
{
    if (state.driverHeld) {
        FtdiJtagKit::UnloadD2xx();
        state.driverHeld = false;
    }
}

// What a failed kind-0 open leaves: no flag, no handle, the driver given
// back.
void AbandonKind0Open(LibraryState& state)
{
    state.kit.reset();
    state.kitHandle = 0;
    state.d2xxHandle = nullptr;
    state.flags = 0;
    ReleaseDriver(state);
}

uint32_t OpenSwd(LibraryState& state, uint32_t frequencyHz)
{
    FT_HANDLE handle = nullptr;
    if (DebugModeSwitch(state.entry, kTowardsSwd) != TETHER_STATUS_OK ||
        SWDOpen(state.entry, frequencyHz, &handle) != FT_OK) {
        AbandonKind0Open(state);
        return TETHER_STATUS_FAILED;
    }
    state.d2xxHandle = handle;
    // The first read after the switch; its value is not needed.
    uint32_t idCode = 0;
    SWDRead(handle, 0x0, kSwdDebugPort, &idCode);
    FtdiJtagKit::D2xx()->SetLatencyTimer(handle, kSwdLatencyMs);
    state.linkMode = TETHER_MODE_SWD;
    state.flags |= kFlagOpen;
    return TETHER_STATUS_OK;
}

// The kit's channel closed and the kit gone, after a failed set-up.
void CloseKitChannel(LibraryState& state)
{
    state.kit->JTAG_Close(state.kitHandle);
    AbandonKind0Open(state);
}

uint32_t OpenJtag(LibraryState& state, uint32_t frequencyHz)
{
    if (DebugModeSwitch(state.entry, kTowardsJtag) != TETHER_STATUS_OK) {
        AbandonKind0Open(state);
        return TETHER_STATUS_FAILED;
    }
    state.kit = std::make_unique<FtdiJtagKit::JtagKit>();
    FtdiJtagKit::KitHandle handle = 0;
    if (state.kit->JTAG_OpenEx(state.entry.identity, static_cast<uint32_t>(state.entry.location), &handle) !=
        FtdiJtagKit::kKitOk) {
        AbandonKind0Open(state);
        return TETHER_STATUS_FAILED;
    }
    state.kitHandle = handle;
    // Pin 1 an input; pins 2 and 4 driven high, pin 3 low.
    const FtdiJtagKit::GpioPin pins[4] = {{false, false}, {true, true}, {true, false}, {true, true}};
    if (state.kit->JTAG_SetGPIOs(handle, pins) != FtdiJtagKit::kKitOk) {
        CloseKitChannel(state);
        return TETHER_STATUS_FAILED;
    }
    // The divisor register has 16 bits: the slowest clock below 92 Hz.
    const uint32_t divisor = std::min<uint32_t>(kJtagBaseClockHz / (2 * frequencyHz) - 1, 0xFFFF);
    for (int attempt = 1; attempt <= kJtagInitTries; ++attempt) {
        if (state.kit->JTAG_InitDevice(handle, static_cast<uint16_t>(divisor)) == FtdiJtagKit::kKitOk) {
            state.linkMode = TETHER_MODE_JTAG;
            state.flags |= kFlagOpen;
            return attempt == 1 ? TETHER_STATUS_OK : TETHER_STATUS_OPEN_AFTER_RETRIES;
        }
        OSALSleepMs(kJtagRetryPauseMs);
    }
    CloseKitChannel(state);
    return TETHER_STATUS_FAILED;
}

uint32_t CloseKind0()
{
    LibraryState& state = State();
    LibraryLock lock;
    if ((state.flags & kFlagDebugInitialised) != 0) {
        // Vector catches off with trace kept, debugging off, both power-up
        // requests withdrawn; a failure here does not stop the close.
        DebugWriteMem(0xE000EDFC, 0x01000000, TETHER_ACCESS_WORD);
        uint32_t dhcsr = 0;
        if (DebugReadMem(0xE000EDF0, &dhcsr, TETHER_ACCESS_WORD) == TETHER_STATUS_OK) {
            DebugWriteMem(0xE000EDF0, 0xA05F0000 | (dhcsr & 0xFFFE), TETHER_ACCESS_WORD);
        }
        uint32_t controlStatus = 0;
        if (DebugReadDP(0x4, &controlStatus) == TETHER_STATUS_OK) {
            DebugWriteDP(0x4, controlStatus & 0xAFFFFFFF);
        }
    }
    // Whichever device is held is closed, also after a lost link cleared
    // the flags: a kit channel left open would refuse the next open.
    bool closeFailed = false;
    if (state.d2xxHandle != nullptr) {
        closeFailed = SWDClose(state.d2xxHandle) != FT_OK;
    }
    if (state.kit != nullptr && state.kitHandle != 0) {
        const bool kitClosed = state.kit->JTAG_Close(state.kitHandle) == FtdiJtagKit::kKitOk;
        closeFailed = closeFailed || !kitClosed;
        if (kitClosed) {
            state.kit.reset();
        }
    }
    ReleaseDriver(state);
    state.kitHandle = 0;
    state.d2xxHandle = nullptr;
    state.flags = 0;
    return closeFailed ? TETHER_STATUS_FAILED : TETHER_STATUS_OK;
}

}  // namespace

uint32_t DebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count)
{
    return TetherLib::OSALDebugEnum(entries, capacity, count);
}

uint32_t ListedInterface(uint32_t index, TetherEnumEntry& entry)
{
    TetherEnumEntry entries[kIndexLimit] = {};
    uint32_t found = 0;
    const uint32_t listed = TetherLib::DebugEnum(entries, index + 1, &found);
    if (listed != TETHER_STATUS_OK) {
        return listed;
    }
    if (index >= found) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    entry = entries[index];
    return TETHER_STATUS_OK;
}

uint32_t DebugOpen(uint32_t frequencyHz, const char*, uint32_t mode)
{
    return DebugOpenByIndex(frequencyHz, mode, 0);
}

uint32_t DebugOpenByIndex(uint32_t frequencyHz, uint32_t mode, uint32_t index)
{
    LibraryState& state = State();
    if ((state.flags & kFlagOpen) != 0) {
        return TETHER_STATUS_OK;
    }
    if (frequencyHz < kLowestFrequencyHz || frequencyHz > kHighestFrequencyHz ||
        (mode != TETHER_MODE_JTAG && mode != TETHER_MODE_SWD) || index >= kIndexLimit) {
        return TETHER_STATUS_BAD_ARGUMENT;
    }
    if (const uint32_t listed = ListedInterface(index, state.entry); listed != TETHER_STATUS_OK) {
        return listed;
    }
    state.kind = state.entry.kind;

    MakeLibraryLock();
    LibraryLock lock;
    if (ForwardsToGdb()) {
        const uint32_t status = GDBOpen(frequencyHz, mode, state.entry.name, state.kind, state.entry.location);
        if (status == TETHER_STATUS_OK) {
            state.flags |= kFlagOpen;
        }
        return status;
    }
    if (!FtdiJtagKit::LoadD2xx()) {
        return TETHER_STATUS_FAILED;
    }
    state.driverHeld = true;
    state.flags |= kFlagDriverLoaded;
    return mode == TETHER_MODE_SWD ? OpenSwd(state, frequencyHz) : OpenJtag(state, frequencyHz);
}

uint32_t DebugClose()
{
    return DispatchByKind(
        [] {
            const uint32_t status = GDBClose();
            State().flags = 0;
            return status;
        },
        CloseKind0);
}

uint32_t DebugTypeGet()
{
    return static_cast<uint32_t>(State().kind);
}

uint32_t DebugGetDeviceInformation(uint32_t* deviceClass, uint32_t* partNumber, uint32_t* revision)
{
    return DispatchByKind([&] { return GDBGetDeviceInformation(deviceClass, partNumber, revision); },
                          [&] {
                              const LibraryState& state = State();
                              if (state.flags == 0) {
                                  return TETHER_STATUS_FAILED;
                              }
                              if (deviceClass != nullptr) {
                                  *deviceClass = state.deviceClass;
                              }
                              if (partNumber != nullptr) {
                                  *partNumber = state.partNumber;
                              }
                              if (revision != nullptr) {
                                  *revision = state.revision;
                              }
                              return TETHER_STATUS_OK;
                          });
}

}  // namespace TetherLib
