// The Cortex-M (ARMv7-M) Data Watchpoint and Trace unit's counters and
// event trace. M3DWT_Counter is one of its six counters ("DWT_CYCCNT" and
// the five profiling counters), counting for a job and latching its value
// at the halt; M3DWT_Evt_Trace turns StartTrace actions aimed at the DWT's
// event targets into the packet enables of "DWT_CTRL". Both own bits of the
// one "DWT_CTRL" of their analysis system (AnalysisSystemState), so that a
// job with a counter and event trace keeps both, and two CPUs' systems never
// write each other's.
//
// Before either writes the DWT it sets the trace enable TRCENA (bit 24) of
// the debug exception and monitor control register, which the host names
// "REG_VECTOR_CATCH" and which also lies in memory at 0xE000EDFC.
#pragma once

#include <array>
#include <cstdint>

#include "analysis_resource.h"
#include "analysis_system_state.h"
#include "cortex_m_trace.h"

namespace LumenArm {

// The trace enable, TRCENA, of the debug exception and monitor control
// register.
constexpr uint32_t kTraceEnable = 1u << 24;

// Reads "REG_VECTOR_CATCH" by its id, writes it back with TRCENA set and
// writes the same word to its memory address (0xE000EDFC, page 0, 4 bytes).
// A failed access logs the failure text as an error record and answers
// false.
bool EnableDwtTrace(Qx::Kel::Lumen::TargetAdapter& adapter, uint32_t vectorCatchId, const char* failureText);

// The DWT's counters: 0 the cycle counter, 1 to 5 the CPI, exception
// overhead, sleep, load-store and folded-instruction counters.
constexpr int kDwtCounterCount = 6;

class M3DWT_Counter final : public CARMAnalysisResource {
public:
    // Counter index 0 to 5 of the system whose "DWT_CTRL" bits it shares.
    M3DWT_Counter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int index, AnalysisSystemState& system);

    // The job's counter: Reset, its bits cleared from the system's image
    // without writing "DWT_CTRL", 0 written to its counter register.
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated counter: trace enabled, its enable bits set in the image,
    // the image written to "DWT_CTRL" and 0 to the counter register;
    // kResultFailed at the first failed access. kResultDone otherwise too.
    int ProgramLumenTools() override;
    // The counting entity: its root condition matched (MatchCondition) and
    // its IncrementCounter taken (AllocateUnconditional).
    int Allocate(CARMEntity& entity) override;
    // Free, no counter target, latched value 0.
    void Reset() override;
    // After a halt, when armed and not free: the counter register latched
    // (armed cleared on success). Always -1.
    int GetStopCpuJobNumber(int unused) override;
    // The latched value of the job's counter, never an overflow.
    int ReadCounterValue(int jobNumber, int counterId, uint64_t* value, bool* overflow) override;
    // Armed again.
    void PreRun() override;
    // InitializeCounter binds its counter id and leaves the counter free;
    // InitializeTimer allocates the cycle counter; IncrementCounter of the
    // bound id is taken when the root condition is this counter's. 2 when
    // no action decided or the counter is programmed.
    int AllocateUnconditional(CARMEntity& entity) override;
    // A counting condition ("==" of the bound counter id) of this counter's
    // input (inputCode % 1000 == index + 110) is taken; of another input the
    // counter gives up its binding. Then the children in order.
    virtual int MatchCondition(CIfCondition& condition);

    int GetCounterIndex() const { return index; }
    int GetCounterTargetId() const { return counterTargetId; }
    bool IsArmed() const { return armed; }

private:
    // This counter's bits in "DWT_CTRL".
    uint32_t EnableBits() const;

    AnalysisSystemState& system;
    const int index;
    uint32_t controlId = kNoRegisterId;
    uint32_t counterRegisterId = kNoRegisterId;
    uint32_t vectorCatchId = kNoRegisterId;
    // The counter id of the InitializeCounter or InitializeTimer bound.
    int counterTargetId = -1;
    uint32_t latchedValue = 0;
    bool armed = true;
};

class M3DWT_Evt_Trace final : public CCortexMTraceResource {
public:
    M3DWT_Evt_Trace(Qx::Kel::Lumen::TargetAdapter* targetAdapter, AnalysisSystemState& system);

    // The bits recorded for the job cleared, and "DWT_CTRL" written when any
    // was.
    bool ReleaseLumenTool(int jobNumber) override;
    // An allocated event trace: trace enabled, the system's image written to
    // "DWT_CTRL" and 0 to "DWT_CYCCNT".
    int ProgramLumenTools() override;
    // Free, and the bits of the job served cleared from the image without a
    // write: an allocation undone (test mode, a job that did not fit) leaves
    // nothing for a later programming.
    void Reset() override;
    // Every StartTrace of a DWT event target is served: its bits set, its job
    // recorded for them, the action taken. Any other action answers 2 (the
    // served ones stay so); all served: Allocated, 0.
    int MatchActions(std::list<CEntityAction>& actions) override;

private:
    // Clears the bits recorded for the job from the image; whether any was.
    bool ClearJobBits(int job);

    AnalysisSystemState& system;
    uint32_t controlId = kNoRegisterId;
    uint32_t vectorCatchId = kNoRegisterId;
    uint32_t cycleCounterId = kNoRegisterId;
    // The job of each "DWT_CTRL" bit 0 to 22; -1 for none.
    std::array<int, 23> bitJobs;
};

}  // namespace LumenArm
