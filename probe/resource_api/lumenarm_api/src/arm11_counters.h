// The two event counters of the ARM11 kind of core (core kind 3): one
// performance monitor control register, "RCP15_PMNC", which the counters
// write whole from the analysis system's image (AnalysisSystemState), and
// one count register each, "RCP15_PMN0" and "RCP15_PMN1", beside the
// analysis-enable register "ANAENBL".
//
// A counter serves a job in two entities: the one that initialises a counter
// id (the counter taken, waiting for its event), then the one that counts an
// event into that id, which gives the counter its event and its job. A halt
// latches the count and the overflow flag, which ReadCounterValue answers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis_resource.h"
#include "analysis_system_state.h"

namespace LumenArm {

// The host's input codes the counters count, the position being the
// monitor's event number; 151 is no event.
inline constexpr std::array<int, 35> kArm11CounterEvents = {
    34,  33,  23,  101, 102, 12,  103, 95,  104,  // 0-8
    105, 26,  106, 107, 108, 97,  109, 110,       // 9-16
    151, 151, 151, 151, 151, 151, 151, 151,       // 17-24
    151, 151, 151, 151, 151, 151, 151,            // 25-31
    111, 112, 113,                                // 32-34
};

class CARM11_Counter : public CARMAnalysisResource {
public:
    // Counter counterIndex (0 or 1): the system's ids of "RCP15_PMNC" and
    // "ANAENBL" looked up again, each kept when found (an exception of the
    // adapter ends the lookups); Free, no job.
    CARM11_Counter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int counterIndex,
                   AnalysisSystemState& systemState);

    // True, and nothing else.
    bool ReleaseLumenTool(int jobNumber) override;
    // While not Free: the system's image to the control register, 0 to the
    // count register and 7 to "ANAENBL", the results not looked at.
    // kResultNotServed, the state kept.
    int ProgramLumenTools() override;
    // kResultNotServed.
    int Allocate(CARMEntity& entity) override;
    // Free, no job.
    void Reset() override;
    // While not Free: the count and the overflow flag latched (a failed
    // read keeps what was latched before). -1.
    int GetStopCpuJobNumber(int unused) override;
    // While allocated to the job: the latched count and overflow flag,
    // kResultDone; else kResultFailed. The counter index is not used.
    int ReadCounterValue(int jobNumber, int counterIndex, uint64_t* value, bool* overflow) override;

    int GetCounterIndex() const { return counterIndex; }
    int GetCounterTarget() const { return counterTarget; }

protected:
    // Writes the register when its id was found.
    void WriteIfFound(uint32_t id, uint32_t value);
    // The counter's bit fields in the control register.
    uint32_t EventField(uint32_t event) const;
    uint32_t EventFieldMask() const;
    uint32_t InterruptEnableBit() const;
    uint32_t OverflowBit() const;

    AnalysisSystemState& systemState;
    // The counter id of the initialising action.
    int counterTarget = 0;
    const int counterIndex;
    uint32_t countRegisterId = kNoRegisterId;
    uint64_t latchedValue = 0;
    bool overflow = false;
};

class CARM11_evt_Counter : public CARM11_Counter {
public:
    // The above, the count register "RCP15_PMN<n>" looked up and the event
    // list filled (left empty when the adapter throws); then Reset.
    CARM11_evt_Counter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int counterIndex,
                       AnalysisSystemState& systemState);

    // When the counter serves the job: Reset, the image written (holding the
    // other counter's settings too), then this counter's overflow bit and
    // the count reset cleared from the image; true. False for another job.
    bool ReleaseLumenTool(int jobNumber) override;
    // No condition: kResultFailed; a taken one: kResultNotServed. The
    // initialising entity (an InitializeCounter while Free, under no
    // comparison) takes the counter, waiting for its event; under a
    // comparison it fails. The counting entity (an IncrementCounter of the
    // waiting counter's id, its input in the event list) gives the counter
    // its event in the image and its job. Both answer kResultNotServed; an
    // entity without either fails.
    int Allocate(CARMEntity& entity) override;
    // Free, idle, no job; in the image the counter's event field and
    // interrupt enable cleared, its overflow flag and the count reset set.
    // The hardware is not touched.
    void Reset() override;

    int GetEventIndex() const { return eventIndex; }

private:
    // kResultDone with the event of the condition's input (the first match
    // in the list) for an equality not yet taken; else kResultNotServed.
    int SelectEvent(const CIfCondition& condition);

    enum Mode : uint32_t {
        kIdle = 0,
        // An initialising entity took the counter; it waits for its event.
        kWaitingForEvent = 1,
        // The counting entity gave it its event.
        kCounting = 2,
    };
    uint32_t mode = kIdle;
    int eventIndex = -1;
    std::vector<int> events;
};

}  // namespace LumenArm
