/*
 * Builds the concrete trace-macrocell events by handing CETMEvent a Kind made of a register name,
 * an action kind, a target code and extra bits, and by overriding MatchesAction where a rule
 * differs. The ETM or PTM register name is chosen once, during construction, by asking the
 * register file, which must therefore already know its macrocell. Counter and transition events
 * pass action kind 0, so their own MatchesAction decides alone which actions they serve.
 */
#include "etm_event_kinds.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;

namespace {

// Extra bits of the counters' events.
constexpr uint32_t kCounterEventBits = 0x20000;

// The macrocell's six sequencer transition registers, in order: from, to.
struct Transition {
    int32_t from;
    int32_t to;
};
// The position is the transition's index, and the register number is one more: index 2 is the
// transition from state 2 to 3, held in ETM_SEQ_STATE3 or REG_PTM_SEQ_STATE_TRAN_3. Reordering the
// rows would pair states with the wrong registers.
constexpr Transition kTransitions[] = {{1, 2}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {1, 3}};

// An index outside 0 to 5 gives the first row, 1 to 2, so the table is not read past its end.
Transition TransitionOf(int transition)
{
    constexpr int kCount = static_cast<int>(sizeof kTransitions / sizeof kTransitions[0]);
    return transition >= 0 && transition < kCount ? kTransitions[transition] : kTransitions[0];
}

// Runs inside the constructors' initialiser lists, before the base class exists, so it takes the
// register file as an argument. The file is dereferenced and must not be null.
const char* SetName(const CETMRegFile* registerFile, const char* etmName, const char* ptmName)
{
    return registerFile->IsPtm() ? ptmName : etmName;
}

}  // namespace

CETMTriggerEvent::CETMTriggerEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                   const EtmCounterList* etmCounters)
    : CETMEvent(registerFile, target, etmCounters,
                {SetName(registerFile, "ETM_TRIG_EVNT", "REG_PTM_TRIG_EVENT"), kActionKindTriggerTransmitter, 0, 0})
{
}

bool CETMTriggerEvent::MatchesAction(const CEntityAction& action, const CIfCondition&)
{
    return action.kind == kActionKindTriggerTransmitter;
}

CETMStoreSampleEvent::CETMStoreSampleEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                           const EtmCounterList* etmCounters, const char* registerName,
                                           uint32_t targetCode)
    : CETMEvent(registerFile, target, etmCounters, {registerName, kActionKindStoreSample, targetCode, 0})
{
}

// The Kind of these events names StoreSample alone; this wider set of four action kinds is what
// lets one event register also serve the start, end and don't-store actions.
bool CETMStoreSampleEvent::StoresTrace(const CEntityAction& action)
{
    return action.kind == kActionKindStoreSample || action.kind == kActionKindStartTrace ||
           action.kind == kActionKindEndTrace || action.kind == kActionKindDontStore;
}

bool CETMStoreSampleEvent::MatchesAction(const CEntityAction& action, const CIfCondition&)
{
    // Test mode skips only the target code, not the action kind. Outside it, a StartTrace with
    // target code 60 matches the store-PC event and not the store-data event.
    return StoresTrace(action) && (action.testMode || action.targetCode == GetTargetCode());
}

CETMStorePCEvent::CETMStorePCEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                   const EtmCounterList* etmCounters)
    : CETMStoreSampleEvent(registerFile, target, etmCounters,
                           SetName(registerFile, "ETM_TRACE_ENBL_EVT", "REG_PTM_TRACE_EVENT"), kStorePcTargetCode)
{
}

CETMStoreDataEvent::CETMStoreDataEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                       const EtmCounterList* etmCounters)
    : CETMStoreSampleEvent(registerFile, target, etmCounters, "ETM_VIEW_DATA_EVT", kStoreDataTargetCode)
{
}

bool CETMStoreDataEvent::MatchesAction(const CEntityAction& action, const CIfCondition& condition)
{
    // Codes 64 and 66 fail the base comparison with 69 and are accepted here, while GetTargetCode
    // still answers 69.
    return CETMStoreSampleEvent::MatchesAction(action, condition) ||
           (StoresTrace(action) && (action.targetCode == 64 || action.targetCode == 66));
}

// The index counts from 0 and the registers from 1: index 0 of stem ETM_CNT_ENBL names
// ETM_CNT_ENBL1, and its PTM counterpart is REG_PTM_CNTR_ENABLE_1.
CETMCounterEvent::CETMCounterEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                   const EtmCounterList* etmCounters, const char* etmStem, const char* ptmStem,
                                   int index)
    : CETMEvent(registerFile, target, etmCounters,
                {registerFile->NumberedName(SetName(registerFile, etmStem, ptmStem), index + 1), 0, 0,
                 kCounterEventBits}),
      index(index)
{
}

bool CETMCounterEvent::MatchesAction(const CEntityAction& action, const CIfCondition&)
{
    // The id is 0 until SetCounterId is called, so the counter has to pass on the job's id before
    // its events are matched against actions.
    return action.kind == kActionKindIncrementCounter && action.targetId == counterId;
}

CETMCounterEnableEvent::CETMCounterEnableEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                               const EtmCounterList* etmCounters, int index)
    : CETMCounterEvent(registerFile, target, etmCounters, "ETM_CNT_ENBL", "REG_PTM_CNTR_ENABLE", index)
{
}

CETMCounterReloadEvent::CETMCounterReloadEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                               const EtmCounterList* etmCounters, int index)
    : CETMCounterEvent(registerFile, target, etmCounters, "ETM_CNT_RELD", "REG_PTM_CNTR_RELOAD_EVENT", index)
{
}

// The same index feeds the register name and both states, which keeps them in step: transition 5
// uses register number 6 and goes from state 1 to 3.
CETMStateTransitionEvent::CETMStateTransitionEvent(CETMRegFile* registerFile, TargetAdapter* target,
                                                   const EtmCounterList* etmCounters, int transition)
    : CETMEvent(registerFile, target, etmCounters,
                {registerFile->NumberedName(SetName(registerFile, "ETM_SEQ_STATE", "REG_PTM_SEQ_STATE_TRAN"),
                                            transition + 1),
                 0, 0, 0}),
      fromState(TransitionOf(transition).from),
      toState(TransitionOf(transition).to)
{
}

bool CETMStateTransitionEvent::MatchesAction(const CEntityAction& action, const CIfCondition&)
{
    // Despite its name, the action's nextState is compared with the state being left; targetState
    // is the one entered.
    return action.kind == kActionKindGoToState && action.nextState == fromState &&
           action.targetState == toState;
}

}  // namespace LumenArm
