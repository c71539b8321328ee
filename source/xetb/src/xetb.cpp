/*
 * Drives the trace buffer through its registers, from a heap block that holds a tag, a copy of the
 * access record, the depth read at open and the last configuration. The public functions check the
 * tag before they use a handle. Configure, enable, disable, reset and read go through CaptureOff
 * first, and configure and reset share Program, which turns the kept configuration into register
 * values. Register failures are passed up as result codes, and the first one ends the sequence, so
 * registers written before it keep their new values.
 */
#include "xetb.h"

#include <algorithm>
#include <cstdlib>

#include "ip_driver.h"
#include "ip_identity.h"
#include "xetb_access.h"

// The block behind a handle. The access record is held by value, so the caller's pointer is not
// needed after open. The depth is a snapshot from open that serves the trigger count, the size and
// the status; XETB_read reads the register again.
struct XetbState_t {
    uint32_t tag;
    IpTargetAccess_t access;
    uint32_t depth;
    XetbConfig_t config;
};

namespace {

// "XETB" in memory order.
constexpr uint32_t kXetbTag = 0x42544558;

// Compared with the low byte of DEVTYPE only; the bits above it are ignored.
constexpr uint32_t kTraceSinkBuffer = 0x21;
constexpr uint32_t kDevTypeBits = 0xFF;
constexpr uint32_t kPid0Bits = 0xFF;
// PID1 gives only its low four bits to the part number, as bits 11:8; its upper four belong to
// another field.
constexpr uint32_t kPid1Bits = 0xF;
constexpr uint32_t kPid1Shift = 8;

constexpr uint32_t kCaptureEnable = 0x1;
// A limit on reads, not on time: how long the wait lasts depends on how fast the target answers.
constexpr int kCapturePolls = 1000;

// These three masks are for STS, the next two for FFSR. Equal values such as kRamFull and
// kFlushInProgress are therefore not interchangeable.
constexpr uint32_t kRamFull = 0x1;
constexpr uint32_t kTriggered = 0x2;
constexpr uint32_t kAcquisitionComplete = 0x4;
constexpr uint32_t kFlushInProgress = 0x1;
constexpr uint32_t kFormatterStopped = 0x2;

constexpr uint32_t kStopOnFlush = 0x1000;
constexpr uint32_t kResetTctl = 4;

// The trigger counter: the words captured after the trigger.
constexpr uint32_t kWordsAfterEarlyTrigger = 8;
// The words of history kept ahead of the trigger; the rest of the RAM is filled after it.
constexpr uint32_t kWordsBeforeLateTrigger = 100;

// Gives exactly 0 or 1 wherever the bit sits, as the status flags promise: 0x6 with mask 0x4 gives
// 1, not 4.
uint8_t Bit(uint32_t word, uint32_t mask)
{
    return (word & mask) != 0 ? 1 : 0;
}

// The words the trigger counter is programmed with for the mode.
uint32_t TriggerCount(int mode, uint32_t depth)
{
    // With 4096 words, before gives 8, about 2048, after 3996 and none 0.
    switch (mode) {
    case kXetbTriggerBefore:
        return kWordsAfterEarlyTrigger;
    case kXetbTriggerAbout:
        return depth / 2;
    case kXetbTriggerAfter:
        // A RAM under 100 words has no room before the trigger.
        return depth > kWordsBeforeLateTrigger ? depth - kWordsBeforeLateTrigger : 0;
    // Takes kXetbTriggerNone and also any number outside the enum, since the mode is a plain int
    // that nobody checks earlier.
    default:
        return 0;
    }
}

int CheckIdentity(const IpTargetAccess_t* access)
{
    uint32_t devType = 0;
    uint32_t pid0 = 0;
    uint32_t pid1 = 0;
    int result = kIpOk;
    // The chain stops at the first failed read and returns that read's code, so a mismatch is
    // reported only when all three words were really read.
    if ((result = XETB_READ_DEVTYPE(access, &devType)) != kIpOk ||
        (result = XETB_READ_PERIPHID0(access, &pid0)) != kIpOk ||
        (result = XETB_READ_PERIPHID1(access, &pid1)) != kIpOk) {
        return result;
    }
    // For example, PID1 0xB3 and PID0 0x21 give 0x321; the 0xB is masked away.
    const uint32_t partNumber = ((pid1 & kPid1Bits) << kPid1Shift) | (pid0 & kPid0Bits);
    return (devType & kDevTypeBits) == kTraceSinkBuffer && partNumber == kXetbPartNumber ? kIpOk
                                                                                        : kIpIdentityMismatch;
}

// Writes CTL bit 0 and reads CTL until the bit shows the value.
int SetCapture(const IpTargetAccess_t* access, uint32_t control, bool on)
{
    const uint32_t wanted = on ? kCaptureEnable : 0;
    // The other bits come from the control value the caller has just read and are written back
    // unchanged. A failed write is reported as kIpNotProgrammed, not with the write's own code.
    if (XETB_WRITE_CTL(access, (control & ~kCaptureEnable) | wanted) != kIpOk) {
        return kIpNotProgrammed;
    }
    for (int poll = 0; poll < kCapturePolls; ++poll) {
        // Reuses the parameter for the value read back. Unlike the write, a failed read returns
        // its own code, and at once, without using up the remaining polls.
        const int result = XETB_READ_CTL(access, &control);
        if (result != kIpOk) {
            return result;
        }
        if ((control & kCaptureEnable) == wanted) {
            return kIpOk;
        }
    }
    return kIpNotProgrammed;
}

// Every operation that touches the RAM or its programming turns capture
// off first.
int CaptureOff(const IpTargetAccess_t* access)
{
    uint32_t control = 0;
    const int result = XETB_READ_CTL(access, &control);
    // Covers two exits: a failed read returns its code, and a buffer that is already off returns
    // kIpOk without a write.
    if (result != kIpOk || (control & kCaptureEnable) == 0) {
        return result;
    }
    return SetCapture(access, control, false);
}

int Program(const XetbState_t& state)
{
    const IpTargetAccess_t* access = &state.access;
    int result = kIpOk;
    // Capture goes off before the trigger count changes. If that fails, neither TRG nor FFCR is
    // written.
    if ((result = CaptureOff(access)) != kIpOk ||
        (result = XETB_WRITE_TRG(access, TriggerCount(state.config.trigger_mode, state.depth))) != kIpOk) {
        return result;
    }
    // Writes the whole register, so every bit other than stop on flush becomes 0.
    return XETB_WRITE_FFCR(access, state.config.stop_on_flush != 0 ? kStopOnFlush : 0);
}

// The closing record of an operation: its success text, or its failure
// text with the code.
int Logged(int result, const char* function, const char* success, const char* failure)
{
    if (result == kIpOk) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s", success);
    } else {
        // The failure text is itself the format string, so it must hold exactly one conversion,
        // for an int.
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, failure, result);
    }
    return result;
}

}  // namespace

