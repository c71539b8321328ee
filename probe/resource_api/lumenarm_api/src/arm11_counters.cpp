/*
 * Counts ARM11 events through one control register that two counters share, composing its value in
 * memory and writing it whole. A counter is taken in two Allocate calls, first by an initialising
 * entity, then by the one that names the event, which puts the event number into the shared image.
 * ProgramLumenTools sends that image to the target, GetStopCpuJobNumber latches count and overflow
 * at a halt, and ReadCounterValue answers from the latched values without touching the target.
 * Because the image is common, a counter changes its own bits and leaves its neighbour's alone;
 * the count reset bit is the exception, since it acts on both.
 */
#include "arm11_counters.h"

#include <algorithm>
#include <optional>

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;

namespace {

constexpr const char* kControlRegister = "RCP15_PMNC";
constexpr const char* kCountRegisterStem = "RCP15_PMN";
constexpr const char* kAnalysisEnable = "ANAENBL";
// What programming writes to "ANAENBL".
constexpr uint32_t kAnalysisEnabled = 7;

// PMNC: bit 1 resets both count registers; bit 4 + i enables counter i's
// interrupt, bit 8 + i is its overflow flag (a 1 written clears it); bits
// 27..20 select counter 0's event, bits 19..12 counter 1's.
constexpr uint32_t kCountReset = 1u << 1;
constexpr int kInterruptEnableShift = 4;
constexpr int kOverflowShift = 8;
constexpr int kCounter0EventShift = 20;
constexpr int kCounter1EventShift = 12;
constexpr uint32_t kEventBits = 0xFF;

}  // namespace

CARM11_Counter::CARM11_Counter(TargetAdapter* targetAdapter, int counterIndex, AnalysisSystemState& systemState)
    : CARMAnalysisResource(targetAdapter), systemState(systemState), counterIndex(counterIndex)
{
    try {
        if (const std::optional<uint32_t> id = FindRegister(kControlRegister)) {
            systemState.pmncId = *id;
        }
        if (const std::optional<uint32_t> id = FindRegister(kAnalysisEnable)) {
            systemState.analysisEnableId = *id;
        }
    } catch (...) {
        // The lookups end; what was found is kept.
    }
    state = kStateFree;
    jobNumber = -1;
}

bool CARM11_Counter::ReleaseLumenTool(int)
{
    return true;
}

void CARM11_Counter::WriteIfFound(uint32_t id, uint32_t value)
{
    // The write's result is dropped, so callers cannot tell a failed write from a register that
    // was never found.
    if (id != kNoRegisterId) {
        targetAdapter->WriteRegister(id, value);
    }
}

int CARM11_Counter::ProgramLumenTools()
{
    if (!IsFree()) {
        // While the image carries kCountReset this write zeroes both count registers, the
        // neighbour's included.
        WriteIfFound(systemState.pmncId, systemState.pmncImage);
        WriteIfFound(countRegisterId, 0);
        WriteIfFound(systemState.analysisEnableId, kAnalysisEnabled);
    }
    return kResultNotServed;
}

int CARM11_Counter::Allocate(CARMEntity&)
{
    return kResultNotServed;
}

void CARM11_Counter::Reset()
{
    state = kStateFree;
    jobNumber = -1;
}

// The answer is -1 on every path; the call matters for what it latches, which stays readable after
// the target runs on.
int CARM11_Counter::GetStopCpuJobNumber(int)
{
    if (IsFree()) {
        return -1;
    }
    uint32_t count = 0;
    if (countRegisterId != kNoRegisterId && targetAdapter->ReadRegister(countRegisterId, &count) == 0) {
        latchedValue = count;
    }
    uint32_t control = 0;
    if (systemState.pmncId != kNoRegisterId && targetAdapter->ReadRegister(systemState.pmncId, &control) == 0) {
        // Counter 0 tests bit 8 and counter 1 bit 9 of the same register.
        overflow = (control & OverflowBit()) != 0;
    }
    return -1;
}

int CARM11_Counter::ReadCounterValue(int job, int, uint64_t* value, bool* overflowFlag)
{
    // A free counter holds job -1, so the IsFree test is what refuses a caller that passes -1.
    if (IsFree() || job != jobNumber) {
        return kResultFailed;
    }
    if (value != nullptr) {
        *value = latchedValue;
    }
    if (overflowFlag != nullptr) {
        *overflowFlag = overflow;
    }
    return kResultDone;
}

