// The Cortex-A performance counters on a simulated processor with a closed
// register set holding only the monitor's registers of the core kind, so an
// access by another kind's name fails. Bit positions are the Armv7
// performance monitor's: PMCR E bit 0, C bit 2, N bits 15..11; PMCNTENSET,
// PMCNTENCLR and PMOVSR bit n for counter n, bit 31 for the cycle counter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cortex_a_counters.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::CountingEntity;
using LumenArmTesting::Entity;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

// Takes simulated counters through creation, allocation, programming, halt, read and release, and
// compares the register accesses with lists built by Write and Read. The monitor's registers have
// to be set up before the counters are created, because creation reads the control register to
// learn how many there are. A counter is then initialised, given a counting entity, programmed,
// latched at a halt, read and released, in that order. Counters of one system share an
// AnalysisSystemState, whose control image and enabled mask decide when the whole monitor goes
// off.
constexpr uint32_t kPmcrE = 1u << 0;
constexpr uint32_t kPmcrC = 1u << 2;
// Puts the count in the N field without masking: 6 gives 0x3000 and 31 gives 0xF800, while 32
// would spill into bit 16.
constexpr uint32_t PmcrWithCounters(uint32_t n)
{
    return n << 11;
}
constexpr uint32_t kCycleCounterBit = 1u << 31;

// The host's names of one core kind's monitor registers.
struct PmuNames {
    // Has to be the number given to CreateCortexACounters, which chooses the register names by it.
    int coreKind;
    const char* pmcr;
    const char* enableSet;
    const char* enableClear;
    const char* overflow;
    // Written before eventType and eventCount, since those two act on whichever counter is
    // selected here.
    const char* select;
    const char* cycles;
    const char* eventType;
    const char* eventCount;
};
// The strings are matched to the fields by position and share one type, so two swapped names would
// still compile.
constexpr PmuNames kKind9 = {9,
                             "REG_CTXA9_CP15_C9_PMCR",
                             "REG_CTXA9_CP15_C9_PMCNTENSET",
                             "REG_CTXA9_CP15_C9_PMCNTENCLR",
                             "REG_CTXA9_CP15_C9_PMOVSR",
                             "REG_CTXA9_CP15_C9_PMSELR",
                             "REG_CTXA9_CP15_C9_PMCCNTR",
                             "REG_CTXA9_CP15_C9_PMXEVTYPER",
                             "REG_CTXA9_CP15_C9_PMCNT"};
constexpr PmuNames kKind13 = {13,
                              "CP15_PERFORMANCE_MONITOR_CONTROL",
                              "CP15_COUNT_ENABLE_SET",
                              "CP15_COUNT_ENABLE_CLEAR",
                              "CP15_OVERFLOW_FLAG_STATUS",
                              "CP15_COUNTER_SELECTION",
                              "CP15_CYCLE_COUNT",
                              "CP15_EVENT_SELECTION",
                              "CP15_PERFORMANCE_MONITOR_COUNT"};
// Kind 21 differs from the others only in its control register's name.
constexpr PmuNames kKind21 = [] {
    PmuNames names = kKind13;
    names.coreKind = 21;
    names.pmcr = "REG_PMU_PMCR";
    return names;
}();

// Builds one entry as the access log spells it: Write("X", 0x11) gives "write X 0x11", with
// lower-case hex and no padding.
std::string Write(const char* name, uint32_t value)
{
    // The longest text is " 0xffffffff", 11 characters and the terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, " 0x%x", value);
    return std::string("write ") + name + text;
}

// An entry for a read carries no value, so these lists check which register was read and when, not
// what came back.
std::string Read(const char* name)
{
    return std::string("read ") + name;
}

// The initialising entity with the reset-on-read option.
std::unique_ptr<CARMEntity> Initialise(int target, bool resetOnRead = false,
                                       uint32_t kind = kActionKindInitializeCounter, int job = 3)
{
    // Job 3 is the default, and tests that name no job later pass 3 to ReadCounterValue and
    // ReleaseLumenTool.
    auto entity = LumenArmTesting::InitialisingEntity(target, job, kind);
    entity->actions.front().option = resetOnRead ? 1 : 0;
    return entity;
}

