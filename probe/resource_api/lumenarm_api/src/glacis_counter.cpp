/*
 * Allocates, programs and reads one bus-event counter, used either as one 32-bit counter or as a
 * pair of 16-bit ones. AllocateUnconditional has to come first: it fixes the width and the counter
 * id that Allocate needs to match conditions and actions. ProgramLumenTools then writes the
 * composed control word and the start value. After a halt, GetStopCpuJobNumber latches the count
 * and overflow bit, and ReadUnitCounter answers from these latched copies without touching the
 * target.
 */
#include "glacis_counter.h"

#include <algorithm>
#include <cstdio>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;

namespace {

// The input codes of a counter value and of the Glacis select inputs.
constexpr uint32_t kInputCounterValue = 201;
constexpr uint32_t kSelect202 = 202;
constexpr uint32_t kSelect203 = 203;
constexpr uint32_t kSelect204 = 204;
constexpr uint32_t kSelect205 = 205;
// A select condition's inputCode may carry the select mode in bits 18..16.
constexpr uint32_t kSelectModeBits = 0x70000;
// Serves both to cut the select code out of an inputCode and to split a counter value into its
// 16-bit halves.
constexpr uint32_t kLowHalf = 0xFFFF;
// The event code of a counting condition, bit 15 inverting it (bits 30..16
// and bit 31 for the second event of a pair).
constexpr uint32_t kEventCode = 0x7FFF;
constexpr uint32_t kInvertEvent = 1u << 15;
// The non-zero codes in the event tables all lie within this range. A code inside it that matches
// no list is a real event this counter cannot count.
constexpr int kFirstEventCode = 128;
constexpr int kLastEventCode = 148;

constexpr int kConfiguration32 = 1;
constexpr int kConfigurationPair = 2;
constexpr uint32_t kCounterWidth32 = 32;
constexpr uint32_t kCounterWidth16 = 16;

// The control register as composed: the fields this resource writes are
// cleared from the value read after the claim.
constexpr uint32_t kComposedFieldsCleared = 0xFA38FF89;
// Read after a halt for the overflow flag; the composed word keeps this bit as it was read.
constexpr uint32_t kOverflowStatus = 1u << 0;
constexpr int kOverflowActionShift = 1;
constexpr int kStopSelectShift = 8;
constexpr int kStartSelectShift = 12;
constexpr int kEventAShift = 16;
constexpr int kEventBShift = 22;
constexpr uint32_t kInvert = 1u << 26;
// The start field when no start was chosen: count at once.
constexpr uint32_t kStartAtOnce = 0x1000;

constexpr int kOverflowHalt = 1;
constexpr int kOverflowRtosInterrupt = 2;
constexpr int kOverflowDrivePin = 3;

constexpr const char* kProgramError = "lumenarm_api: TARGET_ACCESS_ERR in GlacisCounter::ProgramLumenTools()";

// The value is printed as a signed number, so a count of 0xFFFFFC17 appears as -1001.
void LogMessage(const char* format, uint32_t value)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, format, static_cast<int>(value));
}

// The position of the code among the list's events, or -1.
int FindEvent(const std::vector<int>& events, uint32_t code)
{
    const auto found = std::find_if(events.begin(), events.end(),
                                    [code](int event) { return event != 0 && static_cast<uint32_t>(event) == code; });
    return found == events.end() ? -1 : static_cast<int>(found - events.begin());
}

bool IsEventCode(uint32_t code)
{
    return code >= kFirstEventCode && code <= kLastEventCode;
}

// Values other than the select inputs are breakpoint unit numbers plus 2, or 0 for no stop:
// breakpoint unit 5 is stored as 7 and gives 0x700.
uint32_t StopSelectField(int stopSelect)
{
    switch (stopSelect) {
    case kSelect202:
        return 2u << kStopSelectShift;
    case kSelect203:
        return 3u << kStopSelectShift;
    case kSelect204:
    case kSelect205:
        // Selects 204 and 205 stop counting only in select mode; their codes
        // would spill into the start field.
        return 0;
    default:
        return static_cast<uint32_t>(stopSelect) << kStopSelectShift;
    }
}

