/*
 * Drives the trace hardware through register writes, with a heap state block per handle carrying
 * the choices from one call to the next. Open claims TCU_CNTL, checks the module id and enters the
 * block in the live-handle registry; the other entry points look the handle up there before they
 * touch it. The mode call only records its choice, and enable turns that and its config into
 * register values: pins first, then TR_CNTL, TF_CNTL and the ADTF, the running bit last. Flush and
 * disable bring in the ADTF only when the block's on-chip flag is set. Close takes the handle out
 * of the registry and frees the block.
 */
#include "q5_trc.h"

#include <cstdlib>

#include "ip_access.h"
#include "ip_driver.h"
#include "ip_handle_registry.h"

namespace {

// The trace unit.
constexpr IpRegister_t kIarAdd = {0x020, "Q5_TRC_IAR_ADD"};
constexpr IpRegister_t kDpPid = {0x02C, "Q5_TRC_DP_PID"};
// Eight pins share a word, four bits each, so pin / 8 is the index here. The fourth word is not
// adjacent to the others, so its offset cannot be computed from the first.
constexpr IpRegister_t kPinMgr[4] = {
    {0x130, "Q5_TRC_PIN_MGR0"},
    {0x134, "Q5_TRC_PIN_MGR1"},
    {0x138, "Q5_TRC_PIN_MGR2"},
    {0x164, "Q5_TRC_PIN_MGR3"},
};
constexpr IpRegister_t kTrCntl = {0x13C, "Q5_TRC_TR_CNTL"};
constexpr IpRegister_t kTrSync = {0x140, "Q5_TRC_TR_SYNC"};
constexpr IpRegister_t kTfCntl = {0x14C, "Q5_TRC_TF_CNTL"};

// The ADTF block.
constexpr IpRegister_t kDtfcr = {0x000, "Q5_TRC_ADTF_DTFCR"};
constexpr IpRegister_t kAtbId = {0x400, "Q5_TRC_ADTF_ATB_ID"};
constexpr IpRegister_t kTagSet = {0xFA0, "Q5_TRC_ADTF_TAGSET"};
constexpr IpRegister_t kTagClr = {0xFA4, "Q5_TRC_ADTF_TAGCLR"};
constexpr IpRegister_t kLock = {0xFB0, "Q5_TRC_ADTF_LOCK"};
constexpr IpRegister_t kLockStatus = {0xFB4, "Q5_TRC_ADTF_LOCK_STATUS"};

// Core registers, by name.
constexpr IpRegister_t kTcuCntl = {0, "TCU_CNTL"};
// The core registers all have offset 0 and are used with base 0, so the name alone tells them
// apart; a misspelt name cannot be made good by the offset.
constexpr IpRegister_t kBrken = {0, "BRKEN"};
constexpr IpRegister_t kStsDbgGbrkpt = {0, "STS_DBG_GBRKPT"};

constexpr int kAdtfError = 11;
constexpr int kBadMode = 12;
constexpr int kBadPattern = 13;
constexpr int kPortTooWide = 14;
constexpr int kBadPin = 15;

// Leaves out the two lowest bits and the upper half: 0x040C to 0x040F all match.
constexpr uint32_t kModuleIdMask = 0xFFFC;
constexpr uint32_t kModuleId = 0x040C;

// TCU_CNTL and TR_CNTL: bit 0 while being set up, bit 1 while running.
constexpr uint32_t kSetUp = 0x1;
constexpr uint32_t kRunning = 0x2;
constexpr uint32_t kTcuFlagged = 0x80000000;
constexpr uint32_t kTrCntlFlagged = 0x80000000;

// TR_CNTL: what enable keeps (the event-triggering driver's fields among
// them) and the stream bits; what disable keeps.
constexpr uint32_t kTrCntlEnableKeep = 0x38000C03;
// Keeps the stream and stall bits that enable set, but neither the set-up nor the running bit.
constexpr uint32_t kTrCntlDisableKeep = 0x3801CC3C;
constexpr uint32_t kProgramFlow = 0x8;
constexpr uint32_t kTiming = 0x4;
constexpr uint32_t kMemoryReads = 0x10;
constexpr uint32_t kMemoryWrites = 0x20;
constexpr uint32_t kStall = 0x8000;

// TF_CNTL.
constexpr uint32_t kPortWidthShift = 8;
constexpr uint8_t kDefaultPortWidth = 20;
// The width goes in from bit 8 up. The largest accepted, 31, gives 0x1F00, well below the flush
// bit at 0x8000.
constexpr uint8_t kPortWidthLimit = 32;
constexpr uint32_t kFormatterSync = 0x20;
constexpr uint32_t kFormatterOn = 0x10;
constexpr uint32_t kFormatterFlush = 0x8000;

// IAR_ADD: the unit's trace-end control.
constexpr uint32_t kTraceEndClear = 0x40000000;
constexpr uint32_t kTraceEndSet = 0x00400000;

// The Lock Access value of the Arm CoreSight architecture.
constexpr uint32_t kCoreSightUnlock = 0xC5ACCE55;
constexpr uint32_t kLockImplemented = 0x1;
constexpr uint32_t kLocked = 0x2;
constexpr int kAdtfReadyPolls = 4;

constexpr int32_t kModeOnChip = 13;
constexpr int32_t kModeOnChipTiming = 14;
constexpr int32_t kPatternLimit = 5;

constexpr int kPins = 27;
// The most entries a pin list may have; a slot may be named more than once,
// its functions ORed.
constexpr uint32_t kPinListLimit = 255;

// The pins of the trace port and the on-chip modes: pins 0 to 19 carry
// functions 30 down to 11, pins 20 and 21 carry 9 and 10.
constexpr Q5TrcPin kBuiltInPins[] = {
    {0, 30},  {1, 29},  {2, 28},  {3, 27},  {4, 26},  {5, 25},  {6, 24},  {7, 23},
    {8, 22},  {9, 21},  {10, 20}, {11, 19}, {12, 18}, {13, 17}, {14, 16}, {15, 15},
    {16, 14}, {17, 13}, {18, 12}, {19, 11}, {20, 9},  {21, 10},
};

// The global-breakpoint cross-trigger of each trace channel: the pin and
// function it takes, the TCU_CNTL field its enable clears before setting
// its bit, the bit and the bit group it sets, and the bits its disable
// clears.
struct GlobalBreakpointChannel {
    int32_t pin;
    int32_t function;
    uint32_t field;
    uint32_t bit;
    uint32_t group;
    uint32_t cleared;
};
// pin, function, field, bit, group, cleared
constexpr GlobalBreakpointChannel kChannel0 = {0, 7, 0x700, 0x80, 0x5800, 0x5F80};
// For both channels, cleared equals field | bit | group, here 0x38 | 0x4 | 0x9040 = 0x907C. Keep
// the sum in step when one of the parts changes, or disable leaves bits behind.
constexpr GlobalBreakpointChannel kChannel1 = {1, 8, 0x38, 0x4, 0x9040, 0x907C};

// Never destroyed: a close that runs at exit still finds it.
IpHandleRegistry& LiveHandles()
{
    // Built on the first call, so the order in which static objects of different files are
    // constructed does not matter.
    static IpHandleRegistry& registry = *new IpHandleRegistry;
    return registry;
}

// The record of the unit's bundle with base 0: registers by name.
IpTargetAccess_t CoreRegisters(const Q5TrcState& state)
{
    // Open calls this before anything has looked at the unit pointer, so a null one must not be
    // dereferenced here.
    return {state.unit != nullptr ? state.unit->access : nullptr, 0};
}

// These modes are multiples of 4, which leaves the two lowest bits of TF_CNTL free for the
// pattern, 0 to 3.
bool IsTestPatternMode(int32_t mode)
{
    return mode == 4 || mode == 8 || mode == 12;
}

int verify_module_id(const IpTargetAccess_t* unit)
{
    IP_LOG_ENTRY();
    uint32_t pid = 0;
    if (const int result = ip_read32(IP_LOG_SITE, unit, kDpPid, &pid)) {
        return result;
    }
    return (pid & kModuleIdMask) == kModuleId ? kIpOk : kIpIdentityMismatch;
}

// The pin's 4-bit function value, already in the pin's nibble of its
// pin-manager word.
int validate_pin(const Q5TrcPin& entry, uint32_t* value)
{
    IP_LOG_ENTRY();
    const int32_t function = entry.function;
    // A negative odd pin leaves remainder -1 and counts as odd here; the range test below rejects
    // it before the pin is used in a shift.
    const bool evenPin = entry.pin % 2 == 0;
    if (function < 0 || function > 30 || (function == 29 && evenPin) || (function == 30 && !evenPin) ||
        entry.pin < 0 || entry.pin >= kPins) {
        return kBadPin;
    }
    // Functions pair up on one code: 1 and 2 give 1, 27 and 28 give 14, 29 and 30 give 15; 0 gives
    // 0. The pin's parity separates 29 from 30. Pin 9 with function 21 gives code 11, shifted by 4
    // to 0xB0, for word 1.
    const uint32_t code = function >= 29 ? 15u : static_cast<uint32_t>(function + 1) / 2;
    *value = code << (4 * (entry.pin % 8));
    return kIpOk;
}

// Routes the pins; all four pin-manager words are written, none when an
// entry is bad.
int program_pin_mgr(const IpTargetAccess_t* unit, const Q5TrcPin* pins, uint32_t count)
{
    IP_LOG_ENTRY();
    // The words start at zero and are never read from the unit, so a pin missing from the list
    // ends up with code 0.
    uint32_t words[4] = {0, 0, 0, 0};
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t value = 0;
        if (const int result = validate_pin(pins[index], &value)) {
            return result;
        }
        // Indexing is sound because validate_pin has already held the pin to 0 to 26. The built-in
        // map builds 0xCCDDEEFF, 0x8899AABB, 0x00556677 and 0.
        words[pins[index].pin / 8] |= value;
    }
    for (int word = 0; word < 4; ++word) {
        if (const int result = ip_write32(IP_LOG_SITE, unit, kPinMgr[word], words[word])) {
            return result;
        }
    }
    return kIpOk;
}