int XETB_open(IpTargetAccess_t* const* access, XetbState_t** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    // Owns the block until release below, so each failing return frees it.
    ip_block_ptr<XetbState_t> state(static_cast<XetbState_t*>(std::malloc(sizeof(XetbState_t))));
    if (state == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, __func__, "Error opening XETB: %d", kIpNoMemory);
        return kIpNoMemory;
    }
    *state = {kXetbTag, **access, 0, kXetbDefaultConfig};
    // Identity comes first: RDP is read only from a cell that has proved to be an XETB.
    int result = CheckIdentity(&state->access);
    if (result == kIpOk) {
        result = XETB_READ_RDP(&state->access, &state->depth);
    }
    if (result != kIpOk) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, __func__, "Error opening XETB: %d", result);
        return result;
    }
    *handle = state.release();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "Opened XETB. Returning handle %p", static_cast<void*>(*handle));
    return kIpOk;
}

int XETB_close(XetbState_t* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    // Logged before the block is freed, while the pointer is still valid to use.
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "Closed XETB handle %p", static_cast<void*>(handle));
    ip_close_tagged(handle, kXetbTag);
    return kIpOk;
}

// Answers from the state block without any access to the target.
int XETB_get_size(XetbState_t* handle, uint32_t* words)
{
    if (!ip_handle_is(handle, kXetbTag) || words == nullptr) {
        return kIpBadParameter;
    }
    *words = handle->depth;
    return kIpOk;
}

int XETB_configure(XetbState_t* handle, const XetbConfig_t* config)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    // Stored before it is programmed, so it stays the kept record even when programming fails, and
    // a later reset writes it.
    if (config != nullptr) {
        handle->config = *config;
    }
    return Logged(Program(*handle), __func__, "Configured XETB", "Error configuring XETB: %d");
}

int XETB_enable(XetbState_t* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t control = 0;
    // Turning capture off first means that enabling always starts from a cleared bit, even on a
    // running buffer.
    int result = CaptureOff(access);
    if (result == kIpOk) {
        // CaptureOff does not hand back the value it saw, so CTL is read once more for the bits
        // SetCapture has to keep.
        result = XETB_READ_CTL(access, &control);
    }
    if (result == kIpOk) {
        result = SetCapture(access, control, true);
    }
    return Logged(result, __func__, "Enabled XETB", "Error enabling XETB: %d");
}

int XETB_disable(XetbState_t* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    return Logged(CaptureOff(&handle->access), __func__, "Disabled XETB", "Error disabling XETB: %d");
}

