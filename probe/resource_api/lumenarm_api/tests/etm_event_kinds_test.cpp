// The kinds of trace-macrocell event and the macrocell's counters: which
// actions each kind serves, the sequencer's transitions, the PTM set's
// missing view-data event, a counter's allocation, programming, release and
// value, and its two events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "etm_counter.h"
#include "etm_event_kinds.h"
#include "etm_test_support.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::EtmMacrocellTest;
using LumenArmTesting::Operator;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

// Every entity and condition built here carries this job number. A release for kJob + 1 must leave
// a resource as it was, and one for kJob must free it.
constexpr int kJob = 4;
// Only the address matters: it stands as the owner of registers that some other resource has
// claimed. The value is never read.
int otherResource = 0;

std::unique_ptr<CIfCondition> ProgramAddress(uint64_t value)
{
    // Comparison is given no input parameter, so it is set on the next line. The result is an
    // exact match on one address, which needs one comparator.
    auto condition = Comparison(kOperatorWordEqual, eInputProgramAddressBus, value, kJob);
    condition->inputParam = eInputParamAddress;
    return condition;
}

// The defaults suit kinds that look at neither field. Store and trace kinds pass a target code,
// counter kinds pass a counter id as targetId.
CEntityAction Action(uint32_t kind, uint32_t targetCode = 0, int32_t targetId = -1)
{
    CEntityAction action;
    action.kind = kind;
    action.targetCode = targetCode;
    action.targetId = targetId;
    return action;
}

CEntityAction GoTo(int32_t nextState, int32_t targetState, uint32_t kind = kActionKindGoToState)
{
    CEntityAction action = Action(kind);
    // The events pair nextState with the state being left and targetState with the state entered,
    // both counted from 1. GoTo(2, 3) is served by transition 2, which runs from 2 to 3, while
    // GoTo(1, 3) and GoTo(2, 1) each miss on one end.
    action.nextState = nextState;
    action.targetState = targetState;
    return action;
}

// An entity of a state (counted from 0) whose condition is the program
// address, with the action.
std::unique_ptr<CARMEntity> InState(int stateNumber, const CEntityAction& action)
{
    // An AND with a single child leaves the second operand of the event free, and the state number
    // fills it. The event then means "at this address while in this state".
    auto conjunction = Operator(kOperatorWordAnd, {}, kJob);
    conjunction->AddChild(ProgramAddress(0x1000));
    auto entity = Entity(std::move(conjunction), {}, kJob);
    entity->stateNumber = stateNumber;
    entity->actions.push_back(action);
    return entity;
}

using EtmEventKindsTest = LumenArmTesting::EtmResourceTest;

