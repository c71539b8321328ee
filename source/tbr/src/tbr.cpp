#include "tbr.h"

#include <cstdlib>

#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"
#include "tbr_access.h"

struct TbrState_t {
    uint32_t tag;
    IpTargetAccess_t access;
    uint32_t bufferWords;
    uint8_t sictrl;
    TbrConfig_t config;
};

namespace {

constexpr uint32_t kTbrTag = (kTbrDevType << 16) | kTbrPartNumber;

constexpr IpClaimTags_t kClaimTags = {TBR_READ_CLAIMSET, TBR_READ_CLAIMCLR, TBR_WRITE_CLAIMSET, TBR_WRITE_CLAIMCLR};

constexpr uint32_t kCtrlCaptureEnable = 1u << 0;
constexpr uint32_t kCtrlMode1 = 1u << 1;
constexpr uint32_t kCtrlBufferReset = 1u << 2;
constexpr uint32_t kCtrlRequest = 1u << 3;

constexpr uint32_t kStatResetInProgress = 1u << 6;

constexpr uint32_t kOpCtrlFormatterEnable = 1u << 0;
constexpr uint32_t kOpCtrlFormatterContinuous = 1u << 1;
constexpr uint32_t kOpCtrlFlushInput = 1u << 4;
constexpr uint32_t kOpCtrlTriggerAction2 = 1u << 5;
constexpr uint32_t kOpCtrlManualFlush = 1u << 6;
constexpr uint32_t kOpCtrlTriggerInput = 1u << 8;
constexpr uint32_t kOpCtrlTriggerPositionSet = 1u << 9;
constexpr uint32_t kOpCtrlFlushAction3 = 1u << 10;
constexpr uint32_t kOpCtrlFlushAction1 = 1u << 12;
constexpr uint32_t kOpCtrlTriggerAction1 = 1u << 13;
constexpr uint32_t kOpCtrlStopOnFull = 1u << 15;
constexpr uint32_t kOpCtrlLongFlush = 1u << 16;

constexpr uint32_t kDrainingMode = 1;
constexpr uint32_t kIrqEnableClrAll = 3;
constexpr uint32_t kIrqEnableClrFirst = 1;

constexpr int kCtrlPolls = 1000;
constexpr int kStatPolls = 1000;
constexpr int kFlushPolls = 20;
constexpr int kLongFlushPolls = 1000;

// Words held back from the end of the buffer when the trigger sits near its
// end.
constexpr uint32_t kTriggerAfterMargin = 100;

uint32_t TriggerCount(uint32_t position, uint32_t bufferWords)
{
    switch (position) {
    case 1:
        return 8;
    case 2:
        return bufferWords / 8;
    case 3:
        // A buffer under 400 words has no room for the margin: the trigger
        // then counts from 0 rather than from a wrapped huge value.
        return bufferWords / 4 > kTriggerAfterMargin ? bufferWords / 4 - kTriggerAfterMargin : 0;
    default:
        return 0;
    }
}

uint32_t OpCtrl(const TbrConfig_t& config)
{
    uint32_t value = kOpCtrlFormatterEnable;
    if (config.trigger_position != 0) {
        value |= kOpCtrlTriggerPositionSet;
    }
    if (config.formatter_continuous != 0) {
        value |= kOpCtrlFormatterContinuous;
    }
    if (config.flush_input != 0) {
        value |= kOpCtrlFlushInput;
    }
    if (config.trigger_input != 0) {
        value |= kOpCtrlTriggerInput;
    }
    if (config.trigger_action == 1) {
        value |= kOpCtrlTriggerAction1;
    } else if (config.trigger_action == 2) {
        value |= kOpCtrlTriggerAction2;
    }
    if (config.flush_action == 1) {
        value |= kOpCtrlFlushAction1;
    } else if (config.flush_action == 3) {
        value |= kOpCtrlFlushAction3;
    }
    if (config.stop_on_full == 1) {
        value |= kOpCtrlStopOnFull;
    }
    return value;
}

uint32_t CtrlAtProgramming(const TbrConfig_t& config)
{
    if (config.mode == kDrainingMode) {
        return kCtrlMode1;
    }
    return config.ctrl_request != 0 ? kCtrlRequest : 0;
}

// Re-reads the register until (value & mask) == wanted, at most polls
// times; kIpNotProgrammed when it never does or a read fails first.
int PollUntil(const IpTargetAccess_t* access, IpReadAccessor_t read, uint32_t mask, uint32_t wanted, int polls)
{
    for (int poll = 0; poll < polls; ++poll) {
        uint32_t value = 0;
        if (read(access, &value) != kIpOk) {
            return kIpNotProgrammed;
        }
        if ((value & mask) == wanted) {
            return kIpOk;
        }
    }
    return kIpNotProgrammed;
}

int Disable(TbrState_t& state)
{
    const IpTargetAccess_t* access = &state.access;
    uint32_t ctrl = 0;
    int result = TBR_READ_CTRL(access, &ctrl);
    if (result != kIpOk || (ctrl & kCtrlCaptureEnable) == 0) {
        return result;
    }
    if (TBR_WRITE_CTRL(access, ctrl & ~kCtrlCaptureEnable) != kIpOk) {
        result = kIpNotProgrammed;
    } else {
        result = PollUntil(access, TBR_READ_CTRL, kCtrlCaptureEnable, 0, kCtrlPolls);
    }
    // The draining mode masks the first interrupt again; the caller reads
    // the status afterwards.
    if (state.config.mode == kDrainingMode) {
        return TBR_WRITE_IRQENABLE_CLR(access, kIrqEnableClrFirst);
    }
    return result;
}

int Program(TbrState_t& state)
{
    TbrConfig_t& config = state.config;
    config.formatter_enable = 1;
    const IpTargetAccess_t* access = &state.access;
    int result = Disable(state);
    if (result != kIpOk || (result = TBR_WRITE_TRGCNT(access, TriggerCount(config.trigger_position,
                                                                            state.bufferWords))) != kIpOk ||
        (result = TBR_WRITE_CTRL(access, CtrlAtProgramming(config))) != kIpOk ||
        (result = TBR_WRITE_OPCTRL(access, OpCtrl(config))) != kIpOk) {
        return result;
    }
    if (config.mode == kDrainingMode) {
        const uint32_t level = ((config.output_level_high & 0xFFu) << 8) | (config.output_level_low & 0xFFu);
        if ((result = TBR_WRITE_OUTLVL(access, level)) != kIpOk) {
            return result;
        }
    }
    const uint32_t sequence = ((config.sequence_high & 0x7Fu) << 16) | (config.sequence_low & 0x3FFu);
    if ((result = TBR_WRITE_IDPERIOD(access, config.id_period)) != kIpOk ||
        (result = TBR_WRITE_SEQCNTL(access, sequence)) != kIpOk) {
        return result;
    }
    return TBR_WRITE_IRQENABLE_CLR(access, kIrqEnableClrAll);
}

int CheckIdentity(const IpTargetAccess_t* access)
{
    uint32_t devType = 0, pidr0 = 0, pidr1 = 0;
    int result = kIpOk;
    if ((result = TBR_READ_DEVTYPE(access, &devType)) != kIpOk ||
        (result = TBR_READ_PERIPHID0(access, &pidr0)) != kIpOk ||
        (result = TBR_READ_PERIPHID1(access, &pidr1)) != kIpOk) {
        return result;
    }
    const uint32_t partNumber = ((pidr1 & 0xFu) << 8) | (pidr0 & 0xFFu);
    return (devType & 0xFFu) == kTbrDevType && partNumber == kTbrPartNumber ? kIpOk : kIpIdentityMismatch;
}

// The claimed router's identity, size and default programming.
int Prepare(TbrState_t& state)
{
    const IpTargetAccess_t* access = &state.access;
    uint32_t ramsz = 0, sictrl = 0;
    int result = kIpOk;
    if ((result = CheckIdentity(access)) != kIpOk || (result = TBR_READ_RAMSZ(access, &ramsz)) != kIpOk) {
        return result;
    }
    if (ramsz != 0) {
        state.bufferWords = TbrBufferWords(ramsz);
    }
    if ((result = TBR_READ_SICTRL(access, &sictrl)) != kIpOk) {
        return result;
    }
    state.sictrl = static_cast<uint8_t>(sictrl & 0x1);
    return Program(state);
}

TbrState_t* Open(TbrState_t* handle)
{
    return ip_handle_is(handle, kTbrTag) ? handle : nullptr;
}

}  // namespace

