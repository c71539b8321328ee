/*
 * Controls the formatter of a trace port unit through a tagged heap block that keeps the access
 * record and the capabilities read at open. Opening unlocks the unit, checks what it is, reads
 * what it supports and selects the port before the handle is given out; the other calls check the
 * tag first. Configuring stops a running formatter, then either drives a test pattern or writes
 * the settings and starts the formatter. Stopping and starting both work by writing FFCR and
 * polling FFSR until the stopped bit shows the change.
 */
#include "tpiu.h"

#include <cstdlib>

#include "ip_driver.h"
#include "ip_unit_steps.h"
#include "tpiu_access.h"

// The tag is DEVTYPE above the part number; the record is a copy.
struct tpiu_state {
    uint32_t tag;
    // The copy is shallow: the caller's record may go after the open, but the target access it
    // points to must outlive the handle.
    IpTargetAccess_t access;
    uint32_t supportedPortSizes;
    uint8_t supportedMultipliers;
    uint8_t triggerCounter8;
    uint32_t supportedPatterns;
    uint32_t supportedPatternModes;
};

namespace {

// Trace sink, port; the CoreSight TPIU's part number.
constexpr uint32_t kTpiuDevType = 0x11;
constexpr uint32_t kTpiuPartNumber = 0x912;
// 0x11 above 0x912 gives 0x110912, the value a handle must carry to be accepted.
constexpr uint32_t kTpiuTag = (kTpiuDevType << 16) | kTpiuPartNumber;

constexpr IpCoreSightLock_t kLock = {TPIU_READ_LOCKSTAT, TPIU_WRITE_LOCKACC};

// DEVID: the serial-wire protocols (Manchester, NRZ).
constexpr uint32_t kSerialWireProtocols = 0xC00;
constexpr uint32_t kParallelTracePort = 0;

constexpr uint32_t kMultiplierBits = 0x1F;
constexpr uint32_t kTriggerCounter8Bit = 0x100;
constexpr uint32_t kPatternBits = 0xF;
constexpr uint32_t kPatternModeBits = 0x30000;
constexpr uint32_t kNormalOutput = 0;

// FFSR.
constexpr uint32_t kFlushInProgress = 0x1;
constexpr uint32_t kFormatterStopped = 0x2;

// FFCR.
constexpr uint32_t kEnFtc = 0x1;
constexpr uint32_t kEnFCont = 0x2;
constexpr uint32_t kFlushOnFlushIn = 0x10;
constexpr uint32_t kFlushOnTrigger = 0x20;
constexpr uint32_t kManualFlush = 0x40;
constexpr uint32_t kTriggerOnTrigIn = 0x100;
constexpr uint32_t kTriggerOnFlushComplete = 0x400;
constexpr uint32_t kStopOnFlush = 0x1000;
constexpr uint32_t kFlushOnTriggerEvent = 0x4000;

constexpr unsigned kPollReads = 100;
constexpr uint32_t kTriggerCounterBits = 0xFF;

// Whether DEVTYPE and the part number name a TPIU.
int CheckIdentity(const IpTargetAccess_t* access)
{
    uint32_t devType = 0;
    uint32_t pidr0 = 0;
    uint32_t pidr1 = 0;
    int result = TPIU_READ_DEVTYPE(access, &devType);
    if (result != kIpOk || (result = TPIU_READ_PERIPHID0(access, &pidr0)) != kIpOk ||
        (result = TPIU_READ_PERIPHID1(access, &pidr1)) != kIpOk) {
        return result;
    }
    // The part number's upper four bits are the low nibble of PERIPHID1: 0x9 and a PERIPHID0 of
    // 0x12 give 0x912. The rest of PERIPHID1 is masked off as it is not part of the number.
    const uint32_t partNumber = ((pidr1 & 0xF) << 8) | (pidr0 & 0xFF);
    return (devType & 0xFF) == kTpiuDevType && partNumber == kTpiuPartNumber ? kIpOk : kIpIdentityMismatch;
}

// A failure can leave the state partly filled, so the caller must drop the block then, as
// TPIU_open does.
int ReadCapabilities(tpiu_state& state)
{
    uint32_t triggerModes = 0;
    uint32_t testModes = 0;
    int result = TPIU_READ_SUPPORTED_PORT_SIZES(&state.access, &state.supportedPortSizes);
    if (result != kIpOk || (result = TPIU_READ_SUPPORTED_TRIGGER_MODES(&state.access, &triggerModes)) != kIpOk ||
        (result = TPIU_READ_SUPPORTED_TEST_MODES(&state.access, &testModes)) != kIpOk) {
        return result;
    }
    // One word carries both trigger capabilities: 0x11F would give multipliers 0x1F and, from bit
    // 8, an 8-bit counter.
    state.supportedMultipliers = static_cast<uint8_t>(triggerModes & kMultiplierBits);
    state.triggerCounter8 = (triggerModes & kTriggerCounter8Bit) != 0 ? 1 : 0;
    state.supportedPatterns = testModes & kPatternBits;
    state.supportedPatternModes = testModes & kPatternModeBits;
    return kIpOk;
}

// A unit with a serial-wire protocol is switched to the parallel port.
int SelectParallelPort(const IpTargetAccess_t* access)
{
    uint32_t devId = 0;
    const int result = TPIU_READ_DEVID(access, &devId);
    // Without a serial-wire protocol there is nothing to switch: the result is kIpOk and SPPR
    // stays unwritten.
    if (result != kIpOk || (devId & kSerialWireProtocols) == 0) {
        return result;
    }
    return TPIU_WRITE_SPPR(access, kParallelTracePort);
}

// Reads FFSR until (FFSR & mask) == wanted, at most budget reads, which
// are taken from the budget. kIpNotProgrammed when it runs out.
int PollFfsr(const IpTargetAccess_t* access, uint32_t mask, uint32_t wanted, unsigned& budget)
{
    // Each read is charged before it is made, and a budget of 0 answers kIpNotProgrammed without
    // any read. StartFormatter's second wait can begin that way.
    while (budget > 0) {
        --budget;
        uint32_t ffsr = 0;
        const int result = TPIU_READ_FFSR(access, &ffsr);
        if (result != kIpOk) {
            return result;
        }
        if ((ffsr & mask) == wanted) {
            return kIpOk;
        }
    }
    return kIpNotProgrammed;
}

constexpr IpFormatter_t kFormatter = {TPIU_READ_FFCR, TPIU_WRITE_FFCR, TPIU_READ_FFSR};

int Flush(const IpTargetAccess_t* access)
{
    return ip_formatter_flush(access, kFormatter);
}

// Sets stop on flush, flushes, and waits for the formatter to stop.
int StopFormatter(const IpTargetAccess_t* access)
{
    uint32_t ffcr = 0;
    int result = TPIU_READ_FFCR(access, &ffcr);
    // Has to be set before the flush, since it is the flush that then stops the formatter. The
    // other FFCR bits are kept.
    if (result == kIpOk && (ffcr & kStopOnFlush) == 0) {
        result = TPIU_WRITE_FFCR(access, ffcr | kStopOnFlush);
    }
    if (result != kIpOk || (result = Flush(access)) != kIpOk) {
        return result;
    }
    unsigned budget = kPollReads;
    return PollFfsr(access, kFormatterStopped, kFormatterStopped, budget);
}

// Stops the formatter when it runs.
int StopRunningFormatter(const IpTargetAccess_t* access)
{
    uint32_t ffsr = 0;
    const int result = TPIU_READ_FFSR(access, &ffsr);
    // For a formatter already stopped the result is kIpOk, and FFCR is not touched.
    if (result != kIpOk || (ffsr & kFormatterStopped) != 0) {
        return result;
    }
    return StopFormatter(access);
}

int DriveTestPattern(const tpiu_state& state, const TpiuConfig_t& config)
{
    // Pattern and mode must each share a bit with what was read at open, so a mode of 0 is refused
    // with any pattern.
    if ((config.testPattern & state.supportedPatterns) == 0 ||
        (config.testPatternMode & state.supportedPatternModes) == 0) {
        return kIpBadParameter;
    }
    // The repeat setting goes first, so it is in place when the mode write starts the pattern.
    // Pattern bits 3:0 and mode bits 17:16 do not overlap and fit one word.
    const int result = TPIU_WRITE_TEST_REPEAT(&state.access, 0);
    return result != kIpOk ? result : TPIU_WRITE_TEST_MODE(&state.access, config.testPattern | config.testPatternMode);
}

// Mode values without a branch set no bit. Flush mode 2, stop mode 1 and trigger on trigger input
// give 0x20 | 0x1000 | 0x100 = 0x1120. The enable bits are left to StartFormatter.
uint32_t FormatterControl(const TpiuConfig_t& config)
{
    uint32_t ffcr = 0;
    if (config.flushMode == 1) {
        ffcr |= kFlushOnTriggerEvent;
    } else if (config.flushMode == 2) {
        ffcr |= kFlushOnTrigger;
    }
    if (config.stopMode == 1) {
        ffcr |= kStopOnFlush;
    } else if (config.stopMode == 3) {
        ffcr |= kTriggerOnFlushComplete;
    }
    if (config.triggerOnTrigIn) {
        ffcr |= kTriggerOnTrigIn;
    }
    if (config.flushOnFlushIn) {
        ffcr |= kFlushOnFlushIn;
    }
    return ffcr;
}

// The trigger, flush and synchronisation settings.
int ProgramFormatter(const IpTargetAccess_t* access, const TpiuConfig_t& config)
{
    // The trigger settings are optional on a TPIU: their failures do not
    // stop the formatter from being programmed.
    TPIU_WRITE_TRIGGER_COUNTER_VALUE(access, config.triggerCounter & kTriggerCounterBits);
    TPIU_WRITE_TRIGGER_MULTIPLIER(access, config.triggerMultiplier);
    TPIU_WRITE_EXTCTL_OUT_PORT(access, config.extCtlOutPort);
    // Replaces the whole register, so the stop on flush that StopFormatter set is lost unless the
    // record asks for it.
    const int result = TPIU_WRITE_FFCR(access, FormatterControl(config));
    return result != kIpOk ? result : TPIU_WRITE_FSCR(access, config.syncCount);
}

// The formatter does not start while stop on flush is set, so that is
// cleared for the start and set again once the formatter runs. The two
// waits share one budget; the second ends well when it runs out, as the
// formatter was seen running.
int StartFormatter(const IpTargetAccess_t* access, bool continuous)
{
    uint32_t ffcr = 0;
    int result = TPIU_READ_FFCR(access, &ffcr);
    if (result != kIpOk) {
        return result;
    }
    // Both enable bits are rebuilt from the argument. From 0x1120 with continuous formatting this
    // makes 0x1123; 0x0123 is written for the start and 0x1123 once the formatter runs.
    ffcr = (ffcr & ~(kEnFtc | kEnFCont)) | kEnFtc | (continuous ? kEnFCont : 0);
    const bool stopOnFlush = (ffcr & kStopOnFlush) != 0;
    ffcr &= ~kStopOnFlush;
    // A failed write is reported as kIpNotProgrammed here, not with its own code.
    if (TPIU_WRITE_FFCR(access, ffcr) != kIpOk) {
        return kIpNotProgrammed;
    }
    unsigned budget = kPollReads;
    // This wait has to succeed, as it is the proof that the formatter started. Without stop on
    // flush there is nothing to restore and the work ends here.
    if ((result = PollFfsr(access, kFormatterStopped, 0, budget)) != kIpOk || !stopOnFlush) {
        return result;
    }
    if ((result = TPIU_WRITE_FFCR(access, ffcr | kStopOnFlush)) != kIpOk) {
        return result;
    }
    result = PollFfsr(access, kFormatterStopped, 0, budget);
    // Only a spent budget is forgiven; a failed FFSR read still reaches the caller.
    return result == kIpNotProgrammed ? kIpOk : result;
}

}  // namespace