TEST_F(EtmEventKindsTest, EachKindServesItsActions)
{
    // The index given to a counter or transition event counts from 0 and its register name from 1,
    // so index 1 gives ETM_CNT_ENBL2 and transition 2 gives ETM_SEQ_STATE3.
    CETMTriggerEvent trigger(file.get(), cpu, &counters);
    CETMStorePCEvent storePc(file.get(), cpu, &counters);
    CETMStoreDataEvent storeData(file.get(), cpu, &counters);
    CETMCounterEnableEvent enable(file.get(), cpu, &counters, 1);
    CETMCounterReloadEvent reload(file.get(), cpu, &counters, 1);
    CETMStateTransitionEvent transition(file.get(), cpu, &counters, 2);
    // No counter is allocated in this test to hand its id to the two events, so the id is set
    // directly. The increment cases with targetId 3 match it and the case with 4 does not.
    enable.SetCounterId(3);
    reload.SetCounterId(3);
    // Target code 61 is refused by the store-PC event in the plain case below. With test mode set
    // the same kind and code are served, so the flag overrides the target code.
    CEntityAction inTestMode = Action(kActionKindStoreSample, 61);
    inTestMode.testMode = true;
    // One default condition serves every case, so a differing answer can come only from the event
    // and the action.
    const CIfCondition condition;
    // The store-PC event answers to target code 60, the store-data event to 64, 66 and 69, and
    // neither serves a foreign kind under a fitting code. An increment fits both counter events,
    // which is why the order they are offered it in matters. The reload action is served by
    // neither.
    const struct {
        CETMEvent& event;
        CEntityAction action;
        bool serves;
    } cases[] = {
        {trigger, Action(kActionKindTriggerTransmitter), true},
        {trigger, Action(kActionKindStoreSample, 60), false},
        {storePc, Action(kActionKindStoreSample, 60), true},
        {storePc, Action(kActionKindStartTrace, 60), true},
        {storePc, Action(kActionKindEndTrace, 60), true},
        {storePc, Action(kActionKindDontStore, 60), true},
        {storePc, Action(kActionKindStoreSample, 61), false},
        {storePc, inTestMode, true},
        {storePc, Action(kActionKindStoreSample, 64), false},
        {storePc, Action(kActionKindHaltCPU, 60), false},
        {storeData, Action(kActionKindStoreSample, 69), true},
        {storeData, Action(kActionKindStartTrace, 64), true},
        {storeData, Action(kActionKindDontStore, 66), true},
        {storeData, Action(kActionKindStoreSample, 60), false},
        {storeData, Action(kActionKindTriggerTransmitter, 69), false},
        {enable, Action(kActionKindIncrementCounter, 0, 3), true},
        {enable, Action(kActionKindIncrementCounter, 0, 4), false},
        {enable, Action(kActionKindBase + eActionReloadCounter, 0, 3), false},
        {reload, Action(kActionKindIncrementCounter, 0, 3), true},
        {reload, Action(kActionKindBase + eActionReloadCounter, 0, 3), false},
        {transition, GoTo(2, 3), true},
        {transition, GoTo(1, 3), false},
        {transition, GoTo(2, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.GetRegisterName() + " " + std::to_string(c.action.kind) + " " +
                     std::to_string(c.action.targetCode));
        // MatchesAction is asked directly, without an allocation, so no register is claimed and
        // the same event can be asked again by later cases.
        EXPECT_EQ(c.event.MatchesAction(c.action, condition), c.serves);
    }
    EXPECT_EQ(trigger.GetRegisterName(), "ETM_TRIG_EVNT");
    EXPECT_EQ(storePc.GetRegisterName(), "ETM_TRACE_ENBL_EVT");
    EXPECT_EQ(storeData.GetRegisterName(), "ETM_VIEW_DATA_EVT");
    EXPECT_EQ(enable.GetRegisterName(), "ETM_CNT_ENBL2");
    EXPECT_EQ(reload.GetRegisterName(), "ETM_CNT_RELD2");
    EXPECT_EQ(transition.GetRegisterName(), "ETM_SEQ_STATE3");
}

TEST_F(EtmEventKindsTest, TheSixTransitionsAreTheSequencersRegistersInOrder)
{
    // The last two cases lie outside 0 to 5. Both 6 and -1 give the states of transition 0, from 1
    // to 2, so a bad index yields a valid pair and no error.
    const struct {
        int transition;
        int from;
        int to;
    } cases[] = {{0, 1, 2}, {1, 2, 1}, {2, 2, 3}, {3, 3, 1}, {4, 3, 2}, {5, 1, 3}, {6, 1, 2}, {-1, 1, 2}};
    for (const auto& c : cases) {
        const CETMStateTransitionEvent event(file.get(), cpu, &counters, c.transition);
        EXPECT_EQ(event.GetFromState(), c.from) << c.transition;
        EXPECT_EQ(event.GetToState(), c.to) << c.transition;
    }
}

TEST_F(EtmEventKindsTest, AGoToStateIsServedByItsTransitionAndOneToTheFirstStateByNone)
{
    std::vector<std::unique_ptr<CETMStateTransitionEvent>> transitions;
    for (int t = 0; t < 6; ++t) {
        transitions.push_back(std::make_unique<CETMStateTransitionEvent>(file.get(), cpu, &counters, t));
    }
    // A go-to-first action carries no states here, both being -1, so there is no pair that a
    // transition could match.
    auto toFirst = InState(1, GoTo(-1, -1, kActionKindGoToFirstState));
    for (const auto& transition : transitions) {
        EXPECT_EQ(transition->Allocate(*toFirst), kResultFailed) << transition->GetRegisterName();
    }

    // In the second state (1 from 0), to the third: transition 2 of 2 -> 3.
    auto toThird = InState(1, GoTo(2, 3));
    // The results are ignored on purpose: the entity is offered to each transition in turn and one
    // of them has to take it. Which one did is read from the action's resource below.
    for (const auto& transition : transitions) {
        transition->Allocate(*toThird);
    }
    EXPECT_TRUE(toThird->condition->taken);
    // This has to stop the test on failure, because the next line takes the front of that
    // transition's entries, which would be empty if it had not been allocated.
    ASSERT_EQ(toThird->actions.front().resource, transitions[2].get());
    // Comparator 1 is resource 0 in the low bits, the second state is 0x51 in bits 13..7, and
    // 0x8000 puts function 2, A AND B, in bits 16..14. Together they make 0xA880.
    EXPECT_EQ(transitions[2]->Entries().front()->value, 0x8000u | 0x51u << 7) << "comparator 1 AND state 1";
}

TEST_F(EtmEventKindsTest, ACountersIncrementIsTakenByItsEnableEventFirst)
{
    CETMCounter counter(file.get(), cpu, 0);
    CETMCounterEnableEvent enable(file.get(), cpu, &counters, 0);
    CETMCounterReloadEvent reload(file.get(), cpu, &counters, 0);
    // The links let the counter pass its id on: after its allocation with targetId 3 both events
    // report counter 3. Without that they could not recognise an increment of that counter.
    counter.SetEnableEvent(&enable);
    counter.SetReloadEvent(&reload);
    counters = {&counter};

    // An InitializeCounter must come with a condition that compares nothing, hence the operator
    // word none with input 0 and value 0.
    auto initialize = Entity(Comparison(kOperatorWordNone, 0, 0, kJob), {kActionKindInitializeCounter}, kJob);
    initialize->actions.front().targetId = 3;
    ASSERT_EQ(counter.Allocate(*initialize), kResultDone);
    EXPECT_EQ(counter.GetCounterId(), 3);
    EXPECT_EQ(enable.GetCounterId(), 3);
    EXPECT_EQ(reload.GetCounterId(), 3);
    EXPECT_TRUE(initialize->condition->taken);
    EXPECT_EQ(initialize->actions.front().resource, &counter);

    auto increment = Entity(ProgramAddress(0x2000), {kActionKindIncrementCounter}, kJob);
    // With no state the second operand stays empty, so the word expected below holds just the
    // comparator and bit 17.
    increment->stateNumber = -1;
    increment->actions.front().targetId = 3;
    // The casts give the braced list one element type, which a list of two different pointer types
    // would not have. The order is the point of the test: both events would serve the increment,
    // and the first one offered takes it.
    for (CETMEvent* event : {static_cast<CETMEvent*>(&enable), static_cast<CETMEvent*>(&reload)}) {
        // Once the enable event has marked the condition taken the reload event is no longer
        // offered it, so it stays free.
        if (!increment->condition->taken) {
            event->Allocate(*increment);
        }
    }
    EXPECT_EQ(increment->actions.front().resource, &enable);
    EXPECT_TRUE(reload.IsFree());
    EXPECT_EQ(enable.Entries().front()->name, "ETM_CNT_ENBL1");
    // Comparator 1 encodes as 0 and a lone operand A as function 0, so nothing is left in the word
    // but 1 << 17, which is 0x20000.
    EXPECT_EQ(enable.Entries().front()->value, 0x20000u) << "comparator 1 with the counter events' bit 17";
}

TEST_F(EtmEventKindsTest, ACounterServesOnlyAnInitializeCounterThatNoInputDrives)
{
    CETMCounter counter(file.get(), cpu, 1);
    EXPECT_EQ(counter.GetUnitNumber(), 2);
    EXPECT_EQ(counter.GetReloadValueName(), "ETM_INIT_CNT2");
    EXPECT_EQ(counter.GetValueName(), "ETM_CNT_VAL2");
    // One counter runs through all the cases, so the order counts: each refusal must leave it
    // free, or the plain case at the end could not succeed. The refused cases differ from the
    // plain one in a single field each.
    const struct {
        const char* what;
        uint32_t kind;
        uint32_t eventCode;
        uint8_t option;
        bool taken;
        int result;
    } cases[] = {
        {"an InitializeCounter driven by an input", kActionKindInitializeCounter, 7, 0, false, kResultFailed},
        {"an option set", kActionKindInitializeCounter, 0, 1, false, kResultFailed},
        {"another action", kActionKindIncrementCounter, 0, 0, false, kResultFailed},
        {"a condition taken", kActionKindInitializeCounter, 0, 0, true, kResultFailed},
        {"a plain InitializeCounter", kActionKindInitializeCounter, 0, 0, false, kResultDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entity = Entity(Comparison(kOperatorWordNone, 0, 0, kJob), {c.kind}, kJob);
        entity->actions.front().eventCode = c.eventCode;
        entity->actions.front().option = c.option;
        entity->condition->taken = c.taken;
        EXPECT_EQ(counter.Allocate(*entity), c.result);
    }
    // A fresh entity is used, so the refusal comes from the counter being allocated by the last
    // case and not from a taken condition.
    auto another = Entity(Comparison(kOperatorWordNone, 0, 0, kJob), {kActionKindInitializeCounter}, kJob);
    EXPECT_EQ(counter.Allocate(*another), kResultFailed) << "not free";
    CETMCounter taken(file.get(), cpu, 0);
    // This counter is itself free, but allocation has to claim its reload value register, and that
    // claim fails while another owner holds it.
    ASSERT_TRUE(file->ClaimNamed("ETM_INIT_CNT1", &otherResource));
    EXPECT_EQ(taken.Allocate(*another), kResultFailed) << "its reload value register another's";
    EXPECT_EQ(counter.Allocate(*Entity(nullptr, {kActionKindInitializeCounter}, kJob)), kResultFailed);
}

TEST_F(EtmEventKindsTest, ACounterWritesItsReloadValueAndClearsItOnRelease)
{
    CETMCounter counter(file.get(), cpu, 1);
    Mark();
    // A free counter answers that it was not served, unlike a free event, which reports done.
    // Callers must not take this result for a failed write.
    EXPECT_EQ(counter.ProgramLumenTools(), kResultNotServed) << "free: nothing of its own to release";
    EXPECT_THAT(Writes(), IsEmpty());

    auto entity = Entity(Comparison(kOperatorWordNone, 0, 0, kJob), {kActionKindInitializeCounter}, kJob);
    ASSERT_EQ(counter.Allocate(*entity), kResultDone);
    counter.SetReloadValue(0x1234);
    Mark();
    EXPECT_EQ(counter.ProgramLumenTools(), kResultDone);
    EXPECT_EQ(counter.GetState(), kStateProgrammed);
    // The reload value goes out between two writes of the control register: 0x400 sets bit 10
    // first, and 0x0 clears it afterwards.
    EXPECT_THAT(Writes(), ElementsAre("ETM_CONTROL 0x400", "ETM_INIT_CNT2 0x1234", "ETM_CONTROL 0x0"));
    // A release for another job still returns true, so the result says that nothing went wrong,
    // not that the counter was freed. The state has to be asked for that.
    EXPECT_TRUE(counter.ReleaseLumenTool(kJob + 1));
    EXPECT_EQ(counter.GetState(), kStateProgrammed);
    Mark();
    EXPECT_TRUE(counter.ReleaseLumenTool(kJob));
    // The release writes the one register without the control writes around it, and the value it
    // leaves is 0x406f, not zero.
    EXPECT_THAT(Writes(), ElementsAre("ETM_INIT_CNT2 0x406f")) << "back to its reset value";
    EXPECT_TRUE(counter.IsFree());
    EXPECT_TRUE(file->ClaimNamed("ETM_INIT_CNT2", &otherResource)) << "released";

    // The fault sits on the address of ETM_INIT_CNT2, so from here on both programming and
    // clearing that register fail.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kDap, kEmuTgtLinkFaultAddress, kBase + 0x144, nullptr, 5));
    // The claim made just above to prove the release worked would itself block the next
    // allocation, so it is given back first.
    ASSERT_TRUE(file->ReleaseNamed("ETM_INIT_CNT2", &otherResource));
    ASSERT_EQ(counter.Allocate(*entity), kResultFailed) << "the entity's condition is taken";
    // Releasing the counter does not clear the marks on the entity. Both the condition and the
    // action must be reset by hand before the entity can be offered again.
    entity->condition->taken = false;
    entity->actions.front().taken = false;
    ASSERT_EQ(counter.Allocate(*entity), kResultDone);
    EXPECT_EQ(counter.ProgramLumenTools(), kResultFailed) << "the reload value unwritable";
    EXPECT_FALSE(counter.ReleaseLumenTool(kJob)) << "and not cleared";
}

TEST_F(EtmEventKindsTest, RefreshValueReadsTheValueRegister)
{
    CETMCounter counter(file.get(), cpu, 1);
    // 0x174 is the word of the second counter's value register, matching index 1 above.
    SetWord(0x174, 1234);
    counter.RefreshValue();
    EXPECT_EQ(counter.GetValue(), 1234u) << "ETM_CNT_VAL2";
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kDap, kEmuTgtLinkFaultAddress, kBase + 0x174, nullptr, 5));
    counter.RefreshValue();
    // A failed read replaces the 1234 of the earlier refresh by 0, so a stale count is not kept.
    // It also means that 0 alone does not tell an expired counter from a failed read.
    EXPECT_EQ(counter.GetValue(), 0u) << "an unreadable value";
}