int TBR_open(IpTargetAccess_t* const* access, TbrState_t** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<TbrState_t*>(std::malloc(sizeof(TbrState_t)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kTbrTag, **access, 0, 0, kTbrDefaultConfig};
    int result = TBR_WRITE_LOCKACC(&state->access);
    if (result == kIpOk) {
        result = ip_claim_tags(&state->access, kClaimTags);
    }
    if (result == kIpOk && (result = Prepare(*state)) != kIpOk) {
        ip_release_claim_tags(&state->access, kClaimTags);
    }
    if (result != kIpOk) {
        std::free(state);
        return result;
    }
    *handle = state;
    return kIpOk;
}

int TBR_configure(TbrState_t* handle, const TbrConfig_t* config)
{
    IP_LOG_ENTRY();
    TbrState_t* state = Open(handle);
    if (state == nullptr) {
        return kIpBadParameter;
    }
    if (config != nullptr) {
        state->config = *config;
    }
    return Program(*state);
}

void TBR_close(TbrState_t* handle)
{
    IP_LOG_ENTRY();
    if (TbrState_t* state = Open(handle)) {
        ip_release_claim_tags(&state->access, kClaimTags);
        ip_close_tagged(state, kTbrTag);
    }
}

int TBR_get_buffer_size(TbrState_t* handle, uint32_t* words)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr || words == nullptr) {
        return kIpBadParameter;
    }
    *words = state->bufferWords;
    return kIpOk;
}