// Runs one of two sequences by adtfKind: kind 0 opens the lock, sets the tag and optionally the
// bus id before it switches DTFCR on; kind 1 switches DTFCR on, waits for it to read back, then
// adds the remaining bits. Any other kind succeeds without an access.
int enable_adtf(const Q5TrcState& state)
{
    IP_LOG_ENTRY();
    const IpTargetAccess_t* adtf = state.adtf;
    uint32_t value = 0;
    int result = kIpOk;
    if (state.adtfKind == 0) {
        if ((result = ip_read32(IP_LOG_SITE, adtf, kLockStatus, &value)) != kIpOk) {
            return result;
        }
        // A CoreSight lock ignores register writes while it is closed, so it has to be open before
        // the tag, id and DTFCR writes below. A block without a lock skips this step.
        if ((value & kLockImplemented) != 0) {
            if ((value & kLocked) != 0 && (result = ip_write32(IP_LOG_SITE, adtf, kLock, kCoreSightUnlock)) != kIpOk) {
                return result;
            }
            // The status is read again to see that the key took; a lock still closed ends the
            // sequence before any setting is written.
            if ((result = ip_read32(IP_LOG_SITE, adtf, kLockStatus, &value)) != kIpOk) {
                return result;
            }
            if ((value & kLocked) != 0) {
                return kAdtfError;
            }
        }
        if ((result = ip_write32(IP_LOG_SITE, adtf, kTagSet, 1)) != kIpOk ||
            (state.atbIdValid != 0 && (result = ip_write32(IP_LOG_SITE, adtf, kAtbId, state.atbId)) != kIpOk) ||
            (result = ip_read32(IP_LOG_SITE, adtf, kDtfcr, &value)) != kIpOk) {
            return result;
        }
        // Two writes, with bit 0 off in the first and on in the second, while 0x40 goes the other
        // way. From a DTFCR of 0 they are 0x46, then 0x07.
        value = (value & ~0x1u) | 0x46;
        if ((result = ip_write32(IP_LOG_SITE, adtf, kDtfcr, value)) != kIpOk) {
            return result;
        }
        return ip_write32(IP_LOG_SITE, adtf, kDtfcr, (value & ~0x40u) | 0x1);
    }
    if (state.adtfKind == 1) {
        if ((result = ip_write32(IP_LOG_SITE, adtf, kDtfcr, 1)) != kIpOk) {
            return result;
        }
        bool ready = false;
        // Up to four reads with no delay between them, so the time allowed is that of the accesses
        // themselves.
        for (int poll = 0; poll < kAdtfReadyPolls && !ready; ++poll) {
            if ((result = ip_read32(IP_LOG_SITE, adtf, kDtfcr, &value)) != kIpOk) {
                return result;
            }
            ready = (value & 0x1) != 0;
        }
        if (!ready) {
            return kAdtfError;
        }
        // Builds on the value last polled, so other bits the block reports are written back. A
        // poll of 0x1 leads to 0x3, then 0xF.
        value |= 0x2;
        if ((result = ip_write32(IP_LOG_SITE, adtf, kDtfcr, value)) != kIpOk) {
            return result;
        }
        return ip_write32(IP_LOG_SITE, adtf, kDtfcr, value | 0xC);
    }
    return kIpOk;
}

