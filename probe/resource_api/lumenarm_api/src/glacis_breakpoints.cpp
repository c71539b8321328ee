/*
 * Matches the conditions and actions of an entity to the chip's address breakpoint units and its
 * two trigger units, then programs, polls and releases them through registers. Allocation only
 * marks tree nodes and actions as taken and notes the choice in the unit; registers are touched
 * later, when the unit is programmed. A breakpoint leaves some actions untaken but stamps its unit
 * number on them, and a trigger unit reads that number to pick its signal source, so the
 * breakpoint has to be allocated first. The trigger units share one control register, each with a
 * four-bit field, so programming or releasing one has to carry the other's field along.
 */
#include "glacis_breakpoints.h"

#include <cstdio>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::TargetAdapter;

namespace {

// The comparisons a breakpoint unit serves.
constexpr uint32_t kInputProgramAddress = 1;
constexpr uint32_t kInputWriteAddress = 6;
constexpr uint32_t kInputReadAddress = 8;
// The select inputs a breakpoint leaves to the counter of its pair.
constexpr uint32_t kSelectEven = 202;
constexpr uint32_t kSelectOdd = 203;
// The trigger inputs of units 6 and 7.
constexpr uint32_t kTriggerInput6 = 57;
constexpr uint32_t kTriggerInput7 = 58;
// A trigger unit drives pin unit + 51.
constexpr int kPinOfUnit = 51;

// The major version whose breakpoint units answer true in IsPreciseHWBP.
constexpr int kMajorVersionPrecise = 7;
// The address bits an instruction fetch leaves out: 16-bit and 32-bit code.
constexpr uint32_t kThumbAddressMask = 1;
constexpr uint32_t kArmAddressMask = 3;

// The breakpoint control register: the fields this unit writes cleared from
// the value read after the claim, bits 1 and 3 set; then bit 0 for a write
// address, bit 2 for a data address, bit 8 chained, the action mode at bits
// 10..9, bit 11 set; bit 13 the hit.
constexpr uint32_t kControlCleared = 0xFFFFF0BA;
// The cleared mask leaves bit 13 alone, so a hit already pending when the register is read is
// written back with the rest of the value.
constexpr uint32_t kControlFixed = 0xA;
constexpr uint32_t kControlWrite = 1u << 0;
constexpr uint32_t kControlData = 1u << 2;
constexpr uint32_t kControlChained = 1u << 8;
constexpr int kActionModeShift = 9;
constexpr uint32_t kControlEnabled = 1u << 11;
constexpr uint32_t kControlHit = 1u << 13;
// The halt bit in the debug status register is the unit number plus this shift: unit 2 has bit 20
// and unit 5 has bit 23.
constexpr int kDebugCsrHaltShift = 18;

// Values of the two-bit action mode. Mode 0 is used when the hit itself neither halts, interrupts
// nor drives a pin, as for a state change or a counter start.
constexpr int kModeHalt = 1;
constexpr int kModeRtosInterrupt = 2;
constexpr int kModeDrivePin = 3;

// The four-bit output mode of each trigger unit within the shared trigger-control register: bits
// 3..0 for unit 6 and bits 15..12 for unit 7.
constexpr uint32_t kUnit6Field = 0xF;
constexpr uint32_t kUnit7Field = 0xF000;
constexpr int kUnit7Shift = 12;

// The output modes of a trigger unit.
constexpr int kOutputHalt = 1;
constexpr int kOutputGlobalBreakpoints = 3;
constexpr int kOutputRtosInterrupt = 5;
constexpr int kOutputPinFromCounter = 6;
constexpr int kOutputPinOnSelect = 8;
constexpr int kOutputPinFromBreakpoints23 = 10;
constexpr int kOutputPinFromBreakpoints45 = 11;

// "GLAC_DCON" bits the global breakpoints set, in two writes.
constexpr uint32_t kDconFirst = 0x100000;
constexpr uint32_t kDconSecond = 0xC0000;
// The trigger-control values that start the global breakpoints, written in
// this order after the register itself without its top four bits.
constexpr uint32_t kGlobalBreakpointSequence[] = {0x40000000, 0x80000000, 0x80000000, 0x80000003};

constexpr const char* kHwbpClaimError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisHWBP::ClaimOwner()";
constexpr const char* kHwbpProgramError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisHWBP::ProgramLumenTools()";
constexpr const char* kHwbpStopError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisHWBP::GetStopCpuJobNumber()";
constexpr const char* kTriggerProgramError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisTrigCntr::ProgramLumenTools()";
constexpr const char* kTriggerReleaseError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisTrigCntr::ClaimOwner()";

}  // namespace