// Holds one system state and its counters for the processor set up by the base class; helpers
// cover the steps that most tests need before the one they check.
class CortexACountersTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    CortexACountersTest() : SimulatedCpuTest("CortexACounters/Arm") {}

    // The kind's monitor registers, all 0 but PMCR, and only those, on the
    // processor.
    void Monitor(const PmuNames& names, uint32_t pmcr, const char* processor = nullptr) const
    {
        // Without a processor name the fixture's own is used; the test with two systems passes the
        // second one's name. The ASSERT macros below leave this helper alone on failure, not the
        // calling test.
        const char* const cpuOf = processor != nullptr ? processor : cpuName;
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuOf, kEmuTgtLinkFeatureClosedRegisterSet, true));
        for (const char* name : {names.enableSet, names.enableClear, names.overflow, names.select, names.cycles,
                                 names.eventType, names.eventCount}) {
            ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(cpuOf, name, 0));
        }
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(cpuOf, names.pmcr, pmcr));
    }

    // The counters of a kind-13 monitor with that many event counters.
    void Create(uint32_t eventCounters = 2)
    {
        // Has to come first: creation reads N from PMCR, so with no register there it would find
        // no counters.
        Monitor(kKind13, PmcrWithCounters(eventCounters));
        CreateCortexACounters(cpu, 13, resources, system);
    }

    // The position is a place in the list. Event counters come first, in index order, so it equals
    // the counter index for them; after Create(2) positions 0 and 1 are event counters and 2 is
    // the cycle counter.
    Cortex_Ax_Counter& Counter(std::size_t position) const
    {
        return static_cast<Cortex_Ax_Counter&>(*resources.at(position));
    }
    // The cycle counter is created last, whatever N is, so the list must not be empty here.
    Cortex_Ax_Counter& Cycles() const { return static_cast<Cortex_Ax_Counter&>(*resources.back()); }

    // Event counter index (or the cycle counter) initialised for counter id
    // 4 and counting input, then programmed.
    void Run(Cortex_Ax_Counter& counter, int32_t input, bool resetOnRead = false, int job = 3)
    {
        auto init = Initialise(4, resetOnRead, kActionKindInitializeCounter, job);
        auto count = CountingEntity(4, input, job);
        ASSERT_EQ(counter.Allocate(*init), kResultDone);
        // Allocate answers kResultNotServed even when the counter takes the counting entity, so
        // the state has to be checked to tell success from refusal.
        ASSERT_EQ(counter.Allocate(*count), kResultNotServed);
        ASSERT_EQ(counter.GetState(), kStateAllocated);
        // The same answer comes from a free counter that writes nothing; IsCounting shows that the
        // programming took effect.
        ASSERT_EQ(counter.ProgramLumenTools(), kResultNotServed);
        ASSERT_TRUE(counter.IsCounting());
    }

    AnalysisSystemState system;
    // Declared after system, so the counters are destroyed before the state they were created
    // with.
    ResourceList resources;
};