// In select mode the start goes into bits 6..4, otherwise into the field at bit 12: select 202
// gives 0x20 or 0x2000. Selects 204 and 205 have a code only in select mode. Breakpoint unit 2,
// stored as 4, gives 0x4000.
uint32_t StartSelectField(int startSelect, bool selectMode)
{
    switch (startSelect) {
    case kSelect202:
        return selectMode ? 0x20 : 0x2000;
    case kSelect203:
        return selectMode ? 0x30 : 0x3000;
    case kSelect204:
        return selectMode ? 0x40 : 0;
    case kSelect205:
        return selectMode ? 0x50 : 0;
    default:
        return static_cast<uint32_t>(startSelect) << kStartSelectShift;
    }
}

}  // namespace

GlacisCounter::GlacisCounter(TargetAdapter* targetAdapter, int unitNumber, const char* unitName,
                             const GlacisVersion& version)
    : GlacisComponent(targetAdapter, unitNumber, unitName)
{
    // The low bit of the unit number picks the table rows and the register names: an even unit
    // uses pair rows 0 and 1 and "GLAC_BMCNTR0", an odd one rows 2 and 3 and "GLAC_BMCNTR1".
    const unsigned pair = static_cast<unsigned>(unitNumber) & 1;
    for (unsigned column = 0; column < 7; ++column) {
        singleEvents.push_back(version.GetEventSelect(kGlacisSingleEventKind, pair, column));
    }
    for (unsigned column = 0; column < 8; ++column) {
        firstEvents.push_back(version.GetEventSelect(kGlacisPairEventKind, pair * 2, column));
        secondEvents.push_back(version.GetEventSelect(kGlacisPairEventKind, pair == 1 ? 3 : 1, column));
    }
    // The qualified call makes it plain that this class's version runs; virtual dispatch does not
    // reach a derived class during construction.
    GlacisCounter::ResetUnit();
    char name[32];
    std::snprintf(name, sizeof name, "GLAC_BMCNTR%u_CSR", pair);
    controlId = LookUpRegister(name);
    std::snprintf(name, sizeof name, "GLAC_BMCNTR%u", pair);
    valueId = LookUpRegister(name);
}

// Event selects use -1 for "none", which ComposeControl tests for, while 0 means no start or stop
// was chosen. The job number and the latched count are left alone.
void GlacisCounter::ResetUnit()
{
    state = kStateFree;
    configuration = 0;
    eventASelect = -1;
    eventBSelect = -1;
    startSelect = 0;
    stopSelect = 0;
    overflowAction = 0;
    selectMode = false;
    counterTargetId = -1;
    initialValue = 0;
}

// Returns kResultDone even when nothing was taken; kResultNotServed means only that an untaken
// InitializeCounter met a unit already in use.
int GlacisCounter::AllocateUnconditional(CARMEntity& entity)
{
    for (CEntityAction& action : entity.actions) {
        if (action.kind == kActionKindInitializeCounter) {
            // One InitializeCounter sets up one counter: the counters after
            // the one that took it leave it.
            if (action.taken) {
                continue;
            }
            if (!IsFree()) {
                return kResultNotServed;
            }
            if (action.counterWidth == kCounterWidth32) {
                configuration = kConfiguration32;
            } else if (action.counterWidth == kCounterWidth16) {
                configuration = kConfigurationPair;
            } else {
                // Another width leaves the action untaken and the unit free, and the search goes
                // on.
                continue;
            }
            action.taken = true;
            counterTargetId = action.targetId;
            state = kStateAllocated;
            // Leaves the loop at once, since the unit is no longer free and a second
            // InitializeCounter would turn the result into kResultNotServed. Start and stop
            // actions are linked on a call made when the unit is already allocated.
            break;
        }
        if (IsFree() || action.taken || action.targetId != counterTargetId) {
            continue;
        }
        // A breakpoint serving the entity left its unit number (2 to 5) in
        // resourceValue: the counter starts or stops on its hit.
        if (action.kind == kActionKindStartCounter) {
            // Breakpoint units 2 to 5 become select values 4 to 7, which StartSelectField and
            // StopSelectField shift into place.
            startSelect = action.resourceValue + 2;
            action.taken = true;
        } else if (action.kind == kActionKindStopCounter) {
            stopSelect = action.resourceValue + 2;
            action.taken = true;
        }
    }
    return kResultDone;
}

