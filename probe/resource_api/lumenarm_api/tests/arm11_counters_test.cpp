// The two ARM11 performance counters on a simulated processor. Bit positions
// are the ARM11 performance monitor control register's: bit 1 resets both
// counts, bit 4 + i enables counter i's interrupt, bit 8 + i is its overflow
// flag, bits 27..20 select counter 0's event and bits 19..12 counter 1's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "arm11_counters.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::CountingEntity;
using LumenArmTesting::Entity;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

constexpr uint32_t kCountReset = 1u << 1;
// Counter 0's flag is bit 8, 0x100, and counter 1's is bit 9, 0x200; with the count reset, 0x2,
// the image of both counters reset is 0x302.
constexpr uint32_t Overflow(int counter)
{
    return 1u << (8 + counter);
}
// The event is shifted without a mask, so it must fit its field of eight bits. Event 17 on counter
// 0 gives 0x1100000, event 5 on counter 1 gives 0x5000.
constexpr uint32_t EventField(int counter, uint32_t event)
{
    return event << (counter == 0 ? 20 : 12);
}
// The image of two counters reset: both overflow flags and the count reset.
constexpr uint32_t kResetImage = Overflow(0) | Overflow(1) | kCountReset;

// The initialising entity under the operator.
std::unique_ptr<CARMEntity> Initialise(int target, uint32_t op = kOperatorWordNone, int job = 3)
{
    // The support function builds a complete entity and just the operator is replaced:
    // kOperatorWordNone initialises a counter, kOperatorWordEqual is refused.
    auto entity = LumenArmTesting::InitialisingEntity(target, job);
    entity->condition->op = op;
    return entity;
}

class Arm11CountersTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    Arm11CountersTest() : SimulatedCpuTest("Arm11Counters/Arm11") {}

    // The counter initialised for counter id 4 and counting the input.
    void Take(CARM11_evt_Counter& counter, int32_t input, int job = 3)
    {
        // The initialising entity has to come first, and both must name the same counter id,
        // because a counting entity is taken by a counter already initialised for its id. A
        // failing ASSERT here leaves this helper but not the test that called it.
        auto init = Initialise(4, kOperatorWordNone, job);
        auto count = CountingEntity(4, input, job);
        ASSERT_EQ(counter.Allocate(*init), kResultNotServed);
        ASSERT_EQ(counter.Allocate(*count), kResultNotServed);
        ASSERT_TRUE(count->condition->taken);
    }

    // The control-register image shared by the counters built on it. A fixture member, it starts
    // fresh for each test, and being declared here it outlives the counters, which refer to it.
    AnalysisSystemState system;
};