int TPIU_open(IpTargetAccess_t* const* access, tpiu_state** handle)
{
    IP_LOG_ENTRY();
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<tpiu_state*>(std::malloc(sizeof(tpiu_state)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kTpiuTag, **access, 0, 0, 0, 0, 0};
    int result = ip_coresight_unlock(&state->access, kLock);
    // The order matters: the unlock comes first because a locked CoreSight unit ignores register
    // writes, and the identity is checked before SelectParallelPort may write to the unit.
    if (result != kIpOk || (result = CheckIdentity(&state->access)) != kIpOk ||
        (result = ReadCapabilities(*state)) != kIpOk || (result = SelectParallelPort(&state->access)) != kIpOk) {
        std::free(state);
        return result;
    }
    // Out of test-pattern mode, stopping on the flush requested at once.
    // The formatter is programmed afresh before each use, so a failure here
    // does not fail the open.
    if (TPIU_WRITE_TEST_MODE(&state->access, kNormalOutput) == kIpOk) {
        // Stop on flush is written before the flush is requested, so that it already applies to
        // it. The second write repeats the bit because it replaces the whole register.
        TPIU_WRITE_FFCR(&state->access, kStopOnFlush);
        TPIU_WRITE_FFCR(&state->access, kStopOnFlush | kManualFlush);
    }
    *handle = state;
    return kIpOk;
}

int TPIU_set_port_size(tpiu_state* handle, uint32_t value)
{
    if (!ip_handle_is(handle, kTpiuTag)) {
        return kIpBadParameter;
    }
    // The value is not compared with the supported sizes here; a caller can do that through
    // TPIU_get_capabilities, where size 4 is bit 3.
    return TPIU_WRITE_CURRENT_PORT_SIZE(&handle->access, value);
}

int TPIU_get_capabilities(tpiu_state* handle, TpiuCapabilities_t* capabilities)
{
    if (!ip_handle_is(handle, kTpiuTag) || capabilities == nullptr) {
        return kIpBadParameter;
    }
    *capabilities = {handle->triggerCounter8 != 0, handle->supportedMultipliers, handle->supportedPortSizes,
                     handle->supportedPatterns, handle->supportedPatternModes};
    return kIpOk;
}

int TPIU_get_status(tpiu_state* handle, TpiuStatus_t* status)
{
    if (!ip_handle_is(handle, kTpiuTag)) {
        return kIpBadParameter;
    }
    if (status == nullptr) {
        return kIpOk;
    }
    uint32_t ffsr = 0;
    const int result = TPIU_READ_FFSR(&handle->access, &ffsr);
    // On a failed read the caller's status keeps its old contents.
    if (result == kIpOk) {
        const bool stopped = (ffsr & kFormatterStopped) != 0;
        *status = {!stopped, stopped, (ffsr & kFlushInProgress) != 0};
    }
    return result;
}

int TPIU_configure(tpiu_state* handle, const TpiuConfig_t* config)
{
    if (!ip_handle_is(handle, kTpiuTag) || config == nullptr) {
        return kIpBadParameter;
    }
    // The settings are changed only while the formatter is stopped. A pattern refused afterwards
    // therefore leaves it stopped.
    int result = StopRunningFormatter(&handle->access);
    if (result != kIpOk) {
        return result;
    }
    if (config->testPattern != 0) {
        return DriveTestPattern(*handle, *config);
    }
    if ((result = ProgramFormatter(&handle->access, *config)) != kIpOk) {
        return result;
    }
    return StartFormatter(&handle->access, config->continuous);
}

int TPIU_flush(tpiu_state* handle)
{
    if (!ip_handle_is(handle, kTpiuTag)) {
        return kIpBadParameter;
    }
    return Flush(&handle->access);
}

int TPIU_disable(tpiu_state* handle)
{
    if (!ip_handle_is(handle, kTpiuTag)) {
        return kIpBadParameter;
    }
    // Test mode ends first; if that write fails, the formatter is left as it was.
    const int result = TPIU_WRITE_TEST_MODE(&handle->access, kNormalOutput);
    return result != kIpOk ? result : StopRunningFormatter(&handle->access);
}

void TPIU_close(tpiu_state* handle)
{
    ip_close_tagged(handle, kTpiuTag);
}
