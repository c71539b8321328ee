// The flash controller's suspend state that the first revision of class 5
// can be left in, cleared at each initialisation with the core halted
// meanwhile. Every access is a word DebugReadMem or DebugWriteMem; any that
// fails ends it with 0.
#include "core_control.h"
#include "kind0_port.h"
#include "library_state.h"

namespace TetherLib {

namespace {

constexpr uint32_t kHaltedStatus = 1u << 17;
constexpr uint32_t kFlashState = 0x400FD0FC;
constexpr uint32_t kFlashStateOpen = 0x01000003;
constexpr uint32_t kSuspendStatus = 0x400AE054;
constexpr uint32_t kSuspended = (1u << 1) | (1u << 2);
constexpr uint32_t kSuspendBusy = 1u << 8;
constexpr int kSuspendReads = 2000;

bool Read(uint32_t address, uint32_t* value)
{
    return ReadWord(address, value) == TETHER_STATUS_OK;
}

bool Write(uint32_t address, uint32_t value)
{
    return WriteWord(address, value) == TETHER_STATUS_OK;
}

// The suspend left: false when an access failed; *ended false when the
// controller was still busy after kSuspendReads reads.
bool LeaveSuspend(bool* ended)
{
    const uint32_t leave[][2] = {{0x400AE288, 5}, {0x400AE20C, 0x18}, {0x400AE110, 0}, {0x400AE2B4, 0x15}};
    for (const auto& write : leave) {
        if (!Write(write[0], write[1])) {
            return false;
        }
    }
    *ended = false;
    for (int read = 0; read < kSuspendReads && !*ended; ++read) {
        uint32_t status = 0;
        if (!Read(kSuspendStatus, &status)) {
            return false;
        }
        *ended = (status & kSuspendBusy) == 0;
    }
    for (const uint32_t address : {0x400AE2A4u, 0x400AE2C0u, 0x400AE2C4u, 0x400AE2C8u, 0x400AE2CCu, 0x400AE2D0u,
                                   0x400AE2D4u, 0x400AE2D8u, 0x400AE2DCu}) {
        if (!Write(address, 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t RuzeveveFlashSuspendClear()
{
    LibraryLock lock;
    uint32_t dhcsr = 0;
    if (DebugGetCoreState(&dhcsr) != TETHER_STATUS_OK) {
        return 0;
    }
    const bool wasRunning = (dhcsr & kHaltedStatus) == 0;
    if (wasRunning && DebugHaltCore() != TETHER_STATUS_OK) {
        return 0;
    }
    uint32_t suspend = 0;
    if (!Write(kFlashState, kFlashStateOpen) || !Read(kSuspendStatus, &suspend)) {
        return 0;
    }
    bool ended = true;
    if ((suspend & kSuspended) != 0 && !LeaveSuspend(&ended)) {
        return 0;
    }
    if (!Write(kFlashState, 0) || (wasRunning && DebugStartCore() != TETHER_STATUS_OK)) {
        return 0;
    }
    return ended ? 1 : 0;
}

}  // namespace TetherLib
