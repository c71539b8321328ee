// The Glacis bus-event counters on a simulated processor whose unit is of
// major version 7: set up by an InitializeCounter, counting an event of the
// unit's lists, overflowing after N events of a counter-value condition,
// started and stopped by a select input or a breakpoint's hit; the control
// register ("GLAC_BMCNTR<p>_CSR") and the value register ("GLAC_BMCNTR<p>")
// read back from the simulation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glacis_counter.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using LumenArmTesting::Entity;
using LumenArmTesting::LoggedRecords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

constexpr int kJob = 3;
constexpr int kCounterId = 4;
// Control fields as programmed: enabled, counting at once (no start
// chosen), event A select at bits 18..16.
constexpr uint32_t kEnabled = 1u << 31;
// This is the value 1 in the start field at bit 12. A chosen start replaces it and is not added to
// it: a start on breakpoint 2 gives 0x4000, not 0x5000.
constexpr uint32_t kStartAtOnce = 0x1000;
constexpr uint32_t EventA(uint32_t select)
{
    return select << 16;
}

// "IF (no comparison) THEN InitializeCounter of the id, of that width".
std::unique_ptr<CARMEntity> Initialise(uint32_t width, int target = kCounterId)
{
    auto entity = LumenArmTesting::InitialisingEntity(target, kJob);
    // A width of 32 makes one counter of the value register; 16 makes a pair, one in each half,
    // with its own event and its own limit.
    entity->actions.front().counterWidth = width;
    return entity;
}

std::unique_ptr<CARMEntity> WhenCounterReaches(uint64_t value, uint32_t kind)
{
    return LumenArmTesting::CounterValueEntity(kCounterId, value, kind, kJob);
}

// The counting entity the conversion makes for the event: its condition on
// the event code, of the width, for the counter id.
std::unique_ptr<CARMEntity> Counting(uint32_t inputCode, uint32_t width = 32, int target = kCounterId)
{
    auto entity = LumenArmTesting::CountingEntity(target, static_cast<int32_t>(inputCode), kJob);
    // Bits 14..0 hold the event and bit 15 inverts it; for a pair the upper half holds the second
    // event. The width and the target set below must match the counter's, or the condition is left
    // untaken.
    entity->condition->inputCode = inputCode;
    entity->condition->synthesised = true;
    entity->condition->counterWidth = width;
    entity->condition->counterTarget = static_cast<uint32_t>(target);
    return entity;
}

class GlacisCounterTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    // Major version 7 chooses the event lists from which the codes and positions in these tests
    // come.
    GlacisCounterTest() : SimulatedCpuTest("Glacis/Counter") { version.majorVersion = 7; }

    std::unique_ptr<GlacisCounter> Counter(int unit = 0)
    {
        return std::make_unique<GlacisCounter>(cpu, unit, "COUNTER", version);
    }

    // The counter set up for the id, then given each entity.
    static void Allocate(GlacisCounter& counter, uint32_t width, std::vector<CARMEntity*> entities)
    {
        // The counter has to be set up first, because a free one has no id or width to match the
        // entities against.
        auto init = Initialise(width);
        ASSERT_EQ(counter.AllocateUnconditional(*init), kResultDone);
        ASSERT_TRUE(init->actions.front().taken);
        for (CARMEntity* entity : entities) {
            // Which of the two calls serves an entity depends on the entity, so it is offered to
            // both. Their answers are dropped, and the tests look at the taken flags instead.
            counter.Allocate(*entity);
            counter.AllocateUnconditional(*entity);
        }
    }

    uint32_t Control(int pair = 0) const
    {
        return static_cast<uint32_t>(RegisterValue(pair == 0 ? "GLAC_BMCNTR0_CSR" : "GLAC_BMCNTR1_CSR"));
    }
    uint32_t Value(int pair = 0) const
    {
        return static_cast<uint32_t>(RegisterValue(pair == 0 ? "GLAC_BMCNTR0" : "GLAC_BMCNTR1"));
    }

    GlacisVersion version;
};