// Allocation takes two entities. The first reserves the counter for an id; the second looks its
// input up in the event list and puts the event's position into the counter's field of the shared
// image. Input 95 stands at 7 and input 113 at 34.
TEST_F(Arm11CountersTest, AnInitialisingEntityThenACountingOneGiveTheCounterItsEvent)
{
    const struct {
        const char* what;
        uint32_t initOp;
        int countTarget;
        int32_t input;
        int initAnswer;
        int countAnswer;
        int event;  // -1: none
    } cases[] = {
        {"input 151 is the first of the unused events", kOperatorWordNone, 4, 151, kResultNotServed, kResultNotServed,
         17},
        {"an event of the list", kOperatorWordNone, 4, 95, kResultNotServed, kResultNotServed, 7},
        {"the last event", kOperatorWordNone, 4, 113, kResultNotServed, kResultNotServed, 34},
        {"an input not in the list", kOperatorWordNone, 4, 96, kResultNotServed, kResultFailed, -1},
        {"another counter id", kOperatorWordNone, 5, 95, kResultNotServed, kResultFailed, -1},
        {"an initialisation under ==", kOperatorWordEqual, 4, 95, kResultFailed, kResultFailed, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisSystemState state;
        CARM11_evt_Counter counter(cpu, 0, state);
        // Made although no entity goes to it: each constructor adds its own overflow flag to the
        // shared image, and the image expected below has both.
        CARM11_evt_Counter other(cpu, 1, state);
        EXPECT_EQ(state.pmncImage, kResetImage);

        auto init = Initialise(4, c.initOp);
        EXPECT_EQ(counter.Allocate(*init), c.initAnswer);
        const bool initialised = c.initAnswer == kResultNotServed;
        EXPECT_EQ(init->condition->taken, initialised);
        // The counter is Allocated from the initialisation on, before it has an event.
        EXPECT_EQ(counter.GetState(), initialised ? kStateAllocated : kStateFree);

        // Job 8 differs from the initialising job 3, which shows below whose job the counter ends
        // up with.
        auto count = CountingEntity(c.countTarget, c.input, 8);
        EXPECT_EQ(counter.Allocate(*count), c.countAnswer);
        const bool counts = c.event >= 0;
        EXPECT_EQ(count->actions.front().taken, counts);
        EXPECT_EQ(count->condition->taken, counts);
        EXPECT_EQ(count->condition->resources,
                  counts ? std::vector<CARMAnalysisResource*>{&counter} : std::vector<CARMAnalysisResource*>{});
        // A successful counting entity hands the counter to its job, 8. A refused one leaves it
        // with the initialising job, 3, and a counter never initialised has none.
        EXPECT_EQ(counter.GetJobNumber(), counts ? 8 : (initialised ? 3 : -1));
        // Event 17 turns 0x302 into 0x1100302. A refused counting entity must leave no trace in
        // the image, since the next write of it would carry the event to the hardware.
        EXPECT_EQ(state.pmncImage, kResetImage | (counts ? EventField(0, static_cast<uint32_t>(c.event)) : 0));
        if (counts) {
            EXPECT_EQ(counter.GetEventIndex(), c.event);
        }
        if (!initialised) {
            // The refusal left the counter idle: a counting entity finds no
            // initialised counter.
            auto again = CountingEntity(4, 95);
            EXPECT_EQ(counter.Allocate(*again), kResultFailed);
        }
    }

    CARM11_evt_Counter counter(cpu, 0, system);
    // Having no condition is a failure, whereas a condition already taken is merely not served;
    // both leave the counter free.
    auto none = Entity(nullptr, {kActionKindInitializeCounter});
    EXPECT_EQ(counter.Allocate(*none), kResultFailed);
    auto taken = Initialise(4);
    taken->condition->taken = true;
    EXPECT_EQ(counter.Allocate(*taken), kResultNotServed);
    EXPECT_TRUE(counter.IsFree());
}

// Two jobs may use the same counter id. Once counter 0 counts, it refuses the second job's
// entities although the id matches, and counter 1 takes them.
TEST_F(Arm11CountersTest, ACountingCounterKeepsItsEventAndJob)
{
    CARM11_evt_Counter counter(cpu, 0, system);
    CARM11_evt_Counter other(cpu, 1, system);
    Take(counter, 95, 3);
    // Another job initialises the second counter for the same counter id;
    // its counting entity goes to that counter, not to the one counting.
    auto init = Initialise(4, kOperatorWordNone, 6);
    auto count = CountingEntity(4, 12, 6);
    EXPECT_EQ(counter.Allocate(*init), kResultFailed);
    EXPECT_EQ(other.Allocate(*init), kResultNotServed);
    EXPECT_EQ(counter.Allocate(*count), kResultFailed);
    EXPECT_EQ(other.Allocate(*count), kResultNotServed);
    EXPECT_EQ(counter.GetJobNumber(), 3);
    EXPECT_EQ(other.GetJobNumber(), 6);
    // Event 7 for counter 0 and event 5 for counter 1 stand side by side: 0x302 with 0x700000 and
    // 0x5000 added is 0x705302.
    EXPECT_EQ(system.pmncImage, kResetImage | EventField(0, 7) | EventField(1, 5));
}

TEST_F(Arm11CountersTest, ProgrammingWritesTheImageAndReleaseKeepsTheOtherCountersEvent)
{
    CARM11_evt_Counter first(cpu, 0, system);
    CARM11_evt_Counter second(cpu, 1, system);
    const auto idle = Tail();
    EXPECT_EQ(first.ProgramLumenTools(), kResultNotServed);
    EXPECT_THAT(idle.RegisterAccesses(), IsEmpty()) << "a free counter";

    Take(first, 151, 3);
    // The second counter is taken before the first is programmed, so the single image written
    // carries both events.
    Take(second, 12, 4);
    const uint32_t image = kResetImage | EventField(0, 17) | EventField(1, 5);
    const auto program = Tail();
    EXPECT_EQ(first.ProgramLumenTools(), kResultNotServed);
    EXPECT_EQ(first.GetState(), kStateAllocated);
    char imageText[32];
    std::snprintf(imageText, sizeof imageText, "write RCP15_PMNC 0x%x", image);
    // The order matters: the control register first, with its count reset, then counter 0's own
    // count, and the enable last. The image is 0x1105302.
    EXPECT_THAT(program.RegisterAccesses(), ElementsAre(imageText, "write RCP15_PMN0 0x0", "write ANAENBL 0x7"));

    InjectFault(kEmuTgtLinkFaultRegister, "RCP15_PMN0");
    EXPECT_EQ(first.ProgramLumenTools(), kResultNotServed) << "the results are not looked at";
    EXPECT_EQ(RegisterValue("ANAENBL"), 7u);

    const auto other = Tail();
    // Job 4 holds the second counter, so the first answers false and leaves the registers alone.
    EXPECT_FALSE(first.ReleaseLumenTool(4));
    EXPECT_THAT(other.RegisterAccesses(), IsEmpty());

    EXPECT_TRUE(first.ReleaseLumenTool(3));
    // Releasing counter 0 clears its event but not counter 1's, and the write carries both
    // overflow flags and the count reset: 0x5302.
    EXPECT_EQ(RegisterValue("RCP15_PMNC"), EventField(1, 5) | kResetImage)
        << "counter 1's event written with counter 0 reset";
    // After that write the image drops to 0x5200. Were the count reset left in it, any later write
    // of the image would zero both counts again.
    EXPECT_EQ(system.pmncImage, EventField(1, 5) | Overflow(1)) << "counter 0's flag and the count reset written once";
    EXPECT_TRUE(first.IsFree());
    EXPECT_EQ(first.GetJobNumber(), -1);
}

// GetStopCpuJobNumber, called at a halt, copies the count and the overflow flag into the counter.
// ReadCounterValue then answers from that copy, so registers changed since the halt do not show.
// The -1 says that no job stopped the CPU.
TEST_F(Arm11CountersTest, AHaltLatchesTheCountAndTheOverflowFlag)
{
    CARM11_evt_Counter counter(cpu, 1, system);
    Take(counter, 97, 3);
    uint64_t value = 1;
    bool overflow = true;
    // The variables start at 1 and true, so the 0 and false below must have been written by a
    // successful read.
    EXPECT_EQ(counter.ReadCounterValue(3, 0, &value, &overflow), kResultDone) << "before any halt";
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(overflow);

    SetRegister("RCP15_PMN1", 500);
    SetRegister("RCP15_PMNC", Overflow(1) | Overflow(0));
    EXPECT_EQ(counter.GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(counter.ReadCounterValue(3, 5, &value, &overflow), kResultDone) << "the index is not used";
    EXPECT_EQ(value, 500u);
    EXPECT_TRUE(overflow);

    SetRegister("RCP15_PMN1", 20);
    // Bit 8 alone is set, counter 0's flag. Counter 1 looks at bit 9, so its latched flag goes
    // back to false.
    SetRegister("RCP15_PMNC", Overflow(0));
    EXPECT_EQ(counter.GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(counter.ReadCounterValue(3, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 20u);
    EXPECT_FALSE(overflow) << "the other counter's flag";

    // The count and the flag are latched independently: with the count unreadable the old 20
    // stays, while the flag is still taken from the control register.
    InjectFault(kEmuTgtLinkFaultRegister, "RCP15_PMN1");
    SetRegister("RCP15_PMNC", Overflow(1));
    EXPECT_EQ(counter.GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(counter.ReadCounterValue(3, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 20u) << "a failed read keeps the count";
    EXPECT_TRUE(overflow);

    EXPECT_EQ(counter.ReadCounterValue(4, 0, &value, &overflow), kResultFailed) << "another job";
    CARM11_evt_Counter idle(cpu, 0, system);
    const auto tail = Tail();
    EXPECT_EQ(idle.GetStopCpuJobNumber(0), -1);
    EXPECT_THAT(tail.RegisterAccesses(), IsEmpty()) << "a free counter";
    // A free counter's job number is -1, so asking for job -1 would match by number; the answer is
    // a failure all the same.
    EXPECT_EQ(idle.ReadCounterValue(-1, 0, &value, &overflow), kResultFailed);
}

// The constructor looks its registers up one after another, and an exception ends the rest. What
// was found before it stays usable, so the counter works in part instead of failing to be built.
TEST_F(Arm11CountersTest, AThrowingAdapterEndsTheLookups)
{
    // The fault has to be in place before the counter is made, because the lookups run in the
    // constructor.
    InjectFault(kEmuTgtLinkFaultThrowOnRegister, "RCP15_PMNC");
    CARM11_evt_Counter withoutControl(cpu, 0, system);
    EXPECT_EQ(system.pmncId, kNoRegisterId);
    EXPECT_EQ(system.analysisEnableId, kNoRegisterId) << "the lookups ended";
    Take(withoutControl, 95);
    const auto tail = Tail();
    EXPECT_EQ(withoutControl.ProgramLumenTools(), kResultNotServed);
    // The count register was looked up before the control register threw, so its id is known. The
    // writes through the two ids left at kNoRegisterId are skipped.
    EXPECT_THAT(tail.RegisterAccesses(), ElementsAre("write RCP15_PMN0 0x0")) << "only what was found";

    // Here the exception comes earlier, at the count register, before the event list is made.
    // Initialising still succeeds because it needs no event; the counting entity fails.
    InjectFault(kEmuTgtLinkFaultThrowOnRegister, "RCP15_PMN1");
    AnalysisSystemState state;
    CARM11_evt_Counter withoutEvents(cpu, 1, state);
    auto init = Initialise(4);
    auto count = CountingEntity(4, 95);
    EXPECT_EQ(withoutEvents.Allocate(*init), kResultNotServed);
    EXPECT_EQ(withoutEvents.Allocate(*count), kResultFailed) << "no event list";
}

TEST_F(Arm11CountersTest, TwoSystemsKeepTheirImagesApart)
{
    constexpr const char* kSecondCpu = "Arm11Counters/Arm11_1";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kSecondCpu, true, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kSecondCpu));
    // Built and taken before the second system exists, so that the second counter's constructor
    // has an event it could wipe out if the image were shared.
    CARM11_evt_Counter first(cpu, 0, system);
    Take(first, 95);

    AnalysisSystemState secondSystem;
    CARM11_evt_Counter second(EmuTgtLinkTesting::Adapter(kSecondCpu), 0, secondSystem);
    // One counter on this system gives one overflow flag, 0x102, not the 0x302 of a system with
    // both.
    EXPECT_EQ(secondSystem.pmncImage, Overflow(0) | kCountReset);
    EXPECT_EQ(first.ProgramLumenTools(), kResultNotServed);
    EXPECT_EQ(RegisterValue("RCP15_PMNC"), EventField(0, 7) | Overflow(0) | kCountReset)
        << "the second system's counter reset only its own image";
    // Starts at 1 so that the 0 must come from the register: building a counter changes the image
    // in memory and writes nothing to the control register.
    uint64_t secondControl = 1;
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kSecondCpu, "RCP15_PMNC", &secondControl));
    EXPECT_EQ(secondControl, 0u);
}

}  // namespace
