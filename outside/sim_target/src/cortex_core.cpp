/*
 * Keeps a Cortex-M core's debug state and runs its instructions in step with it. Register writes
 * set run control: DHCSR halts, resumes or steps, AIRCR resets, and DCRSR moves one core register
 * to or from DCRDR. Advance then executes until the count runs out, the core halts or it is held
 * in reset. Every stop goes through Halt, so the halted flag, C_HALT and the DFSR reason change
 * together. Claims tells which addresses belong here and must hold before ReadRegister or
 * WriteRegister is called.
 */
#include "cortex_core.h"

#include <cstdio>

namespace SimTargetModel {

namespace {

constexpr uint32_t kAircr = 0xE000ED0C;
constexpr uint32_t kHfsr = 0xE000ED2C;
constexpr uint32_t kDfsr = 0xE000ED30;
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kDemcr = 0xE000EDFC;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFpRemap = 0xE0002004;
constexpr uint32_t kFpComparators = 0xE0002008;
constexpr uint32_t kComparatorCount = 8;
// The first six compare instruction addresses; the last two literals,
// which fetches never match.
constexpr uint32_t kCodeComparators = 6;
constexpr uint32_t kLiteralComparators = kComparatorCount - kCodeComparators;

// DHCSR.
constexpr uint32_t kKey = 0xA05F0000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHaltRequest = 1u << 1;
constexpr uint32_t kStepRequest = 1u << 2;
// C_DEBUGEN, C_HALT, C_STEP, C_MASKINTS and C_SNAPSTALL.
constexpr uint32_t kControlBits = 0x2F;
constexpr uint32_t kRegisterReady = 1u << 16;
constexpr uint32_t kHaltedStatus = 1u << 17;
constexpr uint32_t kRetiredStatus = 1u << 24;
constexpr uint32_t kResetStatus = 1u << 25;

// AIRCR: writes carry VECTKEY, reads show VECTKEYSTAT.
constexpr uint32_t kAircrKey = 0x05FA0000;
constexpr uint32_t kAircrKeyStatus = 0xFA050000;
constexpr uint32_t kVectorReset = 1u << 0;
constexpr uint32_t kSystemResetRequest = 1u << 2;

// DEMCR: VC_CORERESET.
constexpr uint32_t kCatchReset = 1u << 0;

// DCRSR.
constexpr uint32_t kSelectorMask = 0x7F;
constexpr uint32_t kRegisterWrite = 1u << 16;

// DFSR.
constexpr uint32_t kHaltedReason = 1u << 0;
constexpr uint32_t kBreakpointReason = 1u << 1;
constexpr uint32_t kVectorCatchReason = 1u << 3;

// FP_CTRL: ENABLE, written only with KEY; NUM_CODE and NUM_LIT.
constexpr uint32_t kPatchEnable = 1u << 0;
constexpr uint32_t kPatchKey = 1u << 1;
// Two literal and six code comparators give 0x260, the fixed part of what FP_CTRL reads.
constexpr uint32_t kPatchUnits = (kLiteralComparators << 8) | (kCodeComparators << 4);
// FP_COMPn: ENABLE, COMP (address bits 28:2) and REPLACE (31:30: 1 the
// lower halfword, 2 the upper, 3 both).
constexpr uint32_t kComparatorEnable = 1u << 0;
// Bits 31:29 are left out of the comparison, so a comparator can name only addresses below
// 0x20000000.
constexpr uint32_t kComparatorAddress = 0x1FFFFFFC;
constexpr uint32_t kCodeRegionEnd = 0x20000000;

// Power-on.
constexpr uint32_t kResetPc = 0x20000000;
constexpr uint32_t kResetSp = 0x20010000;
constexpr uint32_t kThumbState = 0x01000000;

constexpr uint32_t kSp = 13;
constexpr uint32_t kLr = 14;
constexpr uint32_t kPc = 15;

}  // namespace

// Starts halted with debug enabled and DFSR empty, so a debugger finds a stopped core with no
// reason recorded. C_HALT in control_ has to agree with halted_ here because Halt is not called.
void CortexCore::PowerOn()
{
    state_ = ThumbState{};
    state_.r[kSp] = kResetSp;
    state_.r[kPc] = kResetPc;
    state_.xpsr = kThumbState;
    system_.fill(0);
    fpscr_ = 0;
    floating_.fill(0);
    control_ = kDebugEnable | kHaltRequest;
    halted_ = true;
    stepping_ = retired_ = false;
    regrdyReadsLeft_ = 0;
    dcrdr_ = demcr_ = dfsr_ = 0;
    patchEnabled_ = false;
    remap_ = 0;
    comparators_.fill(0);
    resetReadsLeft_ = 0;
    heldInReset_ = false;
}

// Takes SP and PC from the first two words of memory, as the architecture's vector table lays
// down. The debug side (control_, DEMCR, DFSR, the comparators) is kept, which is what lets a
// debugger arm a catch or a breakpoint before the reset and have it work after.
void CortexCore::Reset()
{
    uint32_t stack = 0;
    uint32_t entry = 0;
    bus_.Load(0, 4, stack);
    bus_.Load(4, 4, entry);
    state_ = ThumbState{};
    state_.r[kSp] = stack & ~3u;
    state_.r[kLr] = 0xFFFFFFFF;
    // Bit 0 of the vector is the Thumb mark, not part of the address: 0x08000101 starts at
    // 0x08000100.
    state_.r[kPc] = entry & ~1u;
    state_.xpsr = kThumbState;
    system_.fill(0);
    fpscr_ = 0;
    floating_.fill(0);
    resetReadsLeft_ = options_.resetReads;
    // Must come before the checks below, which may halt the core again before its first
    // instruction.
    halted_ = stepping_ = retired_ = false;
    const bool debugging = (control_ & kDebugEnable) != 0;
    if (debugging && (demcr_ & kCatchReset) != 0) {
        // Vector catch is tested first, so with C_HALT also set DFSR gets only the catch reason.
        Halt(kVectorCatchReason);
    } else if (debugging && (control_ & kHaltRequest) != 0) {
        Halt(kHaltedReason);
    }
}

bool CortexCore::Claims(uint32_t address)
{
    // Rounding down claims bytes inside a register too: 0xE000EDF2 counts as DHCSR, and the access
    // is then refused for its size or alignment.
    const uint32_t word = address & ~3u;
    return word == kAircr || word == kHfsr || word == kDfsr || (word >= kDhcsr && word <= kDemcr) ||
           (word >= kFpCtrl && word < kFpComparators + 4 * kComparatorCount);
}

// Fails for anything but an aligned word. Reading DHCSR is not passive: it clears the retired flag
// and counts down the delays.
bool CortexCore::ReadRegister(uint32_t address, uint32_t size, uint32_t& value)
{
    value = 0;
    if (size != 4 || address % 4 != 0) {
        return false;
    }
    switch (address) {
    case kAircr:
        value = kAircrKeyStatus;
        break;
    case kHfsr:
        break;  // the core takes no fault: what it cannot go on from halts it
    case kDfsr:
        value = dfsr_;
        break;
    case kDhcsr:
        value = ReadDhcsr();
        break;
    case kDcrsr:
        break;  // write-only
    case kDcrdr:
        value = dcrdr_;
        break;
    case kDemcr:
        value = demcr_;
        break;
    case kFpCtrl:
        value = kPatchUnits | (patchEnabled_ ? kPatchEnable : 0);
        break;
    case kFpRemap:
        value = remap_;
        break;
    default:
        // Relies on Claims for its range: 0xE0002014 gives index 3, while an unclaimed address
        // would index outside the array.
        value = comparators_[(address - kFpComparators) / 4];
        break;
    }
    return true;
}

bool CortexCore::WriteRegister(uint32_t address, uint32_t size, uint32_t value)
{
    if (size != 4 || address % 4 != 0) {
        return false;
    }
    switch (address) {
    case kAircr:
        WriteAircr(value);
        break;
    case kHfsr:
        break;
    case kDfsr:
        dfsr_ &= ~value;  // a 1 clears its flag
        break;
    case kDhcsr:
        WriteDhcsr(value);
        break;
    case kDcrsr:
        Transfer(value);
        break;
    case kDcrdr:
        dcrdr_ = value;
        break;
    case kDemcr:
        demcr_ = value;
        break;
    case kFpCtrl:
        // Without KEY the write changes nothing: 3 enables, 2 disables, 1 is ignored.
        if ((value & kPatchKey) != 0) {
            patchEnabled_ = (value & kPatchEnable) != 0;
        }
        break;
    case kFpRemap:
        remap_ = value;
        break;
    default:
        comparators_[(address - kFpComparators) / 4] = value;
        break;
    }
    return true;
}

uint32_t CortexCore::ReadDhcsr()
{
    const bool inReset = heldInReset_ || resetReadsLeft_ != 0;
    // The value is put together before the flags and counters change, so with a delay of 2 after a
    // transfer two reads show S_REGRDY clear and the third shows it set.
    const uint32_t value = control_ | (regrdyReadsLeft_ == 0 ? kRegisterReady : 0) | (halted_ ? kHaltedStatus : 0) |
                           (retired_ ? kRetiredStatus : 0) | (inReset ? kResetStatus : 0);
    retired_ = false;
    if (regrdyReadsLeft_ != 0 && regrdyReadsLeft_ != kEndlessCount) {
        --regrdyReadsLeft_;
    }
    // The count stands still while the pin holds the part in reset, so its reads are still due
    // after the release. kEndlessCount never runs down.
    if (!heldInReset_ && resetReadsLeft_ != 0 && resetReadsLeft_ != kEndlessCount) {
        --resetReadsLeft_;
    }
    return value;
}

// With the key, 0xA05F0003 halts, 0xA05F0001 runs and 0xA05F0005 steps once. Clearing C_DEBUGEN
// also releases a halted core.
void CortexCore::WriteDhcsr(uint32_t value)
{
    if ((value & 0xFFFF0000) != kKey) {
        return;
    }
    control_ = value & kControlBits;
    // C_HALT and C_STEP count only while halting debug is enabled.
    const bool debugging = (control_ & kDebugEnable) != 0;
    const bool step = debugging && (control_ & kStepRequest) != 0;
    if (debugging && (control_ & kHaltRequest) != 0) {
        // A repeated halt request must not add a reason to DFSR when the core had already stopped
        // for another one.
        if (!halted_) {
            Halt(kHaltedReason);
        }
    } else if (halted_) {
        Resume(step);
    } else {
        stepping_ = step;
    }
}

void CortexCore::WriteAircr(uint32_t value)
{
    if ((value & 0xFFFF0000) != kAircrKey) {
        return;
    }
    // A system reset goes out through the callback, while VECTRESET resets this core alone. With
    // both bits set the system reset wins.
    if ((value & kSystemResetRequest) != 0) {
        systemReset_();
    } else if ((value & kVectorReset) != 0) {
        Reset();
    }
}

// A transfer between DCRDR and the register selected, only while halted.
void CortexCore::Transfer(uint32_t request)
{
    if (!halted_) {
        return;
    }
    const uint32_t selector = request & kSelectorMask;
    if ((request & kRegisterWrite) != 0) {
        // An unknown selector is ignored on a write and gives 0 in DCRDR on a read; the ready
        // delay starts either way.
        SetRegister(selector, dcrdr_);
    } else if (!GetRegister(selector, dcrdr_)) {
        dcrdr_ = 0;
    }
    regrdyReadsLeft_ = options_.regrdyDelay;
}

// Selectors 13 and 17 share one slot, so SP and MSP cannot differ. Selectors 18 to 20 map to
// system_[0] to [2], 64 to 95 to floating_[0] to [31], and the gaps give null.
uint32_t* CortexCore::RegisterOf(uint32_t selector)
{
    if (selector < 16) {
        return &state_.r[selector];
    }
    if (selector == 16) {
        return &state_.xpsr;
    }
    if (selector == 17) {
        return &state_.r[kSp];
    }
    if (selector <= 20) {
        return &system_[selector - 18];
    }
    if (selector == 33) {
        return &fpscr_;
    }
    if (selector >= 64 && selector <= 95) {
        return &floating_[selector - 64];
    }
    return nullptr;
}

bool CortexCore::GetRegister(uint32_t selector, uint32_t& value) const
{
    // The cast lets reads and writes share one lookup; nothing is changed through the pointer
    // here.
    const uint32_t* kept = const_cast<CortexCore*>(this)->RegisterOf(selector);
    if (kept == nullptr) {
        return false;
    }
    value = *kept;
    return true;
}

bool CortexCore::SetRegister(uint32_t selector, uint32_t value)
{
    uint32_t* kept = RegisterOf(selector);
    if (kept == nullptr) {
        return false;
    }
    // PC holds a halfword address: bit 0 is the Thumb bit, kept in xPSR.
    *kept = selector == kPc ? value & ~1u : value;
    return true;
}

// C_HALT stays set until the debugger writes DHCSR, so a reset in between halts the core again if
// debug is enabled. Reasons add up in DFSR until cleared.
void CortexCore::Halt(uint32_t reason)
{
    halted_ = true;
    stepping_ = false;
    control_ |= kHaltRequest;
    dfsr_ |= reason;
}

void CortexCore::Resume(bool step)
{
    halted_ = false;
    stepping_ = step;
}

// Comparator 0x88000101 is enabled, names word 0x08000100 and has REPLACE 2, so it stops at
// 0x08000102 but not at 0x08000100. REPLACE 0 never stops the core.
bool CortexCore::BreakpointAt(uint32_t address) const
{
    if (!patchEnabled_ || address >= kCodeRegionEnd) {
        return false;
    }
    for (uint32_t index = 0; index < kCodeComparators; ++index) {
        const uint32_t comparator = comparators_[index];
        if ((comparator & kComparatorEnable) == 0 || (comparator & kComparatorAddress) != (address & kComparatorAddress)) {
            continue;
        }
        const uint32_t replace = comparator >> 30;
        const uint32_t halfword = (address & 2) != 0 ? 2 : 1;
        if ((replace & halfword) != 0) {
            return true;
        }
    }
    return false;
}

void CortexCore::Advance(uint32_t count)
{
    for (uint32_t executed = 0; executed < count && !halted_ && !heldInReset_; ++executed) {
        const uint32_t pc = state_.r[kPc];
        // Checked before execution, so PC stays on the breakpoint. Resuming or stepping there
        // halts again at once until the comparator is disabled or PC is moved.
        if (BreakpointAt(pc)) {
            Halt(kBreakpointReason);
            return;
        }
        const Executed done = ExecuteOne(state_, bus_);
        char line[48] = {};
        switch (done.outcome) {
        case Outcome::kRetired:
            retired_ = true;
            // A step ends after one retired instruction, whatever count is left: Halt sets
            // halted_, which the loop condition sees.
            if (stepping_) {
                Halt(kHaltedReason);
            }
            continue;
        case Outcome::kBreakpoint:
            Halt(kBreakpointReason);
            return;
        case Outcome::kUnsupported:
            std::snprintf(line, sizeof line, "! unsupported %04x at %08x\n", done.halfword, pc);
            break;
        case Outcome::kFetchFault:
            std::snprintf(line, sizeof line, "! fetch fault at %08x\n", pc);
            break;
        case Outcome::kDataFault:
            std::snprintf(line, sizeof line, "! bus fault at %08x\n", pc);
            break;
        }
        // Only the outcomes the core cannot go on from get here, since the other cases continue or
        // return. The log line tells them apart, as DFSR shows just a plain halt.
        log_ += line;
        Halt(kHaltedReason);
    }
}

}  // namespace SimTargetModel