int XETB_reset(XetbState_t* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    int result = CaptureOff(&handle->access);
    if (result == kIpOk) {
        result = XETB_WRITE_TCTL(&handle->access, kResetTctl);
    }
    if (result == kIpOk) {
        // Program turns capture off again, which costs one more CTL read but normally no write.
        // The write pointer is not rewound here; XETB_restart does that.
        result = Program(*handle);
    }
    return Logged(result, __func__, "Reset XETB", "Error resetting XETB: %d");
}

int XETB_restart(XetbState_t* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag)) {
        return kIpBadParameter;
    }
    // A single write: capture, the kept configuration and the trigger count stay as they are.
    return Logged(XETB_WRITE_RWP(&handle->access, 0), __func__, "Restarted XETB", "Error restarting XETB: %d");
}

int XETB_status(XetbState_t* handle, XetbStatus_t* status, uint32_t* words)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag) || status == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t control = 0;
    uint32_t bufferStatus = 0;
    uint32_t formatter = 0;
    int result = kIpOk;
    // All three registers are read before any flag is stored, so a failure here leaves the
    // caller's status untouched.
    if ((result = XETB_READ_CTL(access, &control)) != kIpOk ||
        (result = XETB_READ_STS(access, &bufferStatus)) != kIpOk ||
        (result = XETB_READ_FFSR(access, &formatter)) != kIpOk) {
        return result;
    }
    status->flags[kXetbCaptureEnabled] = Bit(control, kCaptureEnable);
    status->flags[kXetbFlushInProgress] = Bit(formatter, kFlushInProgress);
    status->flags[kXetbFormatterStopped] = Bit(formatter, kFormatterStopped);
    status->flags[kXetbAcquisitionComplete] = Bit(bufferStatus, kAcquisitionComplete);
    status->flags[kXetbTriggered] = Bit(bufferStatus, kTriggered);
    status->flags[kXetbRamFull] = Bit(bufferStatus, kRamFull);
    uint32_t held = 0;
    if (words != nullptr) {
        // After a wrap RWP only tells where the next word goes, not how many are held, so the
        // depth is used. If the RWP read fails, the flags are already filled in but words is not
        // written.
        if ((bufferStatus & kRamFull) != 0) {
            held = handle->depth;
        } else if ((result = XETB_READ_RWP(access, &held)) != kIpOk) {
            return result;
        }
        *words = held;
    }
    if (status->flags[kXetbCaptureEnabled] != 0) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "XETB Enabled");
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "XETB Disabled: %d words available", static_cast<int>(held));
    }
    return kIpOk;
}

int XETB_read(XetbState_t* handle, uint32_t count, uint32_t* buffer, uint32_t* wordsRead)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kXetbTag) || buffer == nullptr || wordsRead == nullptr) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    uint32_t depth = 0;
    uint32_t writePointer = 0;
    uint32_t bufferStatus = 0;
    // Counts the words copied. It goes out through wordsRead on failure too, so the caller knows
    // how much of the buffer is valid.
    uint32_t index = 0;
    int result = kIpOk;
    // Capture has to be off before the pointer and the status are read, or new words could move
    // them while the RAM is read out.
    if ((result = CaptureOff(access)) == kIpOk && (result = XETB_READ_RDP(access, &depth)) == kIpOk &&
        (result = XETB_READ_RWP(access, &writePointer)) == kIpOk &&
        (result = XETB_READ_STS(access, &bufferStatus)) == kIpOk) {
        // A full RAM's oldest word is the one the next capture overwrites.
        const bool full = (bufferStatus & kRamFull) != 0;
        const uint32_t start = full ? writePointer : 0;
        const uint32_t available = full ? depth : writePointer;
        // With a full RAM of 4096 words, RWP 100 and a count of 5000, this is 4096, read from word
        // 100 on. A smaller count gets the oldest words, and the next call starts at the oldest
        // again, because RRP is set afresh each time.
        const uint32_t wanted = std::min(available, count);
        result = XETB_WRITE_RRP(access, start);
        while (result == kIpOk && index < wanted) {
            if ((result = XETB_READ_RRD(access, &buffer[index])) != kIpOk) {
                break;
            }
            // The read pointer does not wrap by itself.
            if (start + ++index == depth) {
                // In that example the rewind comes after 3996 words, as 100 + 3996 = 4096. If this
                // write fails, the loop ends with the last word already counted.
                result = XETB_WRITE_RRP(access, 0);
            }
        }
    }
    *wordsRead = index;
    if (result == kIpOk) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "Read %d words from XETB", static_cast<int>(index));
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, __func__, "Error reading from XETB: %d", result);
    }
    return result;
}