int TBR_enable(TbrState_t* handle)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &state->access;
    uint32_t ctrl = 0;
    int result = TBR_READ_CTRL(access, &ctrl);
    if (result != kIpOk || (ctrl & kCtrlCaptureEnable) != 0) {
        return result;
    }
    if (state->config.mode == kDrainingMode && (result = TBR_WRITE_IRQENABLE_SET(access)) != kIpOk) {
        return kIpNotProgrammed;
    }
    if (TBR_WRITE_IRQSTATUS(access) != kIpOk || TBR_WRITE_CTRL(access, ctrl | kCtrlCaptureEnable) != kIpOk) {
        return kIpNotProgrammed;
    }
    return PollUntil(access, TBR_READ_CTRL, kCtrlCaptureEnable, kCtrlCaptureEnable, kCtrlPolls);
}

int TBR_disable(TbrState_t* handle)
{
    TbrState_t* state = Open(handle);
    return state != nullptr ? Disable(*state) : kIpBadParameter;
}

int TBR_reset(TbrState_t* handle)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &state->access;
    uint32_t ctrl = 0;
    if (TBR_READ_CTRL(access, &ctrl) != kIpOk || TBR_WRITE_CTRL(access, ctrl | kCtrlBufferReset) != kIpOk ||
        PollUntil(access, TBR_READ_STAT, kStatResetInProgress, 0, kStatPolls) != kIpOk) {
        return kIpNotProgrammed;
    }
    const int result = TBR_WRITE_LOCKACC(access);
    return result != kIpOk ? result : Program(*state);
}

int TBR_set_write_pointer(TbrState_t* handle, uint32_t pointer)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr) {
        return kIpBadParameter;
    }
    const int result = TBR_WRITE_RAMWPTR(&state->access, pointer);
    return result != kIpOk ? result : TBR_WRITE_RAMRPTR(&state->access, 0);
}

int TBR_get_status(TbrState_t* handle, TbrStatus_t* status, uint32_t* words)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr || status == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &state->access;
    uint32_t ctrl = 0, stat = 0, opstat = 0;
    int result = kIpOk;
    if ((result = TBR_READ_CTRL(access, &ctrl)) != kIpOk || (result = TBR_READ_STAT(access, &stat)) != kIpOk) {
        return result;
    }
    // The operation status only adds detail; its flags read clear when it
    // cannot be read.
    if (TBR_READ_OPSTAT(access, &opstat) != kIpOk) {
        opstat = 0;
    }
    status->flags[kTbrCaptureEnabled] = ctrl & 0x1;
    status->flags[kTbrFlushInProgress] = opstat & 0x1;
    status->flags[kTbrFormatterStopped] = (opstat >> 1) & 0x1;
    for (int bit = 6; bit >= 0; --bit) {
        status->flags[kTbrResetInProgress + (6 - bit)] = (stat >> bit) & 0x1;
    }
    if (words == nullptr) {
        return kIpOk;
    }
    if ((stat & kTbrStatWrapped) != 0) {
        *words = state->bufferWords;
        return kIpOk;
    }
    uint32_t w = 0, r = 0;
    if ((result = TBR_READ_RAMWPTR(access, &w)) != kIpOk || (result = TBR_READ_RAMRPTR(access, &r)) != kIpOk) {
        *words = 0;
        return result;
    }
    *words = TbrWordsBetween(w, r, state->bufferWords);
    return kIpOk;
}

int TBR_flush(TbrState_t* handle, int long_flush)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr) {
        return kIpBadParameter;
    }
    if (long_flush != 0 && state->config.mode != kDrainingMode) {
        return kIpOk;
    }
    const IpTargetAccess_t* access = &state->access;
    const uint32_t request = long_flush != 0 ? kOpCtrlLongFlush : kOpCtrlManualFlush;
    const int polls = long_flush != 0 ? kLongFlushPolls : kFlushPolls;
    uint32_t opctrl = 0;
    int result = kIpOk;
    if ((result = TBR_READ_OPCTRL(access, &opctrl)) != kIpOk ||
        (result = TBR_WRITE_OPCTRL(access, opctrl | request)) != kIpOk) {
        return result;
    }
    // The router clears the request when the flush is done; one that never
    // finishes is no failure.
    for (int poll = 0; poll < polls; ++poll) {
        if ((result = TBR_READ_OPCTRL(access, &opctrl)) != kIpOk) {
            return result;
        }
        if ((opctrl & request) == 0) {
            break;
        }
    }
    return kIpOk;
}

int TBR_read_buffer(TbrState_t* handle, uint32_t maxWords, uint32_t* buffer, uint32_t* wordsRead)
{
    TbrState_t* state = Open(handle);
    if (state == nullptr || buffer == nullptr || wordsRead == nullptr) {
        return kIpBadParameter;
    }
    const int result = Disable(*state);
    return result != kIpOk ? result : TBR_READ_BUFFER(&state->access, maxWords, buffer, wordsRead);
}