GlacisHWBP::GlacisHWBP(TargetAdapter* targetAdapter, int unitNumber, const char* unitName,
                       const GlacisVersion& version)
    : GlacisComponent(targetAdapter, unitNumber, unitName), precise(version.majorVersion == kMajorVersionPrecise)
{
    // Register names count the breakpoints from 0 while unit numbers start at the first breakpoint
    // unit, hence the subtraction. Outside the range no register is looked up and only an error is
    // logged.
    const int set = unitNumber - kGlacisFirstHwbpUnit;
    if (set >= 0 && set < kGlacisMaxHwbpUnits) {
        char name[32];
        std::snprintf(name, sizeof name, "GLAC_HWBP%d_CNTRL", set);
        controlId = LookUpRegister(name);
        std::snprintf(name, sizeof name, "GLAC_HWBP%d_ADDR", set);
        addressId = LookUpRegister(name);
        std::snprintf(name, sizeof name, "GLAC_HWBP%d_ADDR_MASK", set);
        maskId = LookUpRegister(name);
    } else {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError,
                                                  "lumenarm_api: Unexpected number of HWBP: %d", unitNumber % 4);
    }
    GlacisHWBP::ResetUnit();
}

void GlacisHWBP::ResetUnit()
{
    state = kStateFree;
    chained = false;
}

// Claims the entity for this unit only if both its condition and one of its actions fit. The
// condition goes first because matching it fills in the address, mask, job number and state; if
// the actions then fail, all of that has to be undone.
int GlacisHWBP::Allocate(CARMEntity& entity)
{
    if (!IsFree() || entity.condition == nullptr) {
        return kResultNotServed;
    }
    CIfCondition& root = *entity.condition;
    if (MatchCondition(root, entity.stateNumber) == kResultDone) {
        TakeCondition(root);
        if (MatchActions(entity.actions) == kResultDone) {
            return kResultDone;
        }
    }
    // What the unit took of the tree goes back with it.
    ReleaseConditions(root, unitNumber);
    // Matching may have left the unit allocated or chained, and either would spoil the next
    // attempt: an allocated unit is refused at once, and a stale chain flag would tie it to one
    // state number.
    ResetUnit();
    return kResultNotServed;
}