// Kind 0 pulses bit 0x80, and only while bit 0 shows the block on: 0x07 goes to 0x87 and back to
// 0x07. Kind 1 sets 0x10 and leaves it set. DTFCR is read before the kind is tested, so a failed
// read is reported for other kinds too.
int flush_adtf(const Q5TrcState& state)
{
    IP_LOG_ENTRY();
    uint32_t value = 0;
    int result = ip_read32(IP_LOG_SITE, state.adtf, kDtfcr, &value);
    if (result != kIpOk) {
        return result;
    }
    if (state.adtfKind == 0 && (value & 0x1) != 0) {
        if ((result = ip_write32(IP_LOG_SITE, state.adtf, kDtfcr, value | 0x80)) != kIpOk) {
            return result;
        }
        return ip_write32(IP_LOG_SITE, state.adtf, kDtfcr, value & ~0x80u);
    }
    if (state.adtfKind == 1) {
        return ip_write32(IP_LOG_SITE, state.adtf, kDtfcr, value | 0x10);
    }
    return kIpOk;
}

// Undoes enable_adtf by kind: kind 0 clears bit 0, then the tag, then locks; kind 1 only clears
// 0x8, so 0xF becomes 0x7.
int disable_adtf(const Q5TrcState& state)
{
    IP_LOG_ENTRY();
    uint32_t value = 0;
    int result = ip_read32(IP_LOG_SITE, state.adtf, kDtfcr, &value);
    if (result != kIpOk) {
        return result;
    }
    if (state.adtfKind == 0) {
        if ((result = ip_write32(IP_LOG_SITE, state.adtf, kDtfcr, value & ~0x1u)) != kIpOk ||
            (result = ip_write32(IP_LOG_SITE, state.adtf, kTagClr, 1)) != kIpOk) {
            return result;
        }
        // Any value but the key closes a CoreSight lock. It comes last because the two writes
        // before it need the lock open.
        return ip_write32(IP_LOG_SITE, state.adtf, kLock, 0);
    }
    if (state.adtfKind == 1) {
        return ip_write32(IP_LOG_SITE, state.adtf, kDtfcr, value & ~0x8u);
    }
    return kIpOk;
}

