// One bus-event counter of the Glacis unit (glacis_component.h): a control
// register "GLAC_BMCNTR<p>_CSR" and a value register "GLAC_BMCNTR<p>", pair
// p being the unit number's lowest bit. A job sets it up with an
// InitializeCounter (one 32-bit counter, or a pair of 16-bit halves), tells
// it which bus event to count (a counting entity's condition, found in the
// event lists of the unit's version) and may have it raise an action after
// N events (a counter-value condition, input 201): the counter then starts
// at 0xFFFFFFFF - N and overflows. Counting starts and stops on a Glacis
// select input (202 to 205) or on a Glacis breakpoint's hit. A halt latches
// the value, which the analysis system reads with ReadUnitCounter.
#pragma once

#include <cstdint>
#include <vector>

#include "glacis_component.h"

namespace LumenArm {

class GlacisCounter : public GlacisComponent {
public:
    // The event lists from the version's tables, the unit reset, then the
    // ids of the pair's two registers (a name not known is logged).
    GlacisCounter(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int unitNumber, const char* unitName,
                  const GlacisVersion& version);

    // Not the counter's job: false. Else ResetUnit and the control register
    // released.
    bool ReleaseLumenTool(int jobNumber) override;
    // Not Allocated: kResultDone without an access. Else Program.
    int ProgramLumenTools() override;
    // Programmed, or no condition: kResultNotServed. A condition of the
    // counter's (MatchCondition) with its actions (MatchActions):
    // kResultDone.
    int Allocate(CARMEntity& entity) override;
    // While not Free: the value latched and the overflow bit read; a counter
    // that halts the CPU on overflow is re-armed and latches the count it
    // reached. Always -1.
    int GetStopCpuJobNumber(int unused) override;
    void PreRun() override;
    // An untaken InitializeCounter of width 32 or 16 sets up a free counter
    // (kResultNotServed when the counter is not free); the entity's start
    // and stop of the counter's id follow a breakpoint's hit. kResultDone.
    int AllocateUnconditional(CARMEntity& entity) override;
    void ResetUnit() override;
    int ReadUnitCounter(int jobNumber, int index, int32_t* value, bool* overflow) override;

    // kResultDone when the condition (or, for another operator, one of its
    // children) is the counter's: a counter value, a select input or an
    // event of its lists.
    virtual int MatchCondition(CIfCondition& condition);
    // Takes the entity's counter actions; with none, the conditions the
    // counter took are freed and the counter reset.
    virtual void MatchActions(CARMEntity& entity);

    int GetConfiguration() const { return configuration; }
    int GetEventASelect() const { return eventASelect; }
    int GetEventBSelect() const { return eventBSelect; }
    uint32_t GetInitialValue() const { return initialValue; }
    int GetStartSelect() const { return startSelect; }
    int GetStopSelect() const { return stopSelect; }

private:
    // A counting condition's event in the single list (configuration 1) or
    // the pair lists (configuration 2); kResultNotServed when not found.
    int MatchEvent(CIfCondition& condition);
    uint32_t ComposeControl(uint32_t read) const;
    // The register claimed, the control composed and written, the initial
    // value written and the unit enabled: kResultDone, kResultFailed on any
    // failure.
    int Program();

    uint32_t controlId = kNoRegisterId;
    uint32_t valueId = kNoRegisterId;
    uint32_t latchedValue = 0;
    // 0 not set up, 1 one 32-bit counter, 2 a pair of 16-bit halves.
    int configuration = 0;
    std::vector<int> singleEvents;
    std::vector<int> firstEvents;
    std::vector<int> secondEvents;
    int eventASelect = -1;
    int eventBSelect = -1;
    uint32_t initialValue = 0;
    int startSelect = 0;
    int stopSelect = 0;
    // The input code of the last select condition taken.
    uint32_t pendingSelect = 0;
    int overflowAction = 0;
    // The InitializeCounter's targetId.
    int counterTargetId = -1;
    bool valueCondition = false;
    bool selectMode = false;
    bool invertA = false;
    bool invertB = false;
    bool overflowBit = false;
};

}  // namespace LumenArm