// Walks the condition tree recursively. An address comparison is taken and stored in the unit, a
// select input of the unit's own parity is accepted without being taken, and an AND needs its
// children to match. One unit holds one address, so a second address comparison under the same AND
// finds the unit no longer free and is refused.
int GlacisHWBP::MatchCondition(CIfCondition& condition, int stateNumber)
{
    if (condition.taken) {
        return kResultNotServed;
    }
    if (condition.op == kOperatorWordEqual || condition.op == kOperatorWordRange) {
        const uint32_t input = condition.inputCode;
        const bool address = input == kInputProgramAddress || input == kInputWriteAddress || input == kInputReadAddress;
        if (address && IsFree()) {
            // In a chain the state number fixes the unit: state 0 must be on the first breakpoint
            // unit, state 1 on the next, and so on. Any other unit declines, so that the links sit
            // on neighbouring units in order.
            if (chained && unitNumber != stateNumber + kGlacisFirstHwbpUnit) {
                return kResultNotServed;
            }
            // The first link has no predecessor, so it is programmed without the chain bit; later
            // states keep it.
            if (chained && stateNumber == 0) {
                chained = false;
            }
            inputCode = input;
            this->address = static_cast<uint32_t>(condition.value);
            mask = static_cast<uint32_t>(condition.mask);
            // Bits set in the mask are left out of the comparison. For code, a mask of 0 becomes 1
            // for 16-bit instructions and 3 for 32-bit ones. Data addresses keep the mask they
            // came with. An adapter without the Arm interface is treated as running 16-bit code.
            if (input == kInputProgramAddress) {
                if (ArmTargetAdapter* arm =
                        ToArmTargetAdapter(targetAdapter, Qx::Kel::Lumen::kArmTargetAdapterInterface)) {
                    try {
                        mask |= arm->IsThumbCode(this->address) ? kThumbAddressMask : kArmAddressMask;
                    } catch (...) {
                        // Without an answer the mask stays as it is.
                    }
                } else {
                    mask |= kThumbAddressMask;
                }
            }
            TakeCondition(condition);
            jobNumber = condition.jobNumber;
            state = kStateAllocated;
            return kResultDone;
        }
        const bool even = unitNumber % 2 == 0;
        if ((input == kSelectEven && even) || (input == kSelectOdd && !even)) {
            return kResultDone;
        }
        return kResultNotServed;
    }
    if (condition.op == kOperatorWordAnd) {
        // An AND with a single child marks a link of a chain. The flag has to be set before the
        // recursion, because the address branch reads it to check the unit number and may clear it
        // again for state 0.
        chained = condition.children.size() == 1;
        for (const auto& child : condition.children) {
            if (MatchCondition(*child, stateNumber) != kResultDone) {
                state = kStateFree;
                return kResultNotServed;
            }
        }
        for (const auto& child : condition.children) {
            if (!child->taken) {
                return kResultNotServed;
            }
        }
        return kResultDone;
    }
    return kResultNotServed;
}

// Serves the first untaken action of a kind the unit knows and stops there, since the hardware has
// one action mode. Unknown kinds are passed over.
int GlacisHWBP::MatchActions(std::list<CEntityAction>& actions)
{
    for (CEntityAction& action : actions) {
        if (action.taken) {
            continue;
        }
        switch (action.kind) {
        case kActionKindGoToState:
            action.taken = true;
            actionMode = 0;
            break;
        case kActionKindStartCounter:
        case kActionKindStopCounter:
            // The counter of the action's id takes it and starts or stops on
            // this unit's hit.
            actionMode = 0;
            break;
        case kActionKindHaltCPU:
            action.taken = true;
            actionMode = kModeHalt;
            break;
        // Left untaken on purpose: the mode makes the comparator signal the hit, but a trigger
        // unit has to take the action and drive the pin.
        case kActionKindDrivePin0:
            actionMode = kModeDrivePin;
            break;
        case kActionKindRTOSInterrupt:
            // The comparator raises the interrupt itself (mode 2): no trigger
            // unit takes the action for it.
            action.taken = true;
            actionMode = kModeRtosInterrupt;
            break;
        default:
            continue;
        }
        // Tells the other units which breakpoint is the source.
        // GlacisTrigCntr::AllocateUnconditional turns this number into an output mode.
        action.resourceValue = unitNumber;
        return kResultDone;
    }
    return kResultNotServed;
}