// Claims the trace control unit when it is idle or flagged.
int claim(const IpTargetAccess_t& core)
{
    uint32_t tcu = 0;
    int result = ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu);
    if (result != kIpOk) {
        return result;
    }
    // The claim writes the whole register, dropping the flag and every other bit. A unit that is
    // busy and not flagged is left as it is, and open still goes on to the module id.
    if ((tcu & (kSetUp | kRunning)) == 0 || (tcu & kTcuFlagged) != 0) {
        if ((result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, kSetUp)) != kIpOk) {
            return result;
        }
        // Only whether the read succeeds counts; the value is not compared.
        return ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu);
    }
    return kIpOk;
}

// TR_CNTL from the enable flags over the bits it keeps, in set-up state.
uint32_t EnabledTraceControl(const Q5TrcState& state, uint32_t old)
{
    // The stream and stall bits are outside the mask, so a stream left out of this enable is
    // switched off even if the last one had it on. Bit 31 is dropped as well.
    uint32_t value = old & kTrCntlEnableKeep;
    value |= state.programFlow != 0 ? kProgramFlow : 0;
    value |= state.timing != 0 ? kTiming : 0;
    value |= state.memoryReads != 0 ? kMemoryReads : 0;
    value |= state.memoryWrites != 0 ? kMemoryWrites : 0;
    value |= state.stall != 0 ? kStall : 0;
    // With program flow and timing over an old value of 0 this gives 0x8 | 0x4 | 0x1 = 0xD.
    return (value & ~kRunning) | kSetUp;
}

