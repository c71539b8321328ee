// The performance-monitor counters of the Cortex-A cores (core kinds 9, 12,
// 13 and 21): one resource per event counter and one for the cycle counter.
// The host serves the monitor's registers by names that depend on the core
// kind; the counters of one analysis system share the control register's
// image, the set of counters enabled and those names (AnalysisSystemState).
//
// A counter serves a job in two entities: the one that initialises a counter
// id (recorded while an event counter stays Free), then the one that counts
// an event, or cycles, into that id. Programming selects the event and
// starts the counter; a halt latches its count, which ReadCounterValue
// answers.
#pragma once

#include <cstdint>

#include "analysis_resource.h"
#include "analysis_system_state.h"

namespace LumenArm {

// The counter number of the cycle counter, which is also its bit in the
// count-enable and overflow-status registers.
constexpr int kCycleCounterIndex = 31;

// The host's names of the monitor's registers, in the order of PmuRole:
// those of most core kinds, of kind 9 and of kind 21.
inline constexpr PmuRegisterNames kDefaultPmuNames = {
    "CP15_PERFORMANCE_MONITOR_CONTROL",
    "CP15_COUNT_ENABLE_SET",
    "CP15_COUNT_ENABLE_CLEAR",
    "CP15_OVERFLOW_FLAG_STATUS",
    "CP15_COUNTER_SELECTION",
    "CP15_CYCLE_COUNT",
    "CP15_EVENT_SELECTION",
    "CP15_PERFORMANCE_MONITOR_COUNT",
    "CP15_USER_ENABLE",
};
inline constexpr PmuRegisterNames kKind9PmuNames = {
    "REG_CTXA9_CP15_C9_PMCR",
    "REG_CTXA9_CP15_C9_PMCNTENSET",
    "REG_CTXA9_CP15_C9_PMCNTENCLR",
    "REG_CTXA9_CP15_C9_PMOVSR",
    "REG_CTXA9_CP15_C9_PMSELR",
    "REG_CTXA9_CP15_C9_PMCCNTR",
    "REG_CTXA9_CP15_C9_PMXEVTYPER",
    "REG_CTXA9_CP15_C9_PMCNT",
    "REG_CTXA9_CP15_C9_PMUSERENR",
};
// Kind 21 names only its control register otherwise.
constexpr PmuRegisterNames WithControl(PmuRegisterNames names, const char* control)
{
    names[kPmuControl] = control;
    return names;
}
inline constexpr PmuRegisterNames kKind21PmuNames = WithControl(kDefaultPmuNames, "REG_PMU_PMCR");

// The name set of the core kind.
const PmuRegisterNames& PmuNamesOf(int coreKind);

// The named register read or written through the adapter: 0, or -1 when
// the name is not found, the access fails or the adapter throws.
int ReadRegisterByName(Qx::Kel::Lumen::TargetAdapter* adapter, const char* name, uint32_t* value);
int WriteRegisterByName(Qx::Kel::Lumen::TargetAdapter* adapter, const char* name, uint32_t value);

class Cortex_Ax_Counter : public CARMAnalysisResource {
public:
    // Event counter counterIndex, or the cycle counter (kCycleCounterIndex),
    // of the system's monitor; then Reset.
    Cortex_Ax_Counter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int counterIndex,
                      AnalysisSystemState& systemState);

    // When the counter serves the job: Reset, its bit written to the
    // count-enable clear register and, when it was the last one enabled,
    // the control register written without its enable bit. False for
    // another job or a failed write.
    bool ReleaseLumenTool(int jobNumber) override;
    // Not allocated: kResultNotServed. An event counter writes the counter
    // selection, its event and a count of 0; the cycle counter the control
    // with its reset bit. Then its bit to the count-enable set register and
    // the control with the enable bit; Counting, kResultNotServed. A failed
    // write answers kResultFailed at once.
    int ProgramLumenTools() override;
    // The initialising entity (an InitializeCounter, or on the cycle counter
    // an InitializeTimer, under no comparison, while Free): its counter id
    // and reset-on-read option recorded, kResultDone; an event counter
    // stays Free, the cycle counter takes the condition, and an
    // InitializeTimer allocates it. The counting entity (an
    // IncrementCounter of the id recorded, while Free): the event selected
    // allocates the counter, else it is Reset; kResultNotServed. No
    // condition: kResultFailed.
    int Allocate(CARMEntity& entity) override;
    // Free, no job, no counter id, no event; the hardware is not touched.
    void Reset() override;
    // While Counting: the count latched (an event counter through the
    // counter selection) and its overflow flag. -1.
    int GetStopCpuJobNumber(int unused) override;
    // While Counting for the job: the latched count and overflow flag,
    // kResultDone; with reset-on-read the hardware count is zeroed too (a
    // failed write: kResultFailed, the value given all the same). The
    // counter index is not used.
    int ReadCounterValue(int jobNumber, int counterIndex, uint64_t* value, bool* overflow) override;

    virtual void MarkAllocated();
    virtual void MarkCounting();

    int GetCounterIndex() const { return counterIndex; }
    bool IsCycleCounter() const { return counterIndex == kCycleCounterIndex; }
    int GetCounterTarget() const { return counterTarget; }
    bool ResetsOnRead() const { return resetOnRead; }
    int GetEventNumber() const { return eventNumber; }

private:
    // The counting condition's input: an equality not yet taken, whose
    // input's bit 16 says cycles (the cycle counter's) or else names the
    // event (an event counter's, its low 28 bits). kResultDone when this
    // counter counts it.
    int SelectEvent(const CIfCondition& condition);
    int Write(PmuRole role, uint32_t value);
    int Read(PmuRole role, uint32_t& value);
    uint32_t CounterBit() const;

    AnalysisSystemState& systemState;
    const int counterIndex;
    uint32_t latchedValue = 0;
    bool overflow = false;
    // The event of an event counter; -1 for none.
    int eventNumber = -1;
    bool resetOnRead = false;
    // The counter id of the initialising action; 0 for none.
    int counterTarget = 0;
};

// The monitor's name set of the core kind copied into the system's state,
// then, when the control register reads, one counter per event counter it
// reports (bits 15..11) and the cycle counter appended to the resources.
void CreateCortexACounters(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int coreKind, ResourceList& resources,
                           AnalysisSystemState& systemState);

}  // namespace LumenArm
