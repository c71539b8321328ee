// The kinds of trace-macrocell event the analysis system offers jobs: each
// names its event register in the ETM and the PTM set and decides which job
// actions it serves; everything else is CETMEvent's.
#pragma once

#include <cstdint>

#include "etm_event.h"

namespace LumenArm {

// The trigger event: a TriggerTransmitter action.
class CETMTriggerEvent : public CETMEvent {
public:
    CETMTriggerEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                     const EtmCounterList* etmCounters);

    bool MatchesAction(const CEntityAction& action, const CIfCondition& condition) override;
};

// What stores trace: a StoreSample, StartTrace, EndTrace or DontStore
// action of the event's target code, or of any in test mode.
class CETMStoreSampleEvent : public CETMEvent {
public:
    bool MatchesAction(const CEntityAction& action, const CIfCondition& condition) override;

protected:
    CETMStoreSampleEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                         const EtmCounterList* etmCounters, const char* registerName, uint32_t targetCode);

    static bool StoresTrace(const CEntityAction& action);
};

// The trace-enable event, of the instructions traced (target code 60).
class CETMStorePCEvent : public CETMStoreSampleEvent {
public:
    CETMStorePCEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                     const EtmCounterList* etmCounters);
};

// The view-data event, of the data traced (target code 69, and the host's
// 64 and 66 too); "ETM_VIEW_DATA_EVT" in both sets, so that it never
// allocates on a PTM, which has none.
class CETMStoreDataEvent : public CETMStoreSampleEvent {
public:
    CETMStoreDataEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                       const EtmCounterList* etmCounters);

    bool MatchesAction(const CEntityAction& action, const CIfCondition& condition) override;
};

// A counter's event of index k (counter k + 1): an IncrementCounter of the
// job's counter id that the counter took.
class CETMCounterEvent : public CETMEvent {
public:
    bool MatchesAction(const CEntityAction& action, const CIfCondition& condition) override;

    // The job's counter id, set when the counter is allocated.
    void SetCounterId(int32_t id) { counterId = id; }
    int32_t GetCounterId() const { return counterId; }
    // The counter's index, from 0.
    int GetIndex() const { return index; }

protected:
    CETMCounterEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                     const EtmCounterList* etmCounters, const char* etmStem, const char* ptmStem, int index);

private:
    const int index;
    int32_t counterId = 0;
};

// The counter's enable event, tried before its reload event.
class CETMCounterEnableEvent : public CETMCounterEvent {
public:
    CETMCounterEnableEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                           const EtmCounterList* etmCounters, int index);
};

// The counter's reload event, which serves the same actions as its enable
// event.
class CETMCounterReloadEvent : public CETMCounterEvent {
public:
    CETMCounterReloadEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                           const EtmCounterList* etmCounters, int index);
};

// Sequencer transition t (0 to 5), from one state to another, counted
// from 1: a GoToState from the first to the second.
class CETMStateTransitionEvent : public CETMEvent {
public:
    CETMStateTransitionEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                             const EtmCounterList* etmCounters, int transition);

    bool MatchesAction(const CEntityAction& action, const CIfCondition& condition) override;

    int GetFromState() const { return fromState; }
    int GetToState() const { return toState; }

private:
    int32_t fromState;
    int32_t toState;
};

}  // namespace LumenArm