TEST_F(CortexACountersTest, EachKindsControlRegisterGivesTheEventCountersAndTheCycleCounter)
{
    const struct {
        const PmuNames& names;
        uint32_t pmcr;
        // When false, the control register exists but its access fails, and then not even the
        // cycle counter is made.
        bool readable;
        // The expected indices in creation order; 31 stands for the cycle counter. PMCR 0x7FF sets
        // bits 0 to 10 only, so N is still 0 and the list is {31}.
        std::vector<int> counters;
    } cases[] = {
        {kKind9, PmcrWithCounters(0), true, {31}},
        {kKind9, PmcrWithCounters(6) | kPmcrE, true, {0, 1, 2, 3, 4, 5, 31}},
        {kKind21, PmcrWithCounters(6), true, {0, 1, 2, 3, 4, 5, 31}},
        {kKind21, PmcrWithCounters(0), false, {}},
        {kKind13, PmcrWithCounters(0) | 0x7FF, true, {31}},
        {kKind13, PmcrWithCounters(31), true, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {kKind13, PmcrWithCounters(6), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.names.coreKind) + " PMCR " + std::to_string(c.pmcr));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        Monitor(c.names, c.pmcr);
        if (!c.readable) {
            InjectFault(kEmuTgtLinkFaultRegister, c.names.pmcr);
        }
        // A fresh state and list for each case, so names or counters left by the case before
        // cannot satisfy the checks.
        AnalysisSystemState state;
        ResourceList made;
        // Taken after Monitor, so the log compared below starts with the creation itself.
        const auto tail = Tail();
        CreateCortexACounters(cpu, c.names.coreKind, made, state);
        std::vector<int> indices;
        for (const auto& resource : made) {
            auto& counter = static_cast<Cortex_Ax_Counter&>(*resource);
            indices.push_back(counter.GetCounterIndex());
            EXPECT_TRUE(counter.IsFree());
            EXPECT_EQ(counter.GetJobNumber(), -1);
        }
        EXPECT_EQ(indices, c.counters);
        // A failed access leaves no entry in the log, so the unreadable cases expect an empty
        // list.
        const std::vector<std::string> reads =
            c.readable ? std::vector<std::string>{Read(c.names.pmcr)} : std::vector<std::string>{};
        EXPECT_EQ(tail.RegisterAccesses(), reads) << "only the control register is read";
        // Holds for the unreadable cases too: the names are chosen even if the read then fails.
        EXPECT_STREQ(state.pmuNames[kPmuControl], c.names.pmcr);
    }
}

