// The initialisation of a kind-0 link: the debug port powered up, the part
// identified through its debug port, access port and ROM table, its class,
// part number and revision read, the flash patch unit enabled and the
// microsecond reload set. Kinds 1 and 2 go to the GDB back end.
#include "debug_library.h"
#include "gdb_backend.h"
#include "kind0_port.h"
#include "library_state.h"

namespace TetherLib {

namespace {

constexpr uint32_t kControlStatus = 0x4;
constexpr uint32_t kPowerUpRequests = 0x50000000;
constexpr uint32_t kPoweredUp = 0xF0000000;
constexpr uint32_t kReadOk = 0x40;
constexpr uint32_t kStickyFlags = 0x30;
constexpr int kPowerUpRewrites = 100;

constexpr uint32_t kDeviceIdentification0 = 0x400FE000;
constexpr uint32_t kDeviceIdentification1 = 0x400FE004;
constexpr uint32_t kAlternateIdentification = 0x400FE800;
constexpr uint32_t kMicrosecondReload = 0x400FE140;
constexpr uint32_t kFlashPatchControl = 0xE0002000;
constexpr uint32_t kFlashPatchEnable = 3;
constexpr uint32_t kUnknownClass = 255;

struct KnownClass {
    uint32_t deviceClass;
    uint32_t defaultClockHz;  // 0: no microsecond reload
};

constexpr KnownClass kKnownClasses[] = {
    {0, 6000000}, {1, 8000000}, {3, 8000000}, {4, 0}, {5, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 0},
};

// Bits 23:16 of the identification word; bits 19:16 only when bit 31 is
// set.
uint32_t ClassCode(uint32_t identification)
{
    return (identification >> 16) & ((identification & 0x80000000u) != 0 ? 0x0Fu : 0xFFu);
}

const KnownClass* FindClass(uint32_t classCode)
{
    for (const KnownClass& known : kKnownClasses) {
        if (known.deviceClass == classCode) {
            return &known;
        }
    }
    return nullptr;
}

// Both power-up requests acknowledged, no flag but READOK.
uint32_t PowerUpDebugPort()
{
    if (DebugWriteDP(kControlStatus, kPowerUpRequests) != TETHER_STATUS_OK) {
        return TETHER_STATUS_FAILED;
    }
    for (int rewrites = 0;; ++rewrites) {
        uint32_t controlStatus = 0;
        if (DebugReadDP(kControlStatus, &controlStatus) != TETHER_STATUS_OK) {
            return TETHER_STATUS_FAILED;
        }
        if ((controlStatus & ~kReadOk) == kPoweredUp) {
            return TETHER_STATUS_OK;
        }
        if (rewrites == kPowerUpRewrites) {
            return TETHER_STATUS_TIMEOUT;
        }
        // Writing the sticky flags back clears them.
        if (DebugWriteDP(kControlStatus, kPowerUpRequests | (controlStatus & kStickyFlags)) != TETHER_STATUS_OK) {
            return TETHER_STATUS_FAILED;
        }
    }
}

uint32_t IdentifyPart(LibraryState& state, uint32_t clockHz)
{
    uint32_t identification = 0;
    uint32_t status = DebugReadMem(kDeviceIdentification0, &identification, TETHER_ACCESS_WORD);
    if (status != TETHER_STATUS_OK) {
        return status;
    }
    const uint32_t firstClass = ClassCode(identification);
    if (firstClass == 1 || firstClass == 3) {
        uint32_t alternate = 0;
        if ((status = DebugReadMem(kAlternateIdentification, &alternate, TETHER_ACCESS_WORD)) != TETHER_STATUS_OK) {
            return status;
        }
        if (alternate != 0) {
            identification = alternate;
        }
    }
    const KnownClass* known = FindClass(ClassCode(identification));
    state.deviceClass = known != nullptr ? known->deviceClass : kUnknownClass;
    state.revision = identification & 0xFFFF;
    uint32_t identification1 = 0;
    if ((status = DebugReadMem(kDeviceIdentification1, &identification1, TETHER_ACCESS_WORD)) != TETHER_STATUS_OK) {
        return status;
    }
    state.partNumber = (identification1 >> 16) & 0xFF;

    if ((status = DebugWriteMem(kFlashPatchControl, kFlashPatchEnable, TETHER_ACCESS_WORD)) != TETHER_STATUS_OK) {
        return status;
    }
    if (known != nullptr && known->defaultClockHz != 0) {
        const uint32_t clock = clockHz != 0 ? clockHz : known->defaultClockHz;
        const uint32_t reload = clock / 1000000 != 0 ? clock / 1000000 : 1;
        if ((status = DebugWriteMem(kMicrosecondReload, reload, TETHER_ACCESS_WORD)) != TETHER_STATUS_OK) {
            return status;
        }
    }
    if (state.deviceClass == 5 && (state.revision & 0xFF00) == 0) {
        // Its outcome does not change the initialisation's.
        RuzeveveFlashSuspendClear();
    }
    return TETHER_STATUS_OK;
}

uint32_t InitKind0(uint32_t accessCheckMode, uint32_t clockHz)
{
    LibraryState& state = State();
    if ((state.flags & kFlagDebugInitialised) != 0) {
        return TETHER_STATUS_OK;
    }
    state.halted = false;
    state.debugEnabled = false;
    LibraryLock lock;
    if (state.linkMode == TETHER_MODE_JTAG) {
        // Without the router the debug TAP is the chain itself.
        DebugTapselConnect(0);
    }
    uint32_t status = PowerUpDebugPort();
    if (status == TETHER_STATUS_OK) {
        state.flags |= kFlagDebugInitialised;
        status = DebugCheckIdentity();
    }
    if (status == TETHER_STATUS_OK) {
        status = IdentifyPart(state, clockHz);
    }
    if (status != TETHER_STATUS_OK) {
        // A failed initialisation must run in full the next time.
        state.flags &= ~kFlagDebugInitialised;
        return status;
    }
    state.accessCheckMode = accessCheckMode;
    return TETHER_STATUS_OK;
}

}  // namespace

uint32_t DebugInit(uint32_t accessCheckMode)
{
    return DebugInitEx(accessCheckMode, 0);
}

uint32_t DebugInitEx(uint32_t accessCheckMode, uint32_t clockHz)
{
    return DispatchByKind([&] { return GDBInit(accessCheckMode, clockHz); },
                          [&] { return InitKind0(accessCheckMode, clockHz); });
}

}  // namespace TetherLib