int GlacisCounter::Allocate(CARMEntity& entity)
{
    if (state == kStateProgrammed || entity.condition == nullptr) {
        return kResultNotServed;
    }
    // Cleared for each entity, because MatchActions accepts halt, interrupt and pin actions only
    // when this entity's condition compared the counter value.
    valueCondition = false;
    if (MatchCondition(*entity.condition) != kResultDone) {
        return kResultNotServed;
    }
    MatchActions(entity);
    jobNumber = entity.condition->jobNumber;
    return kResultDone;
}

// Searches depth first and takes the first node it can serve. A node with another operator, or a
// 16-bit condition on a 32-bit counter, is passed over, but its children are still searched.
int GlacisCounter::MatchCondition(CIfCondition& condition)
{
    const bool narrowOnWide = condition.counterWidth == kCounterWidth16 && configuration == kConfiguration32;
    if (condition.op == kOperatorWordEqual && !narrowOnWide) {
        // A node this unit already holds is not taken twice, and its children are not searched.
        if (condition.taken && condition.ownerUnit == unitNumber) {
            return kResultNotServed;
        }
        if (condition.inputCode == kInputCounterValue && condition.counterRef == counterTargetId) {
            // The counter starts that far below its overflow.
            const auto value = static_cast<uint32_t>(condition.value);
            // For a value of 1000 the counter starts at 0xFFFFFC17. In a pair each half is
            // computed on its own: 0x000A0064 gives 0xFFF5 and 0xFF9B.
            if (configuration == kConfiguration32) {
                initialValue = 0xFFFFFFFF - value;
            } else {
                initialValue = (kLowHalf - (value >> 16)) << 16 | (kLowHalf - (value & kLowHalf));
            }
            TakeCondition(condition);
            valueCondition = true;
            return kResultDone;
        }
        if (IsFree()) {
            return kResultNotServed;
        }
        const uint32_t select = condition.inputCode & kLowHalf;
        if (select >= kSelect202 && select <= kSelect205) {
            TakeCondition(condition);
            // Keeps the full code, because MatchActions still needs the mode bits: 0x100CA is
            // select 202 in select mode.
            pendingSelect = condition.inputCode;
            return kResultDone;
        }
        if (MatchEvent(condition) == kResultDone) {
            return kResultDone;
        }
    }
    for (const auto& child : condition.children) {
        if (MatchCondition(*child) == kResultDone) {
            return kResultDone;
        }
    }
    return kResultNotServed;
}