TEST_F(CortexACountersTest, AnEventCounterIsTakenInTwoStepsAndTheCycleCounterCountsCycles)
{
    const struct {
        const char* what;
        bool cycleCounter;
        int32_t input;
        bool allocated;
        // Stays -1 for the cycle counter even when allocated. For an event counter the input is
        // cut to 28 bits: 0x70000011 gives 0x11.
        int event;
    } cases[] = {
        {"an event on an event counter", false, 0x11, true, 0x11},
        {"cycles on an event counter", false, 0x10011, false, -1},
        {"cycles on the cycle counter", true, 0x10011, true, -1},
        {"an event on the cycle counter", true, 0x11, false, -1},
        {"the event's low 28 bits", false, static_cast<int32_t>(0x70000011), true, 0x11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisSystemState state;
        Cortex_Ax_Counter counter(cpu, c.cycleCounter ? kCycleCounterIndex : 0, state);
        // The two initialisations differ in both counter id and reset option, so the checks below
        // show that each is replaced.
        auto first = Initialise(4, true);
        auto second = Initialise(6);
        EXPECT_EQ(counter.Allocate(*first), kResultDone);
        EXPECT_EQ(counter.Allocate(*second), kResultDone) << "a second initialisation overwrites the first";
        EXPECT_TRUE(first->actions.front().taken);
        EXPECT_EQ(counter.GetCounterTarget(), 6);
        EXPECT_FALSE(counter.ResetsOnRead());
        EXPECT_TRUE(counter.IsFree()) << "initialised, still free";
        EXPECT_EQ(second->condition->taken, c.cycleCounter) << "only the cycle counter takes the condition";

        // Id 5 does not match the 6 held by the counter. This leaves the initialisation in place,
        // unlike a matching id with an input the counter cannot count, which clears it.
        auto other = CountingEntity(5, c.input);
        EXPECT_EQ(counter.Allocate(*other), kResultNotServed);
        EXPECT_FALSE(other->actions.front().taken) << "another counter id";
        EXPECT_EQ(counter.GetCounterTarget(), 6);

        // Job 8 differs from the initialising entity's 3, which shows that the counter belongs to
        // the job of the counting entity.
        auto count = CountingEntity(6, c.input, 8);
        EXPECT_EQ(counter.Allocate(*count), kResultNotServed);
        EXPECT_EQ(counter.GetState(), c.allocated ? kStateAllocated : kStateFree);
        EXPECT_EQ(count->condition->taken, c.allocated);
        EXPECT_EQ(count->condition->resources.size(), c.allocated ? 1u : 0u);
        EXPECT_EQ(counter.GetJobNumber(), c.allocated ? 8 : -1);
        EXPECT_EQ(counter.GetEventNumber(), c.event);
        EXPECT_EQ(counter.GetCounterTarget(), c.allocated ? 6 : 0) << "a refusal resets the counter";
    }
}

TEST_F(CortexACountersTest, AllocationRefusesWhatTheCounterCannotServe)
{
    AnalysisSystemState state;
    Cortex_Ax_Counter event(cpu, 0, state);
    Cortex_Ax_Counter cycles(cpu, kCycleCounterIndex, state);

    auto none = Entity(nullptr, {kActionKindInitializeCounter});
    EXPECT_EQ(event.Allocate(*none), kResultFailed);
    EXPECT_EQ(cycles.Allocate(*none), kResultFailed);

    auto compared = Initialise(4);
    // With this operator the initialisation is turned down and its action stays untaken.
    compared->condition->op = kOperatorWordEqual;
    EXPECT_EQ(event.Allocate(*compared), kResultNotServed) << "an initialisation under a comparison";
    EXPECT_EQ(cycles.Allocate(*compared), kResultNotServed);
    EXPECT_FALSE(compared->actions.front().taken);

    // Offered to the event counter first, while the action is still untaken, so its refusal is due
    // to the kind of action.
    auto timer = Initialise(4, false, kActionKindInitializeTimer, 7);
    EXPECT_EQ(event.Allocate(*timer), kResultNotServed) << "a timer is the cycle counter's";
    EXPECT_EQ(cycles.Allocate(*timer), kResultDone);
    EXPECT_EQ(cycles.GetState(), kStateAllocated) << "a timer allocates the cycle counter at once";
    EXPECT_EQ(cycles.GetJobNumber(), 7);
    EXPECT_TRUE(timer->condition->taken);
    EXPECT_THAT(timer->condition->resources, ElementsAre(&cycles));

    // The cycle counter completes an initialisation an event counter took.
    Cortex_Ax_Counter freeCycles(cpu, kCycleCounterIndex, state);
    // The timer above holds the other cycle counter, hence a fresh one. The event counter takes
    // the action and leaves the condition open, so the same entity is refused there a second time
    // but accepted by the cycle counter, which closes the condition.
    auto init = Initialise(9);
    EXPECT_EQ(event.Allocate(*init), kResultDone);
    EXPECT_FALSE(init->condition->taken);
    EXPECT_EQ(event.Allocate(*init), kResultNotServed) << "a taken action";
    EXPECT_EQ(freeCycles.Allocate(*init), kResultDone);
    EXPECT_TRUE(init->condition->taken);
    EXPECT_EQ(freeCycles.GetCounterTarget(), 9);
    EXPECT_TRUE(freeCycles.IsFree());
    EXPECT_EQ(event.Allocate(*init), kResultNotServed) << "a taken condition";
}

TEST_F(CortexACountersTest, ProgrammingSelectsTheEventAndStartsTheCounter)
{
    Create(3);
    const auto idle = Tail();
    EXPECT_EQ(Counter(2).ProgramLumenTools(), kResultNotServed);
    EXPECT_THAT(idle.RegisterAccesses(), IsEmpty()) << "a free counter";

    const auto tail = Tail();
    Run(Counter(2), 0x11);
    // Selection comes first because the type and count writes go to the selected counter. The
    // count is zeroed before the enable bit, and the monitor's E bit is set last, so counting
    // starts from 0.
    EXPECT_THAT(tail.RegisterAccesses(),
                ElementsAre(Write(kKind13.select, 2), Write(kKind13.eventType, 0x11), Write(kKind13.eventCount, 0),
                            Write(kKind13.enableSet, 1u << 2), Write(kKind13.pmcr, kPmcrE)));

    const auto cycleTail = Tail();
    Run(Cycles(), 0x10000);
    // No selection is needed here. The first write is 0x5: C zeroes the cycle count, and keeping E
    // set lets counter 2 go on running.
    EXPECT_THAT(cycleTail.RegisterAccesses(),
                ElementsAre(Write(kKind13.pmcr, kPmcrE | kPmcrC), Write(kKind13.enableSet, kCycleCounterBit),
                            Write(kKind13.pmcr, kPmcrE)))
        << "the cycle counter reset by its own write";
    EXPECT_EQ(system.pmcrImage, kPmcrE) << "the image keeps no reset bit";
    // The mask is 0x80000004, bit 2 for the event counter and bit 31 for the cycle counter.
    EXPECT_EQ(system.enabledCounters, 1u << 2 | kCycleCounterBit);

    // A failed write answers 9 at once and leaves the counter allocated.
    auto init = Initialise(4);
    auto count = CountingEntity(4, 0x12);
    ASSERT_EQ(Counter(0).Allocate(*init), kResultDone);
    ASSERT_EQ(Counter(0).Allocate(*count), kResultNotServed);
    InjectFault(kEmuTgtLinkFaultRegister, kKind13.eventType);
    const auto failed = Tail();
    EXPECT_EQ(Counter(0).ProgramLumenTools(), kResultFailed);
    // The selection went through and the event type failed, so neither the count nor the enable
    // bit was written.
    EXPECT_THAT(failed.RegisterAccesses(), ElementsAre(Write(kKind13.select, 0)));
    EXPECT_EQ(Counter(0).GetState(), kStateAllocated);
}

TEST_F(CortexACountersTest, AHaltLatchesTheCountWhichAReadGivesAndMayZero)
{
    Create(3);
    Run(Counter(2), 0x11, true);
    Run(Cycles(), 0x10000, true, 4);
    Run(Counter(1), 0x13, false, 5);
    // Set after the Run calls, since programming an event counter writes 0 to this register.
    SetRegister(kKind13.eventCount, 1234);
    SetRegister(kKind13.cycles, 99999);
    SetRegister(kKind13.overflow, 1u << 2);

    const auto latch = Tail();
    // The answer is -1 although the count is latched, so the effect shows only in the log and in
    // later reads.
    EXPECT_EQ(Counter(2).GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(Cycles().GetStopCpuJobNumber(0), -1);
    EXPECT_THAT(latch.RegisterAccesses(),
                ElementsAre(Write(kKind13.select, 2), Read(kKind13.eventCount), Read(kKind13.overflow),
                            Read(kKind13.cycles), Read(kKind13.overflow)));

    uint64_t value = 0;
    bool overflow = false;
    EXPECT_EQ(Counter(2).ReadCounterValue(4, 0, &value, &overflow), kResultFailed) << "another job";
    const auto eventRead = Tail();
    // The value comes from the latch: the log below has no read, just the two writes that zero the
    // counter. The selection is written again even though 2 was selected last.
    EXPECT_EQ(Counter(2).ReadCounterValue(3, 7, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 1234u);
    EXPECT_TRUE(overflow);
    EXPECT_THAT(eventRead.RegisterAccesses(), ElementsAre(Write(kKind13.select, 2), Write(kKind13.eventCount, 0)))
        << "reset on read through the counter selection";

    const auto cycleRead = Tail();
    EXPECT_EQ(Cycles().ReadCounterValue(4, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 99999u);
    EXPECT_FALSE(overflow) << "bit 31 of the overflow flags is clear";
    EXPECT_THAT(cycleRead.RegisterAccesses(), ElementsAre(Write(kKind13.pmcr, kPmcrE | kPmcrC)));

    const auto plainRead = Tail();
    EXPECT_EQ(Counter(1).ReadCounterValue(5, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 0u) << "never latched since programming";
    EXPECT_THAT(plainRead.RegisterAccesses(), IsEmpty()) << "without reset on read nothing is written";

    // A failed latch keeps the count; a counter not counting latches nothing.
    InjectFault(kEmuTgtLinkFaultRegister, kKind13.eventCount);
    SetRegister(kKind13.eventCount, 5);
    EXPECT_EQ(Counter(2).GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(Counter(2).ReadCounterValue(3, 0, &value, &overflow), kResultFailed)
        << "the zeroing write fails, the value given";
    EXPECT_EQ(value, 1234u);
    const auto idle = Tail();
    EXPECT_EQ(Counter(0).GetStopCpuJobNumber(0), -1);
    // Job -1 equals what a free counter reports as its own job, yet the read fails, so matching
    // the job number is not enough.
    EXPECT_EQ(Counter(0).ReadCounterValue(-1, 0, &value, &overflow), kResultFailed);
    EXPECT_THAT(idle.RegisterAccesses(), IsEmpty());
}

TEST_F(CortexACountersTest, TheLastCounterReleasedTurnsTheMonitorOff)
{
    Create(2);
    Run(Counter(0), 0x11);
    Run(Cycles(), 0x10000, false, 4);

    const auto other = Tail();
    // Job 9 does not own the counter, so it goes on counting and no register is touched.
    EXPECT_FALSE(Counter(0).ReleaseLumenTool(9));
    EXPECT_THAT(other.RegisterAccesses(), IsEmpty());

    const auto first = Tail();
    EXPECT_TRUE(Counter(0).ReleaseLumenTool(3));
    // PMCR is not written yet, because bit 31 is still in the enabled mask; clearing that bit
    // below leaves 0 and brings the write that turns E off.
    EXPECT_THAT(first.RegisterAccesses(), ElementsAre(Write(kKind13.enableClear, 1u << 0)));
    EXPECT_TRUE(Counter(0).IsFree());
    EXPECT_EQ(Counter(0).GetJobNumber(), -1);

    const auto last = Tail();
    EXPECT_TRUE(Cycles().ReleaseLumenTool(4));
    EXPECT_THAT(last.RegisterAccesses(),
                ElementsAre(Write(kKind13.enableClear, kCycleCounterBit), Write(kKind13.pmcr, 0)));
    EXPECT_EQ(system.pmcrImage, 0u);
    EXPECT_EQ(system.enabledCounters, 0u);

    Run(Counter(1), 0x11);
    InjectFault(kEmuTgtLinkFaultRegister, kKind13.enableClear);
    // False here does not mean the counter is still held: it is freed even though its enable bit
    // could not be cleared.
    EXPECT_FALSE(Counter(1).ReleaseLumenTool(3)) << "a failed write";
    EXPECT_TRUE(Counter(1).IsFree());
}

TEST_F(CortexACountersTest, TwoSystemsOfTwoKindsKeepTheirOwnNamesAndImages)
{
    constexpr const char* kSecondCpu = "CortexACounters/Arm_1";
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kSecondCpu, true, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kSecondCpu));
    Monitor(kKind9, PmcrWithCounters(1));
    Monitor(kKind13, PmcrWithCounters(1), kSecondCpu);
    Qx::Kel::Lumen::TargetAdapter* const secondCpu = EmuTgtLinkTesting::Adapter(kSecondCpu);
    AnalysisSystemState secondSystem;
    ResourceList secondResources;
    CreateCortexACounters(cpu, 9, resources, system);
    CreateCortexACounters(secondCpu, 13, secondResources, secondSystem);
    // N is 1 on both processors, which gives event counter 0 and the cycle counter.
    ASSERT_EQ(resources.size(), 2u);
    ASSERT_EQ(secondResources.size(), 2u);

    Run(Counter(0), 0x11);
    Run(static_cast<Cortex_Ax_Counter&>(*secondResources[0]), 0x12, false, 4);
    EXPECT_TRUE(static_cast<Cortex_Ax_Counter&>(*secondResources[0]).ReleaseLumenTool(4));
    // Both variables start with the opposite of the expected E bit, so an output left unwritten
    // would fail the checks.
    uint64_t firstPmcr = 0;
    uint64_t secondPmcr = 1;
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(cpuName, kKind9.pmcr, &firstPmcr));
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kSecondCpu, kKind13.pmcr, &secondPmcr));
    EXPECT_EQ(firstPmcr & kPmcrE, kPmcrE) << "the first system's counter still runs";
    EXPECT_EQ(secondPmcr & kPmcrE, 0u) << "the second system's last counter turned its monitor off";
    // Bit 0 is still set in the first system's mask; the release in the second system cleared a
    // bit in its own.
    EXPECT_EQ(system.enabledCounters, 1u);
    EXPECT_EQ(secondSystem.enabledCounters, 0u);

    // The first system still reaches its registers by its kind's names.
    SetRegister(kKind9.eventCount, 77);
    EXPECT_EQ(Counter(0).GetStopCpuJobNumber(0), -1);
    uint64_t value = 0;
    // Starts true so that the false expected below must have been written by the read.
    bool overflow = true;
    EXPECT_EQ(Counter(0).ReadCounterValue(3, 0, &value, &overflow), kResultDone);
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(overflow);
}

}  // namespace
