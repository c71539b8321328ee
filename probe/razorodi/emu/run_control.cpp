#include "run_control.h"

#include "breakpoints.h"

namespace RazorodiEmu {

namespace {

constexpr int32_t kStopRunning = 0;
constexpr int32_t kStopHalted = 1;
constexpr int32_t kStopFailed = 5;
constexpr int32_t kStopHardwareBreakpoint = 6;
constexpr int32_t kStopNotConnected = 11;
constexpr int32_t kStopSemihosting = 16;

// The PC for a run or a step: the cached one, or read from the target when
// stale (the cache left as it is).
bool PcForRun(DriverState& state, IVodaziDriver& driver, uint32_t& pc)
{
    if (!state.pcStale) {
        pc = state.cachedPc;
        return true;
    }
    return ReportDebugResult(state, driver.DebugReadCoreRegister(kPcSelector, &pc));
}

// Sets C_MASKINTS for the step of a halted core that has it clear.
bool MaskInterrupts(DriverState& state, IVodaziDriver& driver)
{
    uint32_t dhcsr = 0;
    if (!ReportDebugResult(state, driver.DebugReadMem(kDhcsr, &dhcsr, kWord))) {
        return false;
    }
    if ((dhcsr & kDhcsrSHalt) != 0 && (dhcsr & kDhcsrCMaskints) == 0) {
        if (!ReportDebugResult(state, driver.DebugWriteMem(kDhcsr, (dhcsr & 0xFFF7u) | 0xA05F0008u, kWord))) {
            return false;
        }
        state.interruptsMasked = true;
    }
    return true;
}

}  // namespace

int32_t HaltCore(DriverState& state)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr || !ReportDebugResult(state, driver->DebugHaltCore())) {
        return -1;
    }
    state.pcStale = true;
    return 0;
}

int32_t ResetCore(DriverState& state, uint32_t resetIndex)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return -1;
    }
    state.pcStale = true;
    if (resetIndex == 0) {
        return ReportDebugResult(state, driver->DebugCoreReset()) ? 0 : -1;
    }
    if (resetIndex == 1) {
        return ReportDebugResult(state, driver->DebugSystemReset()) ? 0 : -1;
    }
    SetError(state, "Unsupported Reset type.");
    return -1;
}

int32_t StepCore(DriverState& state, uint32_t flags)
{
    IVodaziDriver* driver = DriverOrError(state);
    uint32_t pc = 0;
    if (driver == nullptr || !PcForRun(state, *driver, pc)) {
        return -1;
    }
    const BreakpointAt breakpoint = FindBreakpointAtPc(state, pc);
    if (((flags & kMaskInterruptsFlag) != 0 || breakpoint.kind != BreakpointAt::kNone) &&
        !MaskInterrupts(state, *driver)) {
        return -1;
    }
    switch (breakpoint.kind) {
    case BreakpointAt::kSoftware:
        if (!ReportDebugResult(state, driver->DebugWriteMem(pc, breakpoint.software->SavedValue(
                                                                     breakpoint.software->sizeCode),
                                                            breakpoint.software->sizeCode))) {
            return -1;
        }
        break;
    case BreakpointAt::kHardware:
        if (!ReportDebugResult(state, driver->DebugClearBreakpoint(pc))) {
            return -1;
        }
        break;
    case BreakpointAt::kComparator:
        driver->DebugWriteMem(breakpoint.comparatorAddress, 0, kWord);
        break;
    case BreakpointAt::kNone:
        break;
    }
    if (!ReportDebugResult(state, driver->DebugStepCore())) {
        return -1;
    }
    state.running = true;
    switch (breakpoint.kind) {
    case BreakpointAt::kSoftware: {
        const int32_t sizeCode = breakpoint.software->sizeCode;
        if (!ReportDebugResult(state, driver->DebugWriteMem(pc, sizeCode == kWord ? kArmBreakpoint : kThumbBreakpoint,
                                                            sizeCode))) {
            return -1;
        }
        break;
    }
    case BreakpointAt::kHardware:
        driver->DebugSetBreakpoint(pc);
        break;
    case BreakpointAt::kComparator:
        driver->DebugWriteMem(breakpoint.comparatorAddress, breakpoint.comparatorValue, kWord);
        driver->DebugWriteMem(kFpCtrl, 3, kWord);
        break;
    case BreakpointAt::kNone:
        break;
    }
    state.pcStale = true;
    RestoreInterruptMask(state);
    return 0;
}

int32_t RunCore(DriverState& state)
{
    IVodaziDriver* driver = DriverOrError(state);
    uint32_t pc = 0;
    if (driver == nullptr || !PcForRun(state, *driver, pc)) {
        return -1;
    }
    if (FindBreakpointAtPc(state, pc).kind != BreakpointAt::kNone) {
        StepCore(state, 0);
        driver->DebugReadCoreRegister(kPcSelector, &pc);
        if (FindBreakpointAtPc(state, pc).kind != BreakpointAt::kNone) {
            return 0;
        }
    }
    if (!ReportDebugResult(state, driver->DebugStartCore())) {
        return -1;
    }
    state.running = true;
    state.pcStale = true;
    return 0;
}

int32_t StopStatus(DriverState& state)
{
    IVodaziDriver* driver = DriverOrError(state);
    if (driver == nullptr) {
        return kStopFailed;
    }
    if (!state.connected) {
        return kStopNotConnected;
    }
    int32_t status = kStopHalted;
    uint32_t dhcsr = 0;
    if (!ReportDebugResult(state, driver->DebugGetCoreState(&dhcsr))) {
        return kStopFailed;
    }
    if ((dhcsr & kDhcsrCHalt) == 0) {
        state.running = true;
        return kStopRunning;
    }
    if (!state.running) {
        return status;
    }
    state.running = false;
    const bool pcRead = state.pcStale;
    if (pcRead) {
        uint32_t read = 0;
        if (!ReportDebugResult(state, driver->DebugReadCoreRegister(kPcSelector, &read))) {
            return kStopFailed;
        }
        state.cachedPc = read;
        state.pcStale = false;
    }
    const uint32_t pc = state.cachedPc;
    if (WasHardwareBreakpointHit(state, pc)) {
        status = kStopHardwareBreakpoint;
    }
    if (pcRead) {
        uint32_t instruction = 0;
        if (!ReportDebugResult(state, driver->DebugReadMem(pc, &instruction, kHalfword))) {
            return kStopFailed;
        }
        if (instruction == kSemihostingCall) {
            state.cachedPc = pc + 2;
            status = kStopSemihosting;
            if (!ReportDebugResult(state, driver->DebugWriteCoreRegister(kPcSelector, state.cachedPc))) {
                return kStopFailed;
            }
        }
    }
    RestoreInterruptMask(state);
    return status;
}

}  // namespace RazorodiEmu