// Switches the trace control unit on: the pins routed between its set-up
// and running states.
int switch_on_unit(const Q5TrcState& state, const Q5TrcPin* pins, uint32_t count)
{
    const IpTargetAccess_t core = CoreRegisters(state);
    uint32_t tcu = 0;
    int result = ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu);
    if (result != kIpOk) {
        return result;
    }
    // Set-up replaces running before the pins change. A bad pin entry is found only after this
    // write, so the call then ends with the unit still in set-up.
    tcu = (tcu & ~kRunning) | kSetUp;
    if ((result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, tcu)) != kIpOk ||
        (result = program_pin_mgr(state.unit, pins, count)) != kIpOk) {
        return result;
    }
    return ip_write32(IP_LOG_SITE, &core, kTcuCntl, (tcu & ~kSetUp) | kRunning);
}

// Builds TCU_CNTL up over several writes, starting from the value the caller read. With 0x2 on
// channel 0 they are 0x1, 0x81, 0x5881 and 0x5882, the pins being routed after the first. The
// one-entry pin list sets every other pin to code 0.
int enable_global_breakpoint(const Q5TrcState& state, const GlobalBreakpointChannel& channel, uint32_t tcu,
                             uint32_t brken)
{
    const IpTargetAccess_t core = CoreRegisters(state);
    const Q5TrcPin pin = {channel.pin, channel.function};
    tcu = (tcu & ~kRunning) | kSetUp;
    int result = kIpOk;
    if ((result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, tcu)) != kIpOk ||
        (result = program_pin_mgr(state.unit, &pin, 1)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, tcu = (tcu & ~channel.field) | channel.bit)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, tcu |= channel.group)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, (tcu & ~kSetUp) | kRunning)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu)) != kIpOk) {
        return result;
    }
    // A write that succeeds does not prove the bit stuck, so running is checked in the read-back
    // before BRKEN is touched; BRKEN gets the same check below.
    if ((tcu & kRunning) == 0) {
        return kIpNotProgrammed;
    }
    if ((result = ip_write32(IP_LOG_SITE, &core, kBrken, brken | 0x1)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kBrken, &brken)) != kIpOk) {
        return result;
    }
    if ((brken & 0x1) == 0) {
        return kIpNotProgrammed;
    }
    return ip_write32(IP_LOG_SITE, &core, kStsDbgGbrkpt, 3);
}

int disable_global_breakpoint(const Q5TrcState& state, const GlobalBreakpointChannel& channel, uint32_t tcu,
                              uint32_t brken, uint32_t status)
{
    const IpTargetAccess_t core = CoreRegisters(state);
    // Function 0 has code 0, so all four pin-manager words are written as zero.
    const Q5TrcPin pin = {channel.pin, 0};
    tcu &= ~channel.cleared;
    brken &= ~0x1u;
    int result = kIpOk;
    if ((result = program_pin_mgr(state.unit, &pin, 1)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, &core, kBrken, brken)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kBrken, &brken)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, &core, kTcuCntl, tcu)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu)) != kIpOk) {
        return result;
    }
    result = (brken & 0x1) != 0 || (tcu & kRunning) != 0 ? kIpNotProgrammed : kIpOk;
    // The global breakpoint's status is cleared whatever the read-back gave.
    if (const int written = ip_write32(IP_LOG_SITE, &core, kStsDbgGbrkpt, status & ~0x3u)) {
        return written;
    }
    return result;
}

}  // namespace