using PtmEventKindsTest = LumenArmTesting::PtmMacrocellTest;

TEST_F(PtmEventKindsTest, ThePtmSetsCountersAndEventsAndNoStoreData)
{
    auto file = InitialisedRegisterFile();
    ASSERT_TRUE(file->IsPtm());
    EtmCounterList counters;
    CETMCounter counter(file.get(), cpu, 1);
    EXPECT_EQ(counter.GetReloadValueName(), "REG_PTM_CNTR_RELOAD_VAL_2");
    // Here the value is planted by register name on the CPU, where the ETM test plants a word at
    // an offset. RefreshValue has to find it by the PTM set's own name.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "REG_PTM_CNTR_VALUE_2", 77));
    counter.RefreshValue();
    EXPECT_EQ(counter.GetValue(), 77u);

    EXPECT_EQ(CETMTriggerEvent(file.get(), cpu, &counters).GetRegisterName(), "REG_PTM_TRIG_EVENT");
    EXPECT_EQ(CETMStorePCEvent(file.get(), cpu, &counters).GetRegisterName(), "REG_PTM_TRACE_EVENT");
    EXPECT_EQ(CETMCounterEnableEvent(file.get(), cpu, &counters, 0).GetRegisterName(), "REG_PTM_CNTR_ENABLE_1");
    EXPECT_EQ(CETMCounterReloadEvent(file.get(), cpu, &counters, 0).GetRegisterName(),
              "REG_PTM_CNTR_RELOAD_EVENT_1");
    EXPECT_EQ(CETMStateTransitionEvent(file.get(), cpu, &counters, 5).GetRegisterName(), "REG_PTM_SEQ_STATE_TRAN_6");

    CETMStoreDataEvent storeData(file.get(), cpu, &counters);
    EXPECT_EQ(storeData.GetRegisterName(), "ETM_VIEW_DATA_EVT");
    auto entity = Entity(ProgramAddress(0x1000), {kActionKindStoreSample}, kJob);
    entity->stateNumber = -1;
    // Code 69 with a store is one the store-data event serves, so the refusal below comes from the
    // register set and not from the action.
    entity->actions.front().targetCode = 69;
    EXPECT_EQ(storeData.Allocate(*entity), kResultFailed) << "a PTM has no view-data event";

    // The store-PC event over the PTM's comparator and trace control.
    CETMStorePCEvent storePc(file.get(), cpu, &counters);
    // The same entity is used again: the failed attempt left it untaken, and code 60 now makes it
    // one for the store-PC event.
    entity->actions.front().targetCode = 60;
    ASSERT_EQ(storePc.Allocate(*entity), kResultDone);
    std::vector<std::string> names;
    // The names are collected from every entry, whether or not it is waiting to be written. The
    // event register comes first, then the trace controls, then the comparator's value and access
    // registers.
    for (const auto& entry : storePc.Entries()) {
        names.push_back(entry->name);
    }
    EXPECT_THAT(names, ElementsAre("REG_PTM_TRACE_EVENT", "REG_PTM_CNTRL", "REG_PTM_TRACE_CNTRL",
                                   "REG_PTM_TRACE_SS_CNTRL", "REG_PTM_ADDR_VALUE_1", "REG_PTM_ADDR_ACCESS_1"));
}

}  // namespace