// Does nothing for a unit that is free or already programmed. The state changes only after the
// last step succeeds, so after a failure the unit is still allocated and a later call starts again
// from the claim.
int GlacisHWBP::ProgramLumenTools()
{
    if (state != kStateAllocated) {
        return kResultDone;
    }
    if (!ClaimOwner(controlId)) {
        return kResultFailed;
    }
    uint32_t value = 0;
    if (!ReadUnitRegister(controlId, value)) {
        LogGlacisError(kHwbpClaimError);
        return kResultFailed;
    }
    // This first write has the enable bit clear, so the comparator is off while its address and
    // mask are replaced; otherwise it could hit on a half-written setup.
    value = (value & kControlCleared) | kControlFixed;
    if (!WriteUnitRegister(controlId, value) || !WriteUnitRegister(addressId, address) ||
        !WriteUnitRegister(maskId, mask)) {
        LogGlacisError(kHwbpProgramError);
        return kResultFailed;
    }
    // With a register that read 0, a halt on a program address gives 0xA, plus 0x200 for mode 1
    // and 0x800 for the enable: 0xA0A. A chained write address that drives a pin gives 0xA + 0x600
    // + 0x100 + 0x4 + 0x1 + 0x800 = 0xF0F.
    value |= static_cast<uint32_t>(actionMode) << kActionModeShift;
    if (chained) {
        value |= kControlChained;
    }
    if (inputCode != kInputProgramAddress) {
        value |= kControlData;
        if (inputCode == kInputWriteAddress) {
            value |= kControlWrite;
        }
    }
    value |= kControlEnabled;
    if (!WriteUnitRegister(controlId, value)) {
        LogGlacisError(kHwbpProgramError);
        return kResultFailed;
    }
    if (!EnableUnit(controlId, value)) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

// Returns the job whose breakpoint stopped the CPU, or -1 when this unit did not. A hit is cleared
// even if the action mode is not a halt, so polling consumes the hits of units that only chain,
// interrupt or signal.
int GlacisHWBP::GetStopCpuJobNumber(int)
{
    // A unit that serves no job has no hit of ours, and its register may be
    // the application's.
    if (IsFree()) {
        return -1;
    }
    uint32_t value = 0;
    if (!ReadUnitRegister(controlId, value)) {
        LogGlacisError(kHwbpStopError);
        return -1;
    }
    if ((value & kControlHit) == 0) {
        return -1;
    }
    // Writing the value back clears the hit.
    if (!WriteUnitRegister(controlId, value)) {
        LogGlacisError(kHwbpStopError);
        return -1;
    }
    ReadUnitRegister(controlId, value);
    if (actionMode != kModeHalt) {
        return -1;
    }
    // Only the one halt bit of this unit is written, not the value read, so halt bits of the other
    // breakpoints are not written back as ones.
    uint32_t csr = 0;
    ReadUnitRegister(debugCsrId, csr);
    if (!WriteUnitRegister(debugCsrId, 1u << (unitNumber + kDebugCsrHaltShift))) {
        LogGlacisError(kHwbpStopError);
    }
    ReadUnitRegister(debugCsrId, csr);
    return jobNumber;
}

bool GlacisHWBP::ReleaseLumenTool(int job)
{
    return ReleaseJob(job, controlId);
}

bool GlacisHWBP::IsPreciseHWBP(int job)
{
    return !IsFree() && job == jobNumber && precise;
}

GlacisTrigCntr::GlacisTrigCntr(TargetAdapter* targetAdapter, int unitNumber, const char* unitName)
    : GlacisComponent(targetAdapter, unitNumber, unitName)
{
    triggerControlId = LookUpRegister("GLAC_TRIGGER_CONTROL");
    dconId = LookUpRegister("GLAC_DCON");
}

void GlacisTrigCntr::ResetUnit()
{
    state = kStateFree;
    outputMode = 0;
    triggerInputSeen = false;
}

// The two field helpers treat every unit other than unit 6 as unit 7.
uint32_t GlacisTrigCntr::OwnField() const
{
    return unitNumber == kGlacisTriggerUnit6 ? kUnit6Field : kUnit7Field;
}

uint32_t GlacisTrigCntr::OtherField() const
{
    return unitNumber == kGlacisTriggerUnit6 ? kUnit7Field : kUnit6Field;
}

// Only notes which kind of input was seen and takes nothing from the tree; Allocate takes the root
// once an action fits as well. The trigger input permits a halt or an interrupt, and the select
// input permits driving the unit's own pin.
int GlacisTrigCntr::MatchCondition(CIfCondition& condition)
{
    if (condition.taken || condition.op != kOperatorWordEqual) {
        return kResultNotServed;
    }
    const bool unit6 = unitNumber == kGlacisTriggerUnit6;
    const bool unit7 = unitNumber == kGlacisTriggerUnit7;
    const uint32_t input = condition.inputCode;
    if ((input == kTriggerInput6 && unit6) || (input == kTriggerInput7 && unit7)) {
        triggerInputSeen = true;
        return kResultDone;
    }
    if ((input == kSelectEven && unit6) || (input == kSelectOdd && unit7)) {
        selectInputSeen = true;
        return kResultDone;
    }
    return kResultNotServed;
}

int GlacisTrigCntr::MatchActions(std::list<CEntityAction>& actions)
{
    bool any = false;
    for (CEntityAction& action : actions) {
        if (action.taken) {
            continue;
        }
        if (triggerInputSeen && action.kind == kActionKindHaltCPU) {
            outputMode = kOutputHalt;
            action.taken = true;
            any = true;
        } else if (triggerInputSeen && action.kind == kActionKindRTOSInterrupt) {
            // The output raises the interrupt itself: the action is served.
            outputMode = kOutputRtosInterrupt;
            action.resourceValue = unitNumber;
            action.taken = true;
            // A pin belongs to exactly one trigger unit: unit 6 drives pin 57 and unit 7 drives
            // pin 58.
            any = true;
        } else if (selectInputSeen && action.kind == kActionKindDrivePin0 &&
                   action.pinIndex == static_cast<uint32_t>(unitNumber + kPinOfUnit)) {
            action.taken = true;
            action.resourceValue = unitNumber;
            outputMode = kOutputPinOnSelect;
            any = true;
        }
    }
    return any ? kResultDone : kResultNotServed;
}

int GlacisTrigCntr::Allocate(CARMEntity& entity)
{
    if (!IsFree() || entity.condition == nullptr) {
        return kResultNotServed;
    }
    // Both flags are cleared for each attempt, so that an input seen in an earlier entity cannot
    // make an action of this one fit.
    triggerInputSeen = false;
    selectInputSeen = false;
    CIfCondition& root = *entity.condition;
    // Nothing needs to be given back on failure: MatchCondition takes no node, and MatchActions
    // fails only when it took no action.
    if (MatchCondition(root) != kResultDone || MatchActions(entity.actions) != kResultDone) {
        return kResultNotServed;
    }
    state = kStateAllocated;
    jobNumber = root.jobNumber;
    TakeCondition(root);
    return kResultDone;
}

int GlacisTrigCntr::TakeGlobalBreakpoints(CARMEntity& entity, CEntityAction& action)
{
    outputMode = kOutputGlobalBreakpoints;
    action.taken = true;
    jobNumber = entity.jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

// Takes actions that need no condition of their own here: starting the global breakpoints, on unit
// 6 only, and driving a pin from another unit's hit. A pin action qualifies only once its source
// unit, 0 to 5, is recorded in it, so this has to run after that source was allocated.
int GlacisTrigCntr::AllocateUnconditional(CARMEntity& entity)
{
    if (!IsFree()) {
        return kResultNotServed;
    }
    bool any = false;
    for (CEntityAction& action : entity.actions) {
        if (action.taken) {
            continue;
        }
        if (action.kind == kActionKindEnableGlobalBreakpoints && unitNumber == kGlacisTriggerUnit6) {
            outputMode = kOutputGlobalBreakpoints;
            action.taken = true;
            any = true;
        } else if (action.kind == kActionKindDrivePin0 &&
                   action.pinIndex == static_cast<uint32_t>(unitNumber + kPinOfUnit) && action.resourceValue >= 0 &&
                   action.resourceValue <= 5) {
            // The source unit: a counter (0, 1) or a breakpoint (2 to 5).
            const int source = action.resourceValue;
            // For example, a pin action for pin 58 with source unit 4 gives unit 7 the mode 11,
            // which is programmed as 0xB000.
            outputMode = source <= 1   ? kOutputPinFromCounter
                         : source <= 3 ? kOutputPinFromBreakpoints23
                                       : kOutputPinFromBreakpoints45;
            action.taken = true;
            any = true;
        }
    }
    if (!any) {
        ResetUnit();
        return kResultNotServed;
    }
    jobNumber = entity.jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

int GlacisTrigCntr::ProgramLumenTools()
{
    if (IsFree()) {
        return kResultDone;
    }
    // The other unit's field, which a claim of the enabled register clears.
    uint32_t before = 0;
    // This read has to come before the claim; afterwards the other unit's setting may be gone from
    // the register and could not be restored.
    ReadUnitRegister(triggerControlId, before);
    if (!ClaimOwner(triggerControlId)) {
        return kResultFailed;
    }
    uint32_t triggerControl = 0;
    if (!ReadUnitRegister(triggerControlId, triggerControl)) {
        LogGlacisError(kTriggerProgramError);
        return kResultFailed;
    }
    if (outputMode == kOutputGlobalBreakpoints) {
        return ProgramGlobalBreakpoints(triggerControl);
    }
    const int shift = unitNumber == kGlacisTriggerUnit6 ? 0 : kUnit7Shift;
    // Both fields are emptied, then the other unit's is restored from the earlier read and this
    // unit's is inserted. With unit 6 at mode 1 and unit 7 set to mode 8, the low 16 bits of the
    // fields become 0x8001.
    triggerControl = (triggerControl & ~(OwnField() | OtherField())) | (before & OtherField()) |
                     (static_cast<uint32_t>(outputMode) << shift & OwnField());
    if (!WriteUnitRegister(triggerControlId, triggerControl)) {
        LogGlacisError(kTriggerProgramError);
        return kResultFailed;
    }
    if (!EnableUnit(triggerControlId, triggerControl)) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

// Runs a fixed sequence of register writes. Each step depends on the one before having succeeded,
// so after the first failure the remaining writes are skipped and the unit stays allocated. The
// last value, 0x80000003, leaves mode 3 in unit 6's field.
int GlacisTrigCntr::ProgramGlobalBreakpoints(uint32_t triggerControl)
{
    uint32_t dcon = 0;
    bool written = ReadUnitRegister(dconId, dcon);
    dcon |= kDconFirst;
    written = written && WriteUnitRegister(dconId, dcon);
    // The first bit is still set in this second write; the two groups go out separately and in
    // this order.
    dcon |= kDconSecond;
    written = written && WriteUnitRegister(dconId, dcon);
    written = written && WriteUnitRegister(triggerControlId, triggerControl & 0x0FFFFFFF);
    for (const uint32_t value : kGlobalBreakpointSequence) {
        written = written && WriteUnitRegister(triggerControlId, value);
    }
    if (!written) {
        LogGlacisError(kTriggerProgramError);
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

// Frees the unit in software first, then removes its field from the shared register. The register
// is read before the claim for the same reason as in ProgramLumenTools.
bool GlacisTrigCntr::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    ResetUnit();
    uint32_t before = 0;
    if (!ReadUnitRegister(triggerControlId, before)) {
        LogGlacisError(kTriggerReleaseError);
        return false;
    }
    if (!ClaimOwner(triggerControlId)) {
        return false;
    }
    uint32_t triggerControl = 0;
    if (!ReadUnitRegister(triggerControlId, triggerControl)) {
        LogGlacisError(kTriggerReleaseError);
        return false;
    }
    // The other unit keeps its field, which the claim may have cleared.
    triggerControl = (triggerControl & ~(OwnField() | OtherField())) | (before & OtherField());
    // While the other unit still has a mode set, the register must stay in use: it is enabled
    // again with only that field, and the answer is false. Only when the other field is empty is
    // the register itself released.
    if ((before & OtherField()) != 0) {
        EnableUnit(triggerControlId, triggerControl);
        return false;
    }
    return ReleaseUnit(triggerControlId, 0);
}

// This variant serves no conditional entity; its one use is the global breakpoints, taken in
// AllocateUnconditional.
int GlacisLight::Allocate(CARMEntity&)
{
    return kResultNotServed;
}

int GlacisLight::AllocateUnconditional(CARMEntity& entity)
{
    if (!IsFree()) {
        return kResultNotServed;
    }
    // Only unit 6 can start the global breakpoints. The first untaken request is taken and ends
    // the search; pin actions are left alone.
    if (unitNumber == kGlacisTriggerUnit6) {
        for (CEntityAction& action : entity.actions) {
            if (!action.taken && action.kind == kActionKindEnableGlobalBreakpoints) {
                return TakeGlobalBreakpoints(entity, action);
            }
        }
    }
    ResetUnit();
    return kResultNotServed;
}

}  // namespace LumenArm
