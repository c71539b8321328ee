/*
 * Runs the Cortex-A performance counters for jobs, from discovery to release, reaching each
 * register by name through the adapter. CreateCortexACounters stores the core kind's names in the
 * shared state first, because Read and Write look them up there by role. A counter then goes from
 * Free to Allocated in Allocate, to Counting in ProgramLumenTools, and back to Free in
 * ReleaseLumenTool. While it counts, GetStopCpuJobNumber latches the hardware count and
 * ReadCounterValue answers from that latch. The control image and the set of enabled counters are
 * shared, so that one counter can start or stop without disturbing the others.
 */
#include "cortex_a_counters.h"

#include <memory>

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;

namespace {

// PMCR: E, the enable of every counter; C, the cycle counter's reset; N,
// the number of event counters.
constexpr uint32_t kPmcrEnable = 1u << 0;
constexpr uint32_t kPmcrCycleReset = 1u << 2;
constexpr int kPmcrCountersShift = 11;
constexpr uint32_t kPmcrCountersBits = 0x1F;

// A counting condition's input whose bit 16 is set counts cycles; else its
// low 28 bits are the event.
constexpr uint32_t kCyclesInput = 1u << 16;
constexpr uint32_t kEventBits = 0x0FFFFFFF;

// The access of the named register's id: 0, or -1 when the name is not
// found, the access fails or the adapter throws.
template <typename Access>
int AccessByName(TargetAdapter* adapter, const char* name, Access access)
{
    try {
        uint32_t id = kNoRegisterId;
        // The order matters: the access runs only with an id that the lookup has filled in, and a
        // null adapter is never called.
        if (adapter == nullptr || name == nullptr || adapter->GetRegisterId(name, &id) < 0 || access(id) != 0) {
            return -1;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace

const PmuRegisterNames& PmuNamesOf(int coreKind)
{
    if (coreKind == 9) {
        return kKind9PmuNames;
    }
    if (coreKind == 21) {
        return kKind21PmuNames;
    }
    return kDefaultPmuNames;
}

int ReadRegisterByName(TargetAdapter* adapter, const char* name, uint32_t* value)
{
    return AccessByName(adapter, name, [&](uint32_t id) { return adapter->ReadRegister(id, value); });
}

int WriteRegisterByName(TargetAdapter* adapter, const char* name, uint32_t value)
{
    return AccessByName(adapter, name, [&](uint32_t id) { return adapter->WriteRegister(id, value); });
}

Cortex_Ax_Counter::Cortex_Ax_Counter(TargetAdapter* targetAdapter, int counterIndex,
                                     AnalysisSystemState& systemState)
    : CARMAnalysisResource(targetAdapter), systemState(systemState), counterIndex(counterIndex)
{
    Cortex_Ax_Counter::Reset();
}

// The latched count and overflow flag are left as they were; they cannot be read afterwards,
// because ReadCounterValue refuses a counter that is not Counting.
void Cortex_Ax_Counter::Reset()
{
    resetOnRead = false;
    counterTarget = 0;
    state = kStateFree;
    eventNumber = -1;
    jobNumber = -1;
}

void Cortex_Ax_Counter::MarkAllocated()
{
    state = kStateAllocated;
}

void Cortex_Ax_Counter::MarkCounting()
{
    state = kStateCounting;
}

uint32_t Cortex_Ax_Counter::CounterBit() const
{
    // The shifted 1 is unsigned because the cycle counter's index 31 reaches the top bit.
    return 1u << counterIndex;
}

int Cortex_Ax_Counter::Write(PmuRole role, uint32_t value)
{
    return WriteRegisterByName(targetAdapter, systemState.pmuNames[role], value);
}

int Cortex_Ax_Counter::Read(PmuRole role, uint32_t& value)
{
    return ReadRegisterByName(targetAdapter, systemState.pmuNames[role], &value);
}

int Cortex_Ax_Counter::SelectEvent(const CIfCondition& condition)
{
    if (condition.taken || condition.op != kOperatorWordEqual) {
        return kResultNotServed;
    }
    const auto input = static_cast<uint32_t>(condition.input);
    // An input of 0x10000 is thus for the cycle counter alone, while an input of 0x8 makes an
    // event counter record event 8 and is refused by the cycle counter.
    if ((input & kCyclesInput) != 0) {
        return IsCycleCounter() ? kResultDone : kResultNotServed;
    }
    if (IsCycleCounter()) {
        return kResultNotServed;
    }
    eventNumber = static_cast<int>(input & kEventBits);
    return kResultDone;
}

// For an initialising action of id 5, the first free event counter records 5 and takes the action,
// which the other event counters then skip; the cycle counter records 5 too and takes the
// condition. When the counting entity for id 5 follows, the event counter takes it if it names an
// event, and the cycle counter if it names cycles. The one that does not fit resets itself and so
// forgets the id.
int Cortex_Ax_Counter::Allocate(CARMEntity& entity)
{
    if (entity.condition == nullptr) {
        return kResultFailed;
    }
    CIfCondition& condition = *entity.condition;
    const bool cycles = IsCycleCounter();
    // The cycle counter also looks at what the event counters took: it
    // completes an initialising entity whose action an event counter
    // recorded, which leaves the condition to it.
    if (condition.taken && !cycles) {
        return kResultNotServed;
    }
    for (CEntityAction& action : entity.actions) {
        if (action.taken && !cycles) {
            continue;
        }
        const bool initialises = action.kind == kActionKindInitializeCounter ||
                                 (cycles && action.kind == kActionKindInitializeTimer);
        if (initialises) {
            // This comes before the test for Free, so an entity that an event counter has recorded
            // is completed even while the cycle counter is in use.
            if (cycles && action.taken) {
                condition.taken = true;
            }
            if (condition.op != kOperatorWordNone || !IsFree()) {
                continue;
            }
            action.taken = true;
            if (cycles) {
                condition.taken = true;
                // A timer needs no counting entity: the cycle counter is allocated here, and being
                // no longer Free it ignores later increment actions.
                if (action.kind == kActionKindInitializeTimer) {
                    condition.resources.push_back(this);
                    jobNumber = condition.jobNumber;
                    MarkAllocated();
                }
            }
            resetOnRead = action.option != 0;
            counterTarget = action.targetId;
            return kResultDone;
        }
        if (action.kind == kActionKindIncrementCounter && action.targetId == counterTarget && IsFree()) {
            if (SelectEvent(condition) == kResultDone) {
                action.taken = true;
                condition.taken = true;
                condition.resources.push_back(this);
                jobNumber = condition.jobNumber;
                MarkAllocated();
            } else {
                Reset();
            }
            // The answer is the same whether or not the counter was allocated; the taken flags of
            // the action and the condition tell which.
            return kResultNotServed;
        }
    }
    return kResultNotServed;
}

int Cortex_Ax_Counter::ProgramLumenTools()
{
    if (!IsAllocated()) {
        return kResultNotServed;
    }
    if (IsCycleCounter()) {
        // The image never keeps the reset bit: only this write resets.
        if (Write(kPmuControl, systemState.pmcrImage | kPmcrCycleReset) != 0) {
            return kResultFailed;
        }
    } else if (Write(kPmuCounterSelection, static_cast<uint32_t>(counterIndex)) != 0 ||
               Write(kPmuEventSelection, static_cast<uint32_t>(eventNumber)) != 0 ||
               Write(kPmuEventCount, 0) != 0) {
        return kResultFailed;
    }
    systemState.enabledCounters |= CounterBit();
    if (Write(kPmuCountEnableSet, CounterBit()) != 0) {
        return kResultFailed;
    }
    // The enable bit is common to all counters and stays in the image, so a later cycle reset,
    // which writes the image plus the reset bit, does not stop counters already running. From an
    // image of 1 the cycle counter writes 5, then 1.
    systemState.pmcrImage |= kPmcrEnable;
    if (Write(kPmuControl, systemState.pmcrImage) != 0) {
        return kResultFailed;
    }
    latchedValue = 0;
    MarkCounting();
    return kResultNotServed;
}

// A counter never stops the CPU, so every path answers -1; the call serves to latch the count. A
// failed count read leaves the counter Counting, and its overflow flag is then not refreshed.
int Cortex_Ax_Counter::GetStopCpuJobNumber(int)
{
    if (!IsCounting()) {
        return -1;
    }
    if (IsCycleCounter()) {
        if (Read(kPmuCycleCount, latchedValue) != 0) {
            return -1;
        }
    } else if (Write(kPmuCounterSelection, static_cast<uint32_t>(counterIndex)) != 0 ||
               Read(kPmuEventCount, latchedValue) != 0) {
        return -1;
    }
    overflow = false;
    uint32_t flags = 0;
    if (Read(kPmuOverflowStatus, flags) == 0) {
        overflow = (flags & CounterBit()) != 0;
    }
    return -1;
}

int Cortex_Ax_Counter::ReadCounterValue(int job, int, uint64_t* value, bool* overflowFlag)
{
    if (!IsCounting() || job != jobNumber) {
        return kResultFailed;
    }
    if (value != nullptr) {
        *value = latchedValue;
    }
    if (overflowFlag != nullptr) {
        *overflowFlag = overflow;
    }
    // Only the hardware count is zeroed, not the latch: a second read before the next halt gives
    // the same value again.
    if (!resetOnRead) {
        return kResultDone;
    }
    const bool zeroed = IsCycleCounter()
                            ? Write(kPmuControl, systemState.pmcrImage | kPmcrCycleReset) == 0
                            : Write(kPmuCounterSelection, static_cast<uint32_t>(counterIndex)) == 0 &&
                                  Write(kPmuEventCount, 0) == 0;
    return zeroed ? kResultDone : kResultFailed;
}

bool Cortex_Ax_Counter::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    // Reset forgets the job before the hardware is written, so after a failed write a second
    // release for the same job answers false without trying again.
    Reset();
    systemState.enabledCounters &= ~CounterBit();
    if (Write(kPmuCountEnableClear, CounterBit()) != 0) {
        return false;
    }
    // With counters 0 and 31 enabled the set is 0x80000001; releasing the cycle counter leaves 1,
    // so the common enable stays on until counter 0 is released too.
    if (systemState.enabledCounters != 0) {
        return true;
    }
    systemState.pmcrImage &= ~kPmcrEnable;
    return Write(kPmuControl, systemState.pmcrImage) == 0;
}

void CreateCortexACounters(TargetAdapter* targetAdapter, int coreKind, ResourceList& resources,
                           AnalysisSystemState& systemState)
{
    systemState.pmuNames = PmuNamesOf(coreKind);
    uint32_t control = 0;
    if (ReadRegisterByName(targetAdapter, systemState.pmuNames[kPmuControl], &control) != 0) {
        return;
    }
    // A control value of 0x3000 gives 6, hence event counters 0 to 5 and the cycle counter. The
    // field's highest value, 31, gives indices up to 30, so none collides with the cycle counter's
    // index.
    const int eventCounters = static_cast<int>((control >> kPmcrCountersShift) & kPmcrCountersBits);
    for (int index = 0; index < eventCounters; ++index) {
        resources.push_back(std::make_unique<Cortex_Ax_Counter>(targetAdapter, index, systemState));
    }
    // The cycle counter goes last because its Allocate relies on the event counters having seen
    // the entity before it.
    resources.push_back(std::make_unique<Cortex_Ax_Counter>(targetAdapter, kCycleCounterIndex, systemState));
}

}  // namespace LumenArm