// Translates an event code into select positions and, on success, takes the condition. It can also
// free the whole unit, so after kResultNotServed the earlier allocation may be gone.
int GlacisCounter::MatchEvent(CIfCondition& condition)
{
    // The counting condition of another counter's id is that counter's.
    if (condition.synthesised && static_cast<int>(condition.counterTarget) != counterTargetId) {
        return kResultNotServed;
    }
    invertA = false;
    invertB = false;
    const uint32_t code = condition.inputCode;
    if (configuration == kConfiguration32) {
        // Example: 0x8083 is event 131 inverted. For major version 7 it is found at position 3, so
        // the select becomes 4.
        invertA = (code & kInvertEvent) != 0;
        const int position = FindEvent(singleEvents, code & kEventCode);
        if (position >= 0) {
            if (condition.taken) {
                ResetUnit();
                return kResultNotServed;
            }
            state = kStateAllocated;
            jobNumber = condition.jobNumber;
            TakeCondition(condition);
            eventASelect = position + 1;
            return kResultDone;
        }
        // The condition belongs to this counter but its event is not in the list, and no earlier
        // event was set: the unit has nothing to count and is freed.
        if (eventASelect == -1 && static_cast<int>(condition.counterTarget) == counterTargetId) {
            ResetUnit();
        }
        return kResultNotServed;
    }
    if (configuration == kConfigurationPair) {
        // The low half holds the first event, the high half the second. On an even unit of major
        // version 7, 0x00830080 is events 128 and 131, giving selects 1 and 4 with no offset
        // added.
        invertA = (code & kInvertEvent) != 0;
        uint32_t searched = code & kEventCode;
        const int positionA = FindEvent(firstEvents, searched);
        int positionB = -1;
        if (positionA >= 0) {
            eventASelect = positionA;
            invertB = (code & (kInvertEvent << 16)) != 0;
            searched = code >> 16 & kEventCode;
            positionB = FindEvent(secondEvents, searched);
            if (positionB >= 0) {
                eventBSelect = positionB;
            }
        }
        if (positionA >= 0 && positionB >= 0) {
            if (condition.taken) {
                ResetUnit();
                return kResultNotServed;
            }
            state = kStateAllocated;
            TakeCondition(condition);
            return kResultDone;
        }
        // At this point searched holds the code that failed to match. Within the event range it is
        // an event this counter cannot count, so the unit is freed; any other code leaves the
        // allocation standing.
        if (IsEventCode(searched)) {
            ResetUnit();
        }
    }
    return kResultNotServed;
}

void GlacisCounter::MatchActions(CARMEntity& entity)
{
    bool matched = false;
    for (CEntityAction& action : entity.actions) {
        if (action.taken) {
            ResetUnit();
            continue;
        }
        switch (action.kind) {
        case kActionKindStartCounter:
            // Splits the code kept by MatchCondition: the low half is the select input, and any
            // bit in 18..16 turns on select mode.
            startSelect = static_cast<int>(pendingSelect & kLowHalf);
            selectMode = (pendingSelect & kSelectModeBits) != 0;
            action.taken = true;
            matched = true;
            break;
        case kActionKindStopCounter:
            stopSelect = static_cast<int>(pendingSelect & kLowHalf);
            action.taken = true;
            matched = true;
            break;
        case kActionKindIncrementCounter:
            action.taken = true;
            matched = true;
            break;
        case kActionKindHaltCPU:
        case kActionKindRTOSInterrupt:
            // Overflow is reached when the count meets the compared value, so these actions make
            // sense only with a value condition.
            if (valueCondition) {
                overflowAction = action.kind == kActionKindHaltCPU ? kOverflowHalt : kOverflowRtosInterrupt;
                action.taken = true;
                matched = true;
            }
            break;
        case kActionKindDrivePin0:
            if (valueCondition) {
                // The trigger unit drives the pin from this counter.
                overflowAction = kOverflowDrivePin;
                // Unlike the other actions, this one stays untaken and carries the unit number,
                // leaving it open for the trigger unit.
                action.resourceValue = unitNumber;
                matched = true;
            }
            break;
        default:
            break;
        }
    }
    // Without an action the matched condition has no use, so each node this unit took in the tree
    // is given back along with the allocation.
    if (!matched) {
        ReleaseConditions(*entity.condition, unitNumber);
        ResetUnit();
    }
}