// Each function ends in a catch (...) of its own: nothing the target
// adapter or the allocator throws crosses the C interface.
extern "C" {

int Q5_TRC_open(const Q5TrcOpenParams* params, Q5TrcState** handle)
try {
    IP_LOG_ENTRY();
    // Only the built-in pin map is offered.
    if (params == nullptr || handle == nullptr || params->pinMapSelector != 0) {
        return kIpBadParameter;
    }
    // Zeroed memory gives the defaults: formatter mode 0, pattern 0, not on-chip. Enable therefore
    // works without a mode call before it. Each early return below frees the block.
    ip_block_ptr<Q5TrcState> state(static_cast<Q5TrcState*>(std::calloc(1, sizeof(Q5TrcState))));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    state->unit = params->unit;
    state->adtf = params->adtf;
    state->adtfKind = params->adtfKind;
    state->atbIdValid = params->atbIdValid;
    state->atbId = params->atbId;
    state->pinMapSelector = params->pinMapSelector;
    int result = claim(CoreRegisters(*state));
    if (result == kIpOk) {
        result = verify_module_id(state->unit);
    }
    if (result != kIpOk) {
        return result;
    }
    // The block is still owned while it is added, so an exception from the registry frees it. The
    // caller's pointer is written only after that, and stays untouched on failure.
    LiveHandles().Add(state.get());
    *handle = state.release();
    return kIpOk;
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_enable(Q5TrcState* handle, const Q5TrcEnableConfig* config)
try {
    IP_LOG_ENTRY();
    // Tests the pointer by lookup alone, so a null or closed handle is refused without being read.
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    if (config == nullptr) {
        return kIpBadParameter;
    }
    const uint8_t width = config->portWidth == 0 ? kDefaultPortWidth : config->portWidth;
    if (width >= kPortWidthLimit) {
        return kPortTooWide;
    }
    // On-chip modes ignore the caller's map and its count, so an oversized list is not refused
    // there.
    const bool ownMap = handle->onChip == 0 && config->pinMap != nullptr && config->pinCount != 0;
    if (ownMap && config->pinCount > kPinListLimit) {
        return kIpBadParameter;
    }
    // Stored before the first register access: an enable that fails later still leaves the new
    // settings in the block.
    handle->portWidth = width;
    handle->programFlow = config->programFlow;
    handle->timing = config->timing;
    handle->memoryReads = config->memoryReads;
    handle->memoryWrites = config->memoryWrites;
    handle->stall = config->stall;
    const Q5TrcPin* pins = ownMap ? config->pinMap : kBuiltInPins;
    const uint32_t count = ownMap ? config->pinCount : sizeof kBuiltInPins / sizeof kBuiltInPins[0];

    int result = switch_on_unit(*handle, pins, count);
    uint32_t trCntl = 0;
    if (result != kIpOk || (result = ip_read32(IP_LOG_SITE, handle->unit, kTrCntl, &trCntl)) != kIpOk) {
        return result;
    }
    // A flagged control block first gets a write with set-up and running both off, its other bits
    // unchanged; the flag itself goes with the mask in EnabledTraceControl.
    if ((trCntl & kTrCntlFlagged) != 0 &&
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl & ~(kSetUp | kRunning))) != kIpOk) {
        return result;
    }
    trCntl = EnabledTraceControl(*handle, trCntl);
    // The control block takes the value written twice.
    if ((result = ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl)) != kIpOk) {
        return result;
    }
    // Mode 0 at width 20 gives 0x1400. Mode 8 with the caller's pattern 3, stored as 2, gives
    // 0x140A.
    uint32_t tfCntl = static_cast<uint32_t>(handle->mode) | (static_cast<uint32_t>(width) << kPortWidthShift);
    if (IsTestPatternMode(handle->mode)) {
        tfCntl |= static_cast<uint32_t>(handle->pattern);
    }
    // The order matters: settings go in with the formatter off, the ADTF comes up in on-chip
    // modes, and the settings are written again before sync and on. The |= inside the calls
    // carries each bit into the next write: 0x1400, 0x1400, 0x1420, 0x1430.
    if ((result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl)) != kIpOk ||
        (handle->onChip != 0 && (result = enable_adtf(*handle)) != kIpOk) ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTrSync, config->syncValue)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl |= kFormatterSync)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl |= kFormatterOn)) != kIpOk) {
        return result;
    }
    // Running replaces set-up only after the formatter is on; 0xD becomes 0xE.
    return ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, (trCntl & ~kSetUp) | kRunning);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_set_mode(Q5TrcState* handle, int32_t mode, int32_t pattern)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    // Set first: a refused call leaves it too.
    handle->onChip = mode == kModeOnChip || mode == kModeOnChipTiming;
    // Applies to every mode, so mode 0 with pattern 5 is refused although it uses no pattern. The
    // lower bound is tested only for the test-pattern modes.
    if (pattern >= kPatternLimit) {
        return kBadPattern;
    }
    if (mode == 0 || mode == 1 || mode == 2) {
        handle->mode = mode;
    } else if (IsTestPatternMode(mode)) {
        if (pattern < 1) {
            return kBadPattern;
        }
        handle->mode = mode;
        // Callers count patterns from 1, the register field from 0.
        handle->pattern = pattern - 1;
    } else if (mode == kModeOnChip) {
        // The formatter has no mode 13 or 14 of its own here: they run as 0 and 2, and the on-chip
        // flag carries the difference.
        handle->mode = 0;
    } else if (mode == kModeOnChipTiming) {
        handle->mode = 2;
    } else {
        return kBadMode;
    }
    return kIpOk;
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_flush(Q5TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    uint32_t tfCntl = 0;
    int result = kIpOk;
    // Adds the flush bit to the current setting, so 0x1430 is written as 0x9430; the formatter
    // goes before the ADTF.
    if ((result = ip_read32(IP_LOG_SITE, handle->unit, kTfCntl, &tfCntl)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl | kFormatterFlush)) != kIpOk) {
        return result;
    }
    return handle->onChip != 0 ? flush_adtf(*handle) : kIpOk;
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_start(Q5TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    // Written without a read first: the single bit is the whole command, and stop uses a different
    // bit of the same register.
    return ip_write32(IP_LOG_SITE, handle->unit, kIarAdd, kTraceEndClear);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_stop(Q5TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    return ip_write32(IP_LOG_SITE, handle->unit, kIarAdd, kTraceEndSet);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_disable(Q5TrcState* handle)
try {
    IP_LOG_ENTRY();
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    // The ADTF goes down before the formatter. If it fails, the formatter and TR_CNTL are left as
    // they were.
    int result = handle->onChip != 0 ? disable_adtf(*handle) : kIpOk;
    uint32_t tfCntl = 0;
    uint32_t trCntl = 0;
    if (result != kIpOk || (result = ip_read32(IP_LOG_SITE, handle->unit, kTfCntl, &tfCntl)) != kIpOk ||
        (result = ip_write32(IP_LOG_SITE, handle->unit, kTfCntl, tfCntl & ~(kFormatterOn | kFormatterSync))) !=
            kIpOk ||
        (result = ip_read32(IP_LOG_SITE, handle->unit, kTrCntl, &trCntl)) != kIpOk) {
        return result;
    }
    // Passes through set-up on the way from running to idle: 0xE is written as 0xD, then as 0xC,
    // the last value twice as in enable.
    trCntl = (trCntl & kTrCntlDisableKeep) | kSetUp;
    if ((result = ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl)) != kIpOk) {
        return result;
    }
    trCntl &= ~(kSetUp | kRunning);
    if ((result = ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl)) != kIpOk) {
        return result;
    }
    return ip_write32(IP_LOG_SITE, handle->unit, kTrCntl, trCntl);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_close(Q5TrcState* handle)
try {
    IP_LOG_ENTRY();
    // Looks up and removes in one step, so a second close of the same handle is refused before the
    // block can be freed again.
    if (!LiveHandles().Remove(handle)) {
        return kIpInvalidHandle;
    }
    // Takes the block over at once, so it is freed even when the write below fails or throws. The
    // handle is gone whatever this call returns.
    const ip_block_ptr<Q5TrcState> closed(handle);
    const IpTargetAccess_t core = CoreRegisters(*handle);
    return ip_write32(IP_LOG_SITE, &core, kTcuCntl, 0);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

int Q5_TRC_globalbp(Q5TrcState* handle, bool channelOne, bool enable)
try {
    if (!LiveHandles().Contains(handle)) {
        return kIpInvalidHandle;
    }
    const IpTargetAccess_t core = CoreRegisters(*handle);
    uint32_t tcu = 0;
    uint32_t brken = 0;
    uint32_t status = 0;
    int result = kIpOk;
    // All three registers are read before anything is changed, so a failed read leaves the unit as
    // it was. The status value is needed only for disable.
    if ((result = ip_read32(IP_LOG_SITE, &core, kTcuCntl, &tcu)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kBrken, &brken)) != kIpOk ||
        (result = ip_read32(IP_LOG_SITE, &core, kStsDbgGbrkpt, &status)) != kIpOk) {
        return result;
    }
    const GlobalBreakpointChannel& channel = channelOne ? kChannel1 : kChannel0;
    return enable ? enable_global_breakpoint(*handle, channel, tcu, brken)
                  : disable_global_breakpoint(*handle, channel, tcu, brken, status);
} catch (...) {
    return ip_caught_exception_result(__func__);
}

}  // extern "C"