TEST_F(GlacisCounterTest, ACounterValueConditionStartsTheCounterThatFarBelowItsOverflow)
{
    struct Case {
        const char* what;
        uint32_t width;
        uint64_t value;
        uint32_t initial;
    };
    // The counter counts up, so it starts at its maximum less N: 0xFFFFFFFF - 10 = 0xFFFFFFF5. In
    // a pair each half has its own maximum, so 3 << 16 | 5 becomes 0xFFFC above and 0xFFFA below,
    // 0xFFFCFFFA together.
    const Case cases[] = {
        {"32-bit, 10", 32, 10, 0xFFFFFFFF - 10},
        {"a pair, 3 and 5", 16, 3u << 16 | 5u, (0xFFFFu - 3) << 16 | (0xFFFFu - 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto counter = Counter();
        auto reaches = WhenCounterReaches(c.value, kActionKindHaltCPU);
        Allocate(*counter, c.width, {reaches.get()});
        EXPECT_TRUE(reaches->condition->taken);
        EXPECT_EQ(reaches->condition->ownerUnit, 0);
        EXPECT_TRUE(reaches->actions.front().taken);
        ASSERT_EQ(counter->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(Value(), c.initial);
        // Overflow action 1 (halt) at bits 2..1.
        EXPECT_EQ(Control(), kEnabled | kStartAtOnce | 1u << 1);
        EXPECT_EQ(counter->GetState(), kStateProgrammed);
    }
}

TEST_F(GlacisCounterTest, AnEventOfTheListsGivesTheEventSelectAndItsInvertBit)
{
    struct Case {
        const char* what;
        int unit;
        uint32_t counterWidth;
        uint32_t conditionWidth;
        uint32_t inputCode;
        bool served;
        uint32_t control;
    };
    // The select is the event's column in the unit's list plus 1, which leaves 0 for no event;
    // even and odd units have different lists. Event 131 in column 3 gives 4 << 16, and the invert
    // bit makes the control 0x84041000. In the pair the low half 129 gives 2 at bit 16 and the
    // high half 132 gives 5 at bit 22, 0x81421000 in all. An event of the wrong list frees the
    // counter, but a mismatch of width keeps it without an event.
    const Case cases[] = {
        {"131 on an even unit: position 3 + 1", 0, 32, 32, 131, true, kEnabled | kStartAtOnce | EventA(4)},
        {"131 inverted", 0, 32, 32, 131 | 1u << 15, true, kEnabled | kStartAtOnce | EventA(4) | 1u << 26},
        {"135 on an odd unit", 1, 32, 32, 135, true, kEnabled | kStartAtOnce | EventA(3)},
        {"135 not on an even unit: the counter freed", 0, 32, 32, 135, false, 0},
        {"a pair: 129 then 132", 0, 16, 16, 129 | 132u << 16, true, kEnabled | kStartAtOnce | EventA(2) | 5u << 22},
        {"a 16-bit condition on a 32-bit counter", 0, 32, 16, 131, false, kEnabled | kStartAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto counter = Counter(c.unit);
        auto counting = Counting(c.inputCode, c.conditionWidth);
        Allocate(*counter, c.counterWidth, {counting.get()});
        EXPECT_EQ(counting->condition->taken, c.served);
        EXPECT_EQ(counting->actions.front().taken, c.served);
        // Programming a freed counter is no error: it answers kResultDone and the control stays 0.
        ASSERT_EQ(counter->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(Control(c.unit & 1), c.control);
        if (c.served) {
            EXPECT_EQ(counter->GetJobNumber(), kJob);
        }
    }
}

TEST_F(GlacisCounterTest, CountingStartsAndStopsOnABreakpointsHitOrASelectInput)
{
    // The entity of a breakpoint unit's hit: it wrote its unit number into
    // the action for the counter.
    const auto onHit = [](uint32_t kind, int breakpointUnit) {
        // The address condition is one for a breakpoint. What the counter needs from it is the
        // unit number in resourceValue, with targetId naming the counter meant.
        auto entity = Entity(Comparison(kOperatorWordEqual, 1, 0x1000, kJob), {kind}, kJob);
        entity->actions.front().targetId = kCounterId;
        entity->actions.front().resourceValue = breakpointUnit;
        return entity;
    };
    // Here the condition itself names the select input, so no breakpoint number is handed over.
    const auto onSelect = [](uint32_t kind, uint32_t inputCode) {
        return Entity(Comparison(kOperatorWordEqual, inputCode, 1, kJob), {kind}, kJob);
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CARMEntity>()> first;
        std::function<std::unique_ptr<CARMEntity>()> second;
        uint32_t fields;
    };
    // A breakpoint's field value is its unit number plus 2: a start on unit 2 is 4 << 12 and a
    // stop on unit 3 is 5 << 8, together 0x4500. Selects 202 and 203 give 2 and 3 in the same
    // fields. Bit 16 of the input code asks for select mode, which uses neither field: 204 gives
    // 0x40 and 205 gives 0x50, and a stop adds nothing to the control.
    const Case cases[] = {
        {"start on breakpoint 2, stop on breakpoint 3", [&] { return onHit(kActionKindStartCounter, 2); },
         [&] { return onHit(kActionKindStopCounter, 3); }, 4u << 12 | 5u << 8},
        {"start on select 202, stop on 203", [&] { return onSelect(kActionKindStartCounter, 202); },
         [&] { return onSelect(kActionKindStopCounter, 203); }, 0x2000 | 0x300},
        {"select mode: start on 204", [&] { return onSelect(kActionKindStartCounter, 204 | 1u << 16); }, nullptr,
         0x40},
        {"select mode: start on 205, no stop field", [&] { return onSelect(kActionKindStartCounter, 205 | 1u << 16); },
         [&] { return onSelect(kActionKindStopCounter, 203); }, 0x50},
        {"stop on 204 outside select mode: no field", [&] { return onSelect(kActionKindStopCounter, 204); }, nullptr,
         kStartAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto counter = Counter();
        auto first = c.first();
        auto second = c.second ? c.second() : nullptr;
        std::vector<CARMEntity*> entities = {first.get()};
        if (second != nullptr) {
            entities.push_back(second.get());
        }
        Allocate(*counter, 32, entities);
        for (CARMEntity* entity : entities) {
            // An action counts as taken even where it yields no control field, as the stop in
            // select mode does.
            EXPECT_TRUE(entity->actions.front().taken);
        }
        ASSERT_EQ(counter->ProgramLumenTools(), kResultDone);
        EXPECT_EQ(Control(), kEnabled | c.fields);
    }
}

TEST_F(GlacisCounterTest, AHaltLatchesTheValueAndNeverAnswersAJob)
{
    auto counter = Counter();
    auto counting = Counting(131);
    Allocate(*counter, 32, {counting.get()});
    ASSERT_EQ(counter->ProgramLumenTools(), kResultDone);
    SetRegister("GLAC_BMCNTR0", 1234);
    // A counter already programmed must not be touched by a second call, or its start value would
    // be written over the 1234.
    const auto again = Tail();
    EXPECT_EQ(counter->ProgramLumenTools(), kResultDone);
    EXPECT_THAT(again.RegisterAccesses(), IsEmpty()) << "another job's programming keeps the count";
    const QxTesting::TraceLogCapture log;
    // This call has to come before ReadUnitCounter(), which hands out the latched count and only
    // to the counter's own job. The -1 means that a counter does not claim the halt for its job.
    EXPECT_EQ(counter->GetStopCpuJobNumber(0), -1);
    int32_t value = 0;
    // Starts as true, so that the false expected below must have been written by the call.
    bool overflow = true;
    EXPECT_EQ(counter->ReadUnitCounter(kJob, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 1234);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(counter->ReadUnitCounter(kJob + 1, 0, &value, &overflow), kResultNotServed);
    const uint32_t control = kEnabled | kStartAtOnce | EventA(4);
    // The first record carries the control register, printed as a signed number: 0x80041000 comes
    // out as -2147217408. Only the second carries the count.
    EXPECT_THAT(LoggedRecords(log),
                ElementsAre("M GLACIS Counter Value: " + std::to_string(static_cast<int32_t>(control)),
                            "M GLACIS Counter Value Read: 1234"));

    // A counter that halts on overflow is armed again and latches the count
    // it reached.
    auto halting = Counter(1);
    auto reaches = WhenCounterReaches(10, kActionKindHaltCPU);
    Allocate(*halting, 32, {reaches.get()});
    ASSERT_EQ(halting->ProgramLumenTools(), kResultDone);
    // The overflow is staged by hand: the value register has run past its end to 0, and bit 0 of
    // the control is the overflow flag. The reading must be the 10 events asked for, not the
    // register's 0, and the re-armed control is 0x80001002 again, without the flag.
    SetRegister("GLAC_BMCNTR1", 0);
    SetRegister("GLAC_BMCNTR1_CSR", Control(1) | 1);
    EXPECT_EQ(halting->GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(halting->ReadUnitCounter(kJob, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(Value(1), 0xFFFFFFFF - 10) << "re-armed";
    EXPECT_EQ(Control(1), kEnabled | kStartAtOnce | 1u << 1);

    // A free counter reads nothing.
    auto idle = Counter();
    const auto tail = Tail();
    EXPECT_EQ(idle->GetStopCpuJobNumber(0), -1);
    EXPECT_THAT(tail.RegisterAccesses(), IsEmpty());
}

TEST_F(GlacisCounterTest, ReleaseFreesOnlyTheCountersJob)
{
    auto counter = Counter();
    auto counting = Counting(131);
    Allocate(*counter, 32, {counting.get()});
    ASSERT_EQ(counter->ProgramLumenTools(), kResultDone);
    const auto tail = Tail();
    EXPECT_FALSE(counter->ReleaseLumenTool(kJob + 1));
    EXPECT_THAT(tail.RegisterAccesses(), IsEmpty()) << "another job's release";
    EXPECT_TRUE(counter->ReleaseLumenTool(kJob));
    EXPECT_EQ(Control(), 0u);
    EXPECT_TRUE(counter->IsFree());
    // Configuration 0 means not set up; a single 32-bit counter answers 1.
    EXPECT_EQ(counter->GetConfiguration(), 0);

    const QxTesting::TraceLogCapture log;
    counter->PreRun();
    EXPECT_THAT(LoggedRecords(log), ElementsAre("M GLACIS counter prerun called"));
}

TEST_F(GlacisCounterTest, AllocationRefusesWhatTheCounterCannotServe)
{
    auto counter = Counter();
    // An InitializeCounter of another width sets nothing up; one already
    // taken is another counter's.
    auto wide = Initialise(64);
    // kResultDone does not say that the counter was set up: an unsupported width and an action
    // taken elsewhere both give it. IsFree() tells the difference.
    EXPECT_EQ(counter->AllocateUnconditional(*wide), kResultDone);
    EXPECT_TRUE(counter->IsFree());
    auto taken = Initialise(32);
    taken->actions.front().taken = true;
    EXPECT_EQ(counter->AllocateUnconditional(*taken), kResultDone);
    EXPECT_TRUE(counter->IsFree());

    auto init = Initialise(32);
    ASSERT_EQ(counter->AllocateUnconditional(*init), kResultDone);
    // One counter holds one id. The refused action stays untaken so that another counter can still
    // serve it.
    auto second = Initialise(32, kCounterId + 1);
    EXPECT_EQ(counter->AllocateUnconditional(*second), kResultNotServed) << "not free";
    EXPECT_FALSE(second->actions.front().taken);

    // Another counter id's counting condition is that counter's.
    auto others = Counting(131, 32, kCounterId + 1);
    // Event 131 is in this unit's list, so the id alone causes the refusal, and the counter must
    // not be freed over a condition meant for another one.
    EXPECT_EQ(counter->Allocate(*others), kResultNotServed);
    EXPECT_FALSE(others->condition->taken);
    EXPECT_EQ(counter->GetConfiguration(), 1) << "the counter kept";

    // An event of no list for the counter's id frees it.
    auto unknown = Counting(140);
    // This condition does carry the counter's own id, so no event is left for it to count and
    // holding it would only block others.
    EXPECT_EQ(counter->Allocate(*unknown), kResultNotServed);
    EXPECT_TRUE(counter->IsFree());

    // A counter-value condition without an overflow action is given back.
    ASSERT_EQ(counter->AllocateUnconditional(*Initialise(32)), kResultDone);
    // Going to a state is no overflow action. The condition ends up free with owner -1, yet the
    // answer is kResultDone, so the caller has to look at the taken flag.
    auto reaches = WhenCounterReaches(10, kActionKindGoToState);
    EXPECT_EQ(counter->Allocate(*reaches), kResultDone);
    EXPECT_FALSE(reaches->condition->taken);
    EXPECT_EQ(reaches->condition->ownerUnit, -1);
    EXPECT_TRUE(counter->IsFree());
}

TEST_F(GlacisCounterTest, ProgrammingStopsAtTheApplicationsUnitAndAFailedAccess)
{
    struct Case {
        const char* what;
        uint64_t initial;
        int faultKind;  // 0: none
        const char* faulted;
        std::vector<std::string> records;
        uint32_t control;
    };
    // 0x40040000 is the claim bit 30 with event select 4 at bit 16. The start field and bit 31 are
    // not in it, so they are written only after the value register, and a failure there leaves the
    // counter claimed but not enabled.
    const Case cases[] = {
        {"the application's unit: nothing written", 0x10000000, 0, nullptr,
         {"E lumenarm_api: Resource owned by the application"}, 0x10000000},
        {"the value register: the claim and the control stay", 0, kEmuTgtLinkFaultRegister, "GLAC_BMCNTR0",
         {"E lumenarm_api: TARGET_ACCESS_ERR in GlacisCounter::ProgramLumenTools()"}, 0x40040000},
        {"the control register throwing", 0, kEmuTgtLinkFaultThrowOnRegister, "GLAC_BMCNTR0_CSR",
         {"E lumenarm_api: TARGET_ACCESS_ERR in ClaimOwner()"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        SetRegister("GLAC_BMCNTR0_CSR", c.initial);
        auto counter = Counter();
        auto counting = Counting(131);
        Allocate(*counter, 32, {counting.get()});
        if (c.faultKind != 0) {
            InjectFault(c.faultKind, c.faulted);
        }
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(counter->ProgramLumenTools(), kResultFailed);
        EXPECT_EQ(LoggedRecords(log), c.records);
        // The state must not move on after a failure, or the counter would pass for one that is
        // programmed and counting.
        EXPECT_EQ(counter->GetState(), kStateAllocated);
        EXPECT_EQ(Control(), c.control);
    }
}

}  // namespace