// Example: overflow halt with pair selects 1 and 4 adds 0x2, 0x10000 and 0x1000000. Selects reach
// at most 7 and so fit their three-bit fields. One invert bit serves both events.
uint32_t GlacisCounter::ComposeControl(uint32_t read) const
{
    uint32_t value = read & kComposedFieldsCleared;
    value |= static_cast<uint32_t>(overflowAction) << kOverflowActionShift;
    if (!selectMode) {
        value |= StopSelectField(stopSelect);
    }
    value |= StartSelectField(startSelect, selectMode);
    if (eventASelect >= 0) {
        value |= static_cast<uint32_t>(eventASelect) << kEventAShift;
    }
    if (eventBSelect >= 0) {
        value |= static_cast<uint32_t>(eventBSelect) << kEventBShift;
    }
    if (invertA || invertB) {
        value |= kInvert;
    }
    return value;
}

int GlacisCounter::ProgramLumenTools()
{
    // A counter programmed for its job keeps counting: programming another
    // job would start its count again.
    if (state != kStateAllocated) {
        return kResultDone;
    }
    return Program();
}

// Also called directly after a halt to arm the counter again, when the state is already
// programmed. The claim must precede the read, because claiming may replace the register's
// content.
int GlacisCounter::Program()
{
    if (!ClaimOwner(controlId)) {
        return kResultFailed;
    }
    uint32_t read = 0;
    if (!ReadUnitRegister(controlId, read)) {
        LogGlacisError(kProgramError);
        return kResultFailed;
    }
    uint32_t value = ComposeControl(read);
    // The control word still lacks the enable bit unless the read returned it, so the start value
    // is loaded ahead of the enabling write below.
    if (!WriteUnitRegister(controlId, value) || !WriteUnitRegister(valueId, initialValue)) {
        LogGlacisError(kProgramError);
        return kResultFailed;
    }
    uint32_t readBack = 0;
    ReadUnitRegister(valueId, readBack);
    // Added after the first write, so only the enabling write carries it.
    if (startSelect == 0) {
        value |= kStartAtOnce;
    }
    if (!EnableUnit(controlId, value)) {
        return kResultFailed;
    }
    // Set only on success: after a failure an allocated unit stays allocated, and the next
    // ProgramLumenTools tries again.
    state = kStateProgrammed;
    return kResultDone;
}

// Returns -1 on each path, so the counter never names a job as the cause of the halt; the call
// serves to latch its results.
int GlacisCounter::GetStopCpuJobNumber(int)
{
    if (IsFree()) {
        return -1;
    }
    uint32_t value = 0;
    // Read before Program below, which overwrites the register with the start value. If the read
    // fails, the previously latched count stays.
    if (ReadUnitRegister(valueId, value)) {
        latchedValue = value;
    } else {
        LogGlacisError("lumenarm_api: TARGET_ACCESS_ERR in GlacisCounter::GetStopCpuJobNumber()");
    }
    uint32_t control = 0;
    if (!ReadUnitRegister(controlId, control)) {
        LogGlacisError(kProgramError);
        return -1;
    }
    overflowBit = (control & kOverflowStatus) != 0;
    LogMessage("GLACIS Counter Value: %d", control);
    if (overflowAction == kOverflowHalt) {
        // The counter is armed again for the next run; it had counted from
        // the initial value to its overflow.
        Program();
        // Turns the start value back into the compared one: 0xFFFFFC17 yields 1000.
        latchedValue = 0xFFFFFFFF - initialValue;
    }
    return -1;
}

// The index is ignored and either pointer may be null. The answer is as recent as the last
// GetStopCpuJobNumber that could read the registers.
int GlacisCounter::ReadUnitCounter(int job, int, int32_t* value, bool* overflow)
{
    if (job != jobNumber) {
        return kResultNotServed;
    }
    if (value != nullptr) {
        *value = static_cast<int32_t>(latchedValue);
    }
    if (overflow != nullptr) {
        *overflow = overflowBit;
    }
    LogMessage("GLACIS Counter Value Read: %d", latchedValue);
    return kResultDone;
}

bool GlacisCounter::ReleaseLumenTool(int job)
{
    return ReleaseJob(job, controlId);
}

// Only logs; the registers are left as Program wrote them.
void GlacisCounter::PreRun()
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s", "GLACIS counter prerun called");
}

}  // namespace LumenArm