uint32_t CARM11_Counter::EventField(uint32_t event) const
{
    // Event 5 becomes 0x00500000 for counter 0 and 0x00005000 for counter 1; higher bits of the
    // event are cut off so they cannot spill into the neighbour's field.
    return (event & kEventBits) << (counterIndex == 0 ? kCounter0EventShift : kCounter1EventShift);
}

uint32_t CARM11_Counter::EventFieldMask() const
{
    return EventField(kEventBits);
}

uint32_t CARM11_Counter::InterruptEnableBit() const
{
    return 1u << (kInterruptEnableShift + counterIndex);
}

uint32_t CARM11_Counter::OverflowBit() const
{
    return 1u << (kOverflowShift + counterIndex);
}

CARM11_evt_Counter::CARM11_evt_Counter(TargetAdapter* targetAdapter, int counterIndex,
                                       AnalysisSystemState& systemState)
    : CARM11_Counter(targetAdapter, counterIndex, systemState)
{
    try {
        if (const std::optional<uint32_t> id = FindRegister(kCountRegisterStem, counterIndex)) {
            countRegisterId = *id;
        }
        events.assign(kArm11CounterEvents.begin(), kArm11CounterEvents.end());
    } catch (...) {
        // No event list: the counter counts nothing.
    }
    CARM11_evt_Counter::Reset();
}

void CARM11_evt_Counter::Reset()
{
    state = kStateFree;
    mode = kIdle;
    // For counter 0 this clears bits 27..20 and bit 4, then sets bits 8 and 1. The old
    // counterTarget may stay, as it is compared only while the mode is kWaitingForEvent.
    systemState.pmncImage &= ~(EventFieldMask() | InterruptEnableBit());
    systemState.pmncImage |= OverflowBit() | kCountReset;
    jobNumber = -1;
}

int CARM11_evt_Counter::SelectEvent(const CIfCondition& condition)
{
    if (condition.taken || condition.op != kOperatorWordEqual) {
        return kResultNotServed;
    }
    // The position in the list is the event number: input 12 stands at position 5, so the counter
    // is given event 5.
    const auto match = std::find(events.begin(), events.end(), condition.input);
    if (match == events.end()) {
        return kResultNotServed;
    }
    eventIndex = static_cast<int>(match - events.begin());
    return kResultDone;
}

int CARM11_evt_Counter::Allocate(CARMEntity& entity)
{
    if (entity.condition == nullptr) {
        return kResultFailed;
    }
    CIfCondition& condition = *entity.condition;
    if (condition.taken) {
        return kResultNotServed;
    }
    // The first action that fits ends the call. One entity cannot both initialise and count, since
    // the first needs a condition without comparison and the second an equality.
    for (CEntityAction& action : entity.actions) {
        if (action.taken) {
            continue;
        }
        if (action.kind == kActionKindInitializeCounter && IsFree()) {
            // An initialisation must not depend on a comparison.
            if (condition.op != kOperatorWordNone) {
                mode = kIdle;
                return kResultFailed;
            }
            mode = kWaitingForEvent;
            action.taken = true;
            condition.taken = true;
            condition.resources.push_back(this);
            counterTarget = action.targetId;
            jobNumber = condition.jobNumber;
            state = kStateAllocated;
            return kResultNotServed;
        }
        // Only a counter that still waits for its event takes a counting
        // entity: one counting for a job keeps its event and its job.
        if (action.kind == kActionKindIncrementCounter && mode == kWaitingForEvent &&
            action.targetId == counterTarget && SelectEvent(condition) == kResultDone) {
            mode = kCounting;
            action.taken = true;
            condition.taken = true;
            condition.resources.push_back(this);
            // The counting entity's job replaces the initialiser's, so reads and release must name
            // this one.
            jobNumber = condition.jobNumber;
            state = kStateAllocated;
            // The old event field is cleared before the new one is merged in. The target sees
            // nothing until ProgramLumenTools runs.
            systemState.pmncImage = (systemState.pmncImage & ~EventFieldMask()) |
                                    EventField(static_cast<uint32_t>(eventIndex));
            return kResultNotServed;
        }
    }
    return kResultFailed;
}

bool CARM11_evt_Counter::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    // The order matters: Reset puts the overflow clear and the count reset into the image, the
    // write delivers them once, and the line after removes them. Left in, they would be repeated
    // by the next write of the image, even one made for the other counter.
    Reset();
    WriteIfFound(systemState.pmncId, systemState.pmncImage);
    systemState.pmncImage &= ~(OverflowBit() | kCountReset);
    return true;
}

}  // namespace LumenArm
