// The second generation's DSP core target runs the breakpoint, watchpoint
// and counting jobs through the job entry, over the real driver behind the
// spying call tables and the unit model: the calls each job makes, the
// records it hands over, its reports, the count it reads and which job
// halted the core, and that a failed job leaves nothing taken in the unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "evx_testing/log_recorder.h"
#include "ip_testing/access_log.h"
#include "platform_log.h"
#include "q5x_job_test.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using namespace EvxFrameworkTesting;
using SocTesting::SpiedCall;
using Testing::DspFixture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The start action of counter 0 and of counter 1.
constexpr std::int64_t kStartCounter0 = 39;
constexpr std::int64_t kStartCounter1 = 43;
// Also the first of the codes a job's own action can take: 1 halts, 2 interrupts, 3 and 4 drive
// output triggers 0 and 1.
constexpr std::int64_t kHalt = 1;

// Adds readers for the records the spy captured. An index counts the calls of one driver function
// since the last Forget(), not since the start of the test, so Bus(0) after a Forget() belongs to
// the next job.
class Q5xJobs : public Q5xJobTest {
protected:
    Q5EvxBusCmpEvent Bus(std::size_t index) const
    {
        // Argument 1 is the record handed to the driver. If the call was not made, at() throws and
        // the test fails there instead of comparing garbage.
        return spy.Calls("define_buscmp_event").at(index).RecordAt<Q5EvxBusCmpEvent>(1);
    }
    Q5EvxCounterEvent Counter(std::size_t index) const
    {
        return spy.Calls("define_counter_event").at(index).RecordAt<Q5EvxCounterEvent>(1);
    }
    // The id a call handed back through its first argument.
    std::int64_t IdOf(const char* function, std::size_t index) const
    {
        // The id is an output, so it is taken from the state after the call. Tests compare it with
        // the inputs of later calls to prove that events, expressions and actions are wired
        // together.
        return spy.Calls(function).at(index).After(0);
    }
};

// Shows both routes of one job. The precise unit takes the skip count itself, so no counter is
// defined; the comparator route has to build the same behaviour from an event, a counter and two
// actions.
TEST_F(Q5xJobs, HaltAtOneAddressWithSkipCountIsPreciseElseAComparatorWithACounter)
{
    auto target = MakeTarget();
    auto job = JobAt("Breakpoint", 0x1000);
    AddInteger(job.get(), "Skip Count", 5);
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    // "open" appears because the target connects to the driver with its first job. The second run
    // below does not list it again.
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "set_precise_bp"));
    const SpiedCall precise = spy.Calls("set_precise_bp").at(0);
    EXPECT_EQ(precise.Value(0), 0x1000);
    EXPECT_EQ(precise.Value(1), 5);
    EXPECT_EQ(precise.Value(2), kFirstJob);

    // No precise breakpoint free: the same job on a comparator, whose event
    // starts a counter reloaded with the skip count; the counter halts.
    Forget();
    // Status 18 means no precise unit is free and leads to the comparator. Another status, such as
    // 26 in the failure table further down, is reported and ends the job.
    spy.FailAt("set_precise_bp", 1, 18);
    // The number rises by one because this is a new run. Within it add_job is called once, so the
    // fallback keeps the number it already had when the precise attempt failed.
    EXPECT_EQ(Run(*target, job.get()), kFirstJob + 1);
    EXPECT_THAT(spy.Names(),
                ElementsAre("add_job", "set_precise_bp", "define_buscmp_event", "define_counter_event",
                            "define_action", "define_job", "define_action", "define_job", "program_job"));
    const Q5EvxBusCmpEvent bus = Bus(0);
    // Bus 2 carries program addresses; watchpoints use 0 and 1, the two data buses. Comparison 2
    // is equality, while a range uses 3 for its lower and 1 for its upper bound.
    EXPECT_EQ(bus.bus, 2);
    EXPECT_EQ(bus.comparison, 2);
    EXPECT_EQ(bus.address, 0x1000u);
    EXPECT_EQ(bus.size, 2);
    // The bit for 32-bit accesses in the width mask, alone, where a watchpoint without "Access
    // Width" has all four bits, 15.
    EXPECT_EQ(bus.access_widths, 4);
    EXPECT_EQ(bus.range_mark, 0);
    EXPECT_EQ(Counter(0).reload_value, 5);
    EXPECT_EQ(Counter(0).counter_mode, 0);
    EXPECT_EQ(Counter(0).extended_mode, 0);
    // Two stages: the address match starts the counter, and the counter's event halts. The ids
    // checked next prove the chain, since swapped events would give the same list of actions.
    EXPECT_THAT(Actions(), ElementsAre(kStartCounter0, kHalt));
    EXPECT_EQ(spy.Calls("define_action").at(0).Value(2), IdOf("define_buscmp_event", 0));
    EXPECT_EQ(spy.Calls("define_action").at(1).Value(2), IdOf("define_counter_event", 0));
    // The failed precise attempt was recovered, so the user must not see an error for it.
    EXPECT_THAT(errors.Reports(), IsEmpty());
}

// A precise unit can skip hits but is not asked to count cycles. The job goes straight to a
// comparator although it halts at one address and the precise units are free.
TEST_F(Q5xJobs, CycleCountNeverUsesAPreciseUnit)
{
    auto target = MakeTarget();
    auto job = JobAt("Breakpoint", 0x1000);
    AddInteger(job.get(), "Cycle Count", 100);
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_buscmp_event", "define_counter_event",
                                         "define_action", "define_job", "define_action", "define_job", "program_job"));
    EXPECT_EQ(Counter(0).reload_value, 100);
    // Mode 2 counts cycles, where the skip count above used mode 0. The count itself goes into the
    // reload value in both cases.
    EXPECT_EQ(Counter(0).counter_mode, 2);
    // Entry 2 of counter 0's actions, the same start action.
    EXPECT_THAT(Actions(), ElementsAre(kStartCounter0, kHalt));
}

// Both bounds belong to the range: at or above 0x100 and at or below 0x1FF. A range is not offered
// to a precise unit, so set_precise_bp is missing from the calls.
TEST_F(Q5xJobs, RangeIsTwoComparatorsAnded)
{
    auto target = MakeTarget();
    auto job = JobOver("Breakpoint", 0x100, 0x1FF);
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_buscmp_event", "define_buscmp_event",
                                         "define_expr", "define_action", "define_job", "program_job"));
    EXPECT_EQ(Bus(0).comparison, 3);
    EXPECT_EQ(Bus(0).address, 0x100u);
    EXPECT_EQ(Bus(1).comparison, 1);
    EXPECT_EQ(Bus(1).address, 0x1FFu);
    // Both halves carry the mark 2; a comparator that stands alone has 0.
    EXPECT_EQ(Bus(0).range_mark, 2);
    EXPECT_EQ(Bus(1).range_mark, 2);
    const SpiedCall expression = spy.Calls("define_expr").at(0);
    // Operation 5 is AND, 4 is OR and 1 is always true. With OR here, every address would satisfy
    // one of the two bounds.
    EXPECT_EQ(expression.Value(1), 5);
    EXPECT_EQ(expression.Value(2), IdOf("define_buscmp_event", 0));
    EXPECT_EQ(expression.Value(3), IdOf("define_buscmp_event", 1));
}

// A job gets one action even if several are ticked. The rows fix the precedence: halt, then
// interrupt, then the output trigger. In the first row all three are asked for and just action 1
// is defined.
TEST_F(Q5xJobs, JobActionIsTheFirstSelectedAndNoneFailsSilently)
{
    const struct {
        const char* what;
        bool halt;
        bool interrupt;
        const char* outputTrigger;  // null: no output trigger
        std::vector<std::int64_t> actions;
    } cases[] = {
        {"halt and interrupt", true, true, "EVX_TRIGOUT_1", {1}},
        {"interrupt and a trigger", false, true, "EVX_TRIGOUT_0", {2}},
        {"trigger 0", false, false, "EVX_TRIGOUT_0", {3}},
        {"trigger 1", false, false, "EVX_TRIGOUT_1", {4}},
    };
    for (const auto& c : cases) {
        // A range keeps the precise units out of it, so the halting row also goes through
        // define_action and can be compared with the others.
        auto job = JobOver("Breakpoint", 0x100, 0x1FF);
        AddNode(job.get(), "Action Type");
        AddBoolean(job.get(), "Halt CPU", c.halt);
        AddBoolean(job.get(), "Generate Interrupt", c.interrupt);
        // Set in every row, because the trigger's name is ignored without it.
        AddBoolean(job.get(), "Generate Output Trigger", true);
        AddText(job.get(), "Output Trigger", c.outputTrigger);
        // A new target per row, which starts numbering at kFirstJob again.
        auto target = MakeTarget();
        Forget();
        EXPECT_EQ(Run(*target, job.get()), kFirstJob) << c.what;
        EXPECT_THAT(Actions(), ElementsAreArray(c.actions)) << c.what;
    }

    // Nothing selected: the job fails without a report, and its number is
    // used up.
    auto target = MakeTarget();
    // One address, yet no precise breakpoint is tried, since the job is not a plain halt. The
    // comparator is defined before the missing action is noticed, and remove_job then gives it
    // back.
    auto nothing = JobAt("Breakpoint", 0x1000);
    AddNode(nothing.get(), "Action Type");
    AddBoolean(nothing.get(), "Halt CPU", false);
    Forget();
    EXPECT_EQ(Run(*target, nothing.get()), -1);
    EXPECT_THAT(errors.Reports(), IsEmpty());
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_buscmp_event", "remove_job"));
    EXPECT_THAT(RemovedJobs(), ElementsAre(kFirstJob));
    auto halt = JobOver("Breakpoint", 0x100, 0x1FF);
    // The failed job's number is not handed out again, so a caller holding it cannot mistake the
    // next job for it.
    EXPECT_EQ(Run(*target, halt.get()), kFirstJob + 1);
}

// A data access can arrive on either bus, so a watchpoint defines the same comparator on both and
// joins them with OR. The data qualifier differs per bus as well as per direction: 3 and 4 for
// reads, 1 and 2 for writes.
TEST_F(Q5xJobs, WatchpointComparatorsOnBothDataBuses)
{
    const struct {
        const char* what;
        const char* memory;  // null: no "Memory"
        bool withData;
        std::int32_t accessKind;
        std::int32_t qualifiers[2];  // DA0, DA1
    } cases[] = {
        {"no memory kind: any access but reads", nullptr, false, 1, {0, 0}},
        {"reads with data", "Read", true, 0, {3, 4}},
        {"writes with data", "Write", true, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        auto target = MakeTarget();
        auto job = JobAt("Watchpoint", 0x2000);
        if (c.memory != nullptr) {
            AddText(job.get(), "Memory", c.memory);
        }
        if (c.withData) {
            AddText(job.get(), "With Data", "Yes");
            AddText(job.get(), "Data Size", "16 Bit");
            AddInteger(job.get(), "Data Value", 0x1234);
            AddInteger(job.get(), "Data Mask", 0xFFFF);
        }
        // Drops what the previous row recorded. Without it Bus(0) and Bus(1) would still show the
        // first row's comparators.
        Forget();
        // Stops the test at once, because a job that failed may not have defined the two
        // comparators read below.
        ASSERT_GE(Run(*target, job.get()), kFirstJob) << c.what << ::testing::PrintToString(errors.Messages());
        EXPECT_THAT(Operations(), ElementsAre(4)) << c.what << ": DA0 OR DA1";
        for (std::size_t bus = 0; bus < 2; ++bus) {
            const Q5EvxBusCmpEvent record = Bus(bus);
            // Bus 0 is defined before bus 1, so the call's index doubles as the bus number.
            EXPECT_EQ(record.bus, static_cast<std::int32_t>(bus)) << c.what;
            EXPECT_EQ(record.address, 0x2000u) << c.what;
            EXPECT_EQ(record.access_kind, c.accessKind) << c.what;
            EXPECT_EQ(record.data_qualifier, c.qualifiers[bus]) << c.what;
            EXPECT_EQ(record.access_widths, 15) << c.what << ": no \"Access Width\"";
            // Size code 1 is 16 bits. Without data the size stays at the widest, 3, and the value
            // is 0.
            EXPECT_EQ(record.size, c.withData ? 1 : 3) << c.what;
            EXPECT_EQ(record.data_value, c.withData ? 0x1234u : 0u) << c.what;
        }
    }
}

// Both jobs step through a state machine: the first address moves it to state 2, and what follows
// counts there. A chained breakpoint therefore halts at 0x400 after 0x300 was passed, not at 0x400
// alone.
TEST_F(Q5xJobs, ChainedAndWatchdogAlwaysHaltThroughTheTwoStates)
{
    // The two addresses are separate points in a fixed order, unlike the start and end of a range,
    // so they have entries of their own in the tree.
    const auto chained = [] {
        auto job = NewJob("Chained Breakpoint");
        AddLocation(job.get(), "First Location", 0x300);
        AddLocation(job.get(), "Second Location", 0x400);
        return job;
    };
    const auto watchdog = [] {
        auto job = JobOver("Watchdog Timer", 0x100, 0x200);
        // Neither count reaches the watchdog's counter.
        AddInteger(job.get(), "Skip Count", 7);
        // Other jobs would put such a count into the counter's reload value. Here the last check
        // of the test shows that it stays at all ones.
        AddInteger(job.get(), "Cycle Count", 9);
        return job;
    };
    const struct {
        const char* what;
        Held<IProperty> job;
        std::vector<std::string> calls;
        std::vector<std::int64_t> actions;
        std::vector<std::uint32_t> addresses;
    } cases[] = {
        {"chained",
         chained(),
         {"open", "add_job", "define_state_event", "define_buscmp_event", "define_expr", "define_action", "define_job",
          "define_state_event", "define_buscmp_event", "define_expr", "define_action", "define_job", "program_job"},
         {5, kHalt},
         {0x300, 0x400}},
        {"watchdog",
         watchdog(),
         {"open",          "add_job",          "define_counter_event", "define_state_event",  "define_buscmp_event",
          "define_expr",   "define_action",    "define_job",           "define_state_event",  "define_buscmp_event",
          "define_expr",   "define_action",    "define_action",        "define_job",          "define_action",
          "define_job",    "define_expr",      "define_action",        "define_job",          "program_job"},
         // State 1 moves on, the end location ends and stops the counter,
         // state 2 starts it, the counter in state 2 halts.
         {5, 8, 40, kStartCounter0, kHalt},
         {0x100, 0x200}},
    };
    for (const auto& c : cases) {
        // An action list asking for an interrupt only is not read.
        AddNode(c.job.get(), "Action Type");
        // For an ordinary breakpoint this list would give action 2. These jobs are still expected
        // to end with a halt, hence the kHalt in both action lists.
        AddBoolean(c.job.get(), "Generate Interrupt", true);
        auto target = MakeTarget();
        Forget();
        EXPECT_EQ(Run(*target, c.job.get()), kFirstJob) << c.what << ::testing::PrintToString(errors.Messages());
        EXPECT_THAT(spy.Names(), ElementsAreArray(c.calls)) << c.what;
        EXPECT_THAT(Actions(), ElementsAreArray(c.actions)) << c.what;
        // State 1 is defined first, then state 2. Each call passes its state number as argument 2.
        EXPECT_THAT(Arguments("define_state_event", 2), ElementsAre(1, 2)) << c.what;
        for (const SpiedCall& state : spy.Calls("define_state_event")) {
            const Q5EvxStateEvent record = state.RecordAt<Q5EvxStateEvent>(1);
            EXPECT_EQ(record.reserved, 0) << c.what;
            EXPECT_EQ(record.two_machines, 1) << c.what;
            EXPECT_EQ(record.state_flag, 1) << c.what;
        }
        // Every location takes one equality comparator, so the addresses come in the order in
        // which the states use them.
        for (std::size_t index = 0; index < c.addresses.size(); ++index) {
            EXPECT_EQ(Bus(index).address, c.addresses[index]) << c.what;
        }
        // Every expression joins an event with its state.
        for (const std::int64_t operation : Operations()) {
            // Operation 5, AND, keeps an address from counting in the wrong state. In the watchdog
            // it also joins the counter's event with state 2.
            EXPECT_EQ(operation, 5) << c.what;
        }
    }
    // The watchdog's counter keeps the reset reload value.
    EXPECT_EQ(static_cast<std::uint32_t>(Counter(0).reload_value), 0xFFFFFFFFu);
}

// With no range to wait for, the start action hangs on an expression that is always true. The one
// address given in the tree plays no part, and no comparator is defined for it.
TEST_F(Q5xJobs, CyclesWithoutRangeCountFromAlwaysTrueAndTheSecondCounterStartsWith43)
{
    auto target = MakeTarget();
    auto job = JobAt("Profile Cycles", 0x100);
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    // One action for two define_job calls: the counter is started, but its event carries no halt
    // or other action, so profiling does not stop the core.
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_counter_event", "define_expr", "define_action",
                                         "define_job", "define_job", "program_job"));
    const SpiedCall alwaysTrue = spy.Calls("define_expr").at(0);
    EXPECT_EQ(alwaysTrue.Value(1), 1);
    EXPECT_EQ(alwaysTrue.Value(2), 0);
    EXPECT_EQ(alwaysTrue.Value(3), 0);
    // The counter runs down from all ones, which is why a count is later found by subtracting the
    // value read from 0xFFFFFFFF.
    EXPECT_EQ(static_cast<std::uint32_t>(Counter(0).reload_value), 0xFFFFFFFFu);
    EXPECT_THAT(Actions(), ElementsAre(kStartCounter0));
    // The target remembers which job holds which counter. Reading a count goes by this record, so
    // it has to match the number that the run returned.
    EXPECT_EQ(target->CounterOwner(0).job, kFirstJob);

    // Counter 0 is taken: the next counting job gets counter 1.
    Forget();
    EXPECT_EQ(Run(*target, job.get()), kFirstJob + 1);
    // The driver hands back the number of the counter it chose in argument 2. The target must then
    // pick the start action that belongs to it, 43 and not 39.
    EXPECT_EQ(spy.Calls("define_counter_event").at(0).After(2), 1);
    EXPECT_THAT(Actions(), ElementsAre(kStartCounter1));
    EXPECT_EQ(target->CounterOwner(1).job, kFirstJob + 1);
}

// The selection is checked before the driver is asked for a job. Nothing has to be removed, and
// the next job still gets kFirstJob, unlike a breakpoint without an action, which uses up its
// number.
TEST_F(Q5xJobs, CountEventWithoutEventsTakesNoJobNumber)
{
    const int database = CreatePropertyDBByName("EVXT_property_cvn2_q5.xml", 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto target = MakeTarget();
    auto nothing = DatabaseJob(database, "Count Event");
    // Makes sure the tree really holds the event list, so that the failure below comes from
    // nothing being ticked and not from an empty tree.
    ASSERT_NE(FindProperty(nothing.get(), "Event Category"), nullptr);
    EXPECT_EQ(Run(*target, nothing.get()), -1);
    EXPECT_THAT(spy.Names(), ElementsAre("open"));
    EXPECT_THAT(errors.Reports(), IsEmpty());
    auto cycles = JobAt("Profile Cycles", 0x100);
    EXPECT_EQ(Run(*target, cycles.get()), kFirstJob);
}

// Fixes the exact sequence of calls, since later calls need the ids that earlier ones return:
// events first, then expressions over them, then actions and jobs, and program_job last.
TEST_F(Q5xJobs, TheOtherJobsCallTheDriverInTheirOrder)
{
    const int database = CreatePropertyDBByName("EVXT_property_cvn2_q5.xml", 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    const auto watchpoint = [] {
        auto job = JobAt("Watchpoint", 0x2000);
        AddInteger(job.get(), "Skip Count", 4);
        return job;
    };
    const auto events = [database] {
        auto job = DatabaseJob(database, "Count Event");
        // One event has to be ticked, or the job would fail before its first call. The event is
        // ANDed with the two bounds, which makes two AND expressions.
        Tick(FindProperty(job.get(), "L1D miss"));
        AddLocation(job.get(), "Start Location", 0x100);
        AddLocation(job.get(), "End Location", 0x1FF);
        return job;
    };
    const auto marker = [] {
        auto job = JobAt("Trace", 0x100);
        // Makes the job end with action 37 in place of the halt. The cycle count still puts a
        // counter in between, started by the comparator as for a breakpoint.
        AddText(job.get(), "Actions", "Insert Trace Marker");
        AddText(job.get(), "Trigger Type", "PC");
        AddInteger(job.get(), "Cycle Count", 10);
        return job;
    };
    const struct {
        const char* what;
        Held<IProperty> job;
        std::vector<std::string> calls;
        // For the data accesses {5, 5, 4} reads as one range per data bus, each an AND of two
        // comparators, and an OR of the two ranges. That takes four comparators in all.
        std::vector<std::int64_t> operations;
        std::vector<std::int64_t> actions;
    } cases[] = {
        {"watchpoint with a skip count",
         watchpoint(),
         {"add_job", "define_buscmp_event", "define_buscmp_event", "define_expr", "define_counter_event",
          "define_action", "define_job", "define_action", "define_job", "program_job"},
         {4},
         {kStartCounter0, kHalt}},
        {"cycles in a range",
         JobOver("Profile Cycles", 0x100, 0x1FF),
         {"add_job", "define_buscmp_event", "define_buscmp_event", "define_expr", "define_counter_event",
          "define_action", "define_job", "define_job", "program_job"},
         {5},
         {kStartCounter0}},
        {"events in a range",
         events(),
         {"add_job", "define_signal_event", "define_buscmp_event", "define_buscmp_event", "define_expr", "define_expr",
          "define_counter_event", "define_action", "define_job", "define_job", "program_job"},
         {5, 5},
         {kStartCounter0}},
        {"data accesses in a range",
         JobOver("Data Access Count", 0x8000, 0x80FF),
         {"add_job", "define_buscmp_event", "define_buscmp_event", "define_expr", "define_buscmp_event",
          "define_buscmp_event", "define_expr", "define_expr", "define_counter_event", "define_action", "define_job",
          "define_job", "program_job"},
         {5, 5, 4},
         {kStartCounter0}},
        {"trace marker after a cycle count",
         marker(),
         {"add_job", "define_buscmp_event", "define_counter_event", "define_action", "define_job", "define_action",
          "define_job", "program_job"},
         {},
         {kStartCounter0, 37}},
    };
    for (const auto& c : cases) {
        auto target = MakeTarget();
        // Connects ahead of Forget(), so the expected lists can leave out "open" and begin with
        // add_job.
        ASSERT_TRUE(target->EnsureDriverConnected(errors.Callback()));
        Forget();
        EXPECT_EQ(Run(*target, c.job.get()), kFirstJob) << c.what << ::testing::PrintToString(errors.Messages());
        EXPECT_THAT(spy.Names(), ElementsAreArray(c.calls)) << c.what;
        EXPECT_THAT(Operations(), ElementsAreArray(c.operations)) << c.what;
        EXPECT_THAT(Actions(), ElementsAreArray(c.actions)) << c.what;
    }
}

// Example: 0xFFFFFFFF minus 0xFFFFFF9B is 0x64, so 100 was counted. The overflow status is passed
// on beside the count and does not alter it, as the two rows with that value show.
TEST_F(Q5xJobs, CountIsAllOnesMinusTheValueReadAndStatusOneIsOverflow)
{
    auto target = MakeTarget();
    auto job = JobAt("Profile Cycles", 0x100);
    const std::int32_t number = Run(*target, job.get());
    ASSERT_EQ(number, kFirstJob);
    // The counter's value is read from its reload register, 176 for counter 0.
    constexpr std::uint32_t kCounter0Value = 176;
    const struct {
        std::uint32_t value;
        bool status;
        std::uint64_t count;
    } cases[] = {{0xFFFFFFFF, false, 0}, {0xFFFFFF9B, false, 100}, {0xFFFFFF9B, true, 100}, {0, true, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        // The value and status are planted in the unit model, so the read goes through the real
        // driver and no counting is needed.
        unit.set_unit_register(kCounter0Value, c.value);
        unit.set_counter_status(0, c.status);
        // Starts at 7, a value no row expects, so a call that returned 0 without writing its
        // outputs would be noticed.
        std::uint64_t count = 7;
        std::uint8_t overflow = 7;
        EXPECT_EQ(target->_JobGetCounterValue(number, &count, &overflow, errors.Callback()), 0);
        EXPECT_EQ(count, c.count) << c.value;
        EXPECT_EQ(overflow, c.status ? 1 : 0) << c.value;
        // The raw register value is kept with the owner, not the count derived from it.
        EXPECT_EQ(target->CounterOwner(0).value, c.value);
        EXPECT_EQ(target->CounterOwner(0).overflow, c.status);
    }

    // A job that owns no counter, and a negative one (counter 1 is free):
    // nothing read, nothing reported.
    Forget();
    // The -1 guards against a free counter passing for one that is owned by job -1; number + 1
    // stands for a job that was not run.
    for (const std::int32_t other : {number + 1, -1}) {
        std::uint64_t count = 7;
        std::uint8_t overflow = 7;
        EXPECT_EQ(target->_JobGetCounterValue(other, &count, &overflow, errors.Callback()), -1) << other;
    }
    EXPECT_THAT(spy.Names(), IsEmpty());

    // A failing read returns -1 like a job without a counter. The difference for the caller is the
    // report, which carries the driver's status 21 as its code.
    spy.FailAt("utility_read_counter", 1, 21);
    std::uint64_t count = 0;
    std::uint8_t overflow = 0;
    EXPECT_EQ(target->_JobGetCounterValue(number, &count, &overflow, errors.Callback()), -1);
    EXPECT_THAT(errors.Messages(), ElementsAre(DriverReport("Read EVX counter value failed", 21)));
    EXPECT_EQ(errors.Reports().at(0).code, 21);
}

// The cause is found from the unit's status and matched to a job, so the breakpoint has to be set
// through the target first: that is what ties the precise unit to a job number.
TEST_F(Q5xJobs, HaltCauseIsTheJobOfStatusKindTwo)
{
    auto target = MakeTarget();
    auto job = JobAt("Breakpoint", 0x1000);
    ASSERT_EQ(Run(*target, job.get()), kFirstJob);
    // Precise breakpoint 1, the first without a counter, which a breakpoint
    // without skip count takes, halted the core.
    unit.set_cpu_register("DBGSTAT", 1u << 21 | 1u << 18);
    // The program counter stands at the breakpoint's address, as it would after a real halt there.
    unit.set_cpu_register("PC", 0x1000);
    EXPECT_EQ(target->_GetWhatJobCausedHalt(errors.Callback()), kFirstJob);
    unit.set_cpu_register("DBGSTAT", 0);
    // No cause in the status register is an ordinary answer, -1 without a report. The failing
    // driver call further down also gives -1, but with one.
    EXPECT_EQ(target->_GetWhatJobCausedHalt(errors.Callback()), -1);
    EXPECT_THAT(errors.Reports(), IsEmpty());

    Forget();
    spy.FailAt("utility_job_status", 1, 21);
    EXPECT_EQ(target->_GetWhatJobCausedHalt(errors.Callback()), -1);
    EXPECT_THAT(errors.Messages(), ElementsAre(DriverReport("Error retrieving job status", 21)));
}

// Each case after the first breaks one condition for a precise breakpoint. The check asks whether
// a unit is available; it does not run the job or take the unit.
TEST_F(Q5xJobs, PreciseBreakpointOnlyForAHaltAtOneAddressWithoutCyclesAndAFreeUnitWithCounter)
{
    evx_testing::log_recorder platformLog(PLATFORM_LOG_FUNCTION_ENTRY);
    auto target = MakeTarget();
    // Takes a plain function pointer, which a lambda without captures converts to. An edit that
    // needs a local variable would not compile here.
    const auto breakpoint = [](void (*edit)(IProperty*)) {
        auto job = JobAt("Breakpoint", 0x1000);
        edit(job.get());
        return job;
    };
    const struct {
        const char* what;
        Held<IProperty> job;
        bool fits;
    } cases[] = {
        {"halt at one address", breakpoint([](IProperty*) {}), true},
        {"a range", JobOver("Breakpoint", 0x100, 0x200), false},
        {"a cycle count", breakpoint([](IProperty* job) { AddInteger(job, "Cycle Count", 5); }), false},
        {"an interrupt too",
         breakpoint([](IProperty* job) {
             AddNode(job, "Action Type");
             AddBoolean(job, "Halt CPU", true);
             AddBoolean(job, "Generate Interrupt", true);
         }),
         false},
    };
    for (const auto& c : cases) {
        Forget();
        EXPECT_EQ(target->_HasPreciseBP(c.job.get(), errors.Callback()), c.fits) << c.what;
        // Only a breakpoint that fits asks the driver, for a unit with a
        // counter.
        EXPECT_THAT(Arguments("has_precise_bp", 0), ElementsAreArray(c.fits ? std::vector<std::int64_t>{1}
                                                                             : std::vector<std::int64_t>{}))
            << c.what;
    }
    Forget();
    // Here 0 is the driver's answer "none available", not a success code. The job would fit, so
    // the refusal comes from the driver's answer, and the log line records it.
    spy.FailAt("has_precise_bp", 1, 0);
    EXPECT_FALSE(target->_HasPreciseBP(cases[0].job.get(), errors.Callback()));
    EXPECT_THAT(platformLog.lines(PLATFORM_LOG_FUNCTION_ENTRY),
                Contains("4 EvxTrace::Corvane2::TargetQ5_t::_HasPreciseBP: (none)"));
}

// Walks through the stages of building a job and lets one driver call fail in each. Whatever the
// stage, the run must return -1 and give back the job it had added, together with what was defined
// under it.
TEST_F(Q5xJobs, EachFailureIsReportedOnceWithoutErrorBaseAndTheJobRemoved)
{
    const auto point = [] { return JobAt("Breakpoint", 0x1000); };
    const auto skipped = [](const char* kind) {
        // The range forces the comparator route, and the skip count adds the counter and its start
        // action, so the later failure points are reached.
        return [kind] {
            auto job = JobOver(kind, 0x100, 0x200);
            AddInteger(job.get(), "Skip Count", 2);
            return job;
        };
    };
    const auto chained = [] {
        auto job = NewJob("Chained Breakpoint");
        AddLocation(job.get(), "First Location", 0x300);
        AddLocation(job.get(), "Second Location", 0x400);
        return job;
    };
    const auto watchdog = [] { return JobOver("Watchdog Timer", 0x100, 0x200); };
    const auto cycles = [] { return JobAt("Profile Cycles", 0x100); };
    const struct {
        const char* what;
        std::function<Held<IProperty>()> job;
        const char* failing;
        // Picks one of several calls to the same function. The second define_buscmp_event of a
        // range is its upper bound, hence the message about LTEQ.
        int occurrence;
        // Two messages mean that two levels spoke up: the step that called the driver gives the
        // status, and the breakpoint job adds what it was doing. A watchpoint with the same
        // failing counter adds nothing.
        std::vector<std::string> messages;
    } cases[] = {
        {"add job", point, "add_job", 1, {DriverReport("Add job failed", 26)}},
        {"precise breakpoint", point, "set_precise_bp", 1, {DriverReport("Error encountered while setting HWBP", 26)}},
        {"pc event", skipped("Breakpoint"), "define_buscmp_event", 2,
         {DriverReport("Define LTEQ bus failed", 26), "Error encountered while setting HWBP"}},
        {"breakpoint skip counter", skipped("Breakpoint"), "define_counter_event", 1,
         {DriverReport("Define counter failed", 26), "Error encountered while setting HWBP skip count"}},
        {"watchpoint skip counter", skipped("Watchpoint"), "define_counter_event", 1,
         {DriverReport("Define counter failed", 26)}},
        {"start action", skipped("Breakpoint"), "define_action", 1,
         {DriverReport("Define start counter action failed", 26)}},
        {"dual state", chained, "define_state_event", 2, {DriverReport("Define dual state failed", 26)}},
        {"chained action", chained, "define_action", 1, {DriverReport("Define action failed", 26)}},
        {"assigned state", watchdog, "define_expr", 3,
         {DriverReport("Define AND expression failed for assigned state", 26)}},
        {"always true", cycles, "define_expr", 1, {DriverReport("Define ALWAYS TRUE expression failed", 26)}},
        {"counting start", cycles, "define_action", 1, {DriverReport("Define start counter action failed", 26)}},
        {"bound", chained, "define_job", 2, {DriverReport("Define job failed", 26)}},
        {"programmed", watchdog, "program_job", 1, {DriverReport("Program job failed", 26)}},
    };
    for (const auto& c : cases) {
        auto target = MakeTarget();
        auto job = c.job();
        Forget();
        // Status 26 and not 18, because 18 from set_precise_bp would start the fallback to a
        // comparator instead of an error.
        spy.FailAt(c.failing, c.occurrence, 26);
        EXPECT_EQ(Run(*target, job.get()), -1) << c.what;
        // Compares the whole list, so a repeated or additional report fails the row too.
        EXPECT_EQ(errors.Messages(), c.messages) << c.what;
        // When add_job itself fails there is no job to remove, and calling remove_job would be
        // wrong.
        const bool added = std::string(c.failing) != "add_job";
        EXPECT_THAT(RemovedJobs(), ElementsAreArray(added ? std::vector<std::int64_t>{kFirstJob}
                                                          : std::vector<std::int64_t>{}))
            << c.what;
    }
}

// A breakpoint that halts after a cycle count takes a comparator and one of
// the unit's two counters.
Held<IProperty> CountedBreakpoint()
{
    // The cycle count is what keeps the job off the precise units, so that a leaked counter or
    // comparator would show.
    auto job = JobAt("Breakpoint", 0x1000);
    AddInteger(job.get(), "Cycle Count", 50);
    return job;
}

// A leak would stay unseen in a single failing run. The test therefore fails two jobs in different
// ways, by a fault of the adapter and by an exception, and then fills both counters.
TEST_F(Q5xJobs, FailedJobLeavesTheUnitsResourcesFree)
{
    auto target = MakeTarget();
    auto job = CountedBreakpoint();
    // The driver is open; a fault of the target adapter strikes the fifth
    // access of the next job, while program_job writes its comparator.
    const std::int32_t first = Run(*target, job.get());
    ASSERT_EQ(first, kFirstJob);
    // Gives back the counter and comparator of the successful run, which would otherwise still be
    // taken when the two final jobs need both counters.
    target->RemoveJob(first, false, errors.Callback());
    Forget();
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(DspFixture::kQ5Processor, kEmuTgtLinkFaultNthCall, 5, nullptr, 5));
    EXPECT_EQ(Run(*target, job.get()), -1);
    ASSERT_EQ(errors.Reports().size(), 1u);
    // Only the beginning is fixed, as the rest of the message is the text for the adapter's
    // failure.
    EXPECT_THAT(errors.Reports()[0].message, HasSubstr("Program job failed: "));
    EXPECT_THAT(RemovedJobs(), ElementsAre(first + 1));

    // The same after a caught exception, which only the log sees.
    evx_testing::log_recorder platformLog(PLATFORM_LOG_ERROR);
    Forget();
    // The last argument selects an exception whose text, "spied failure", ends up in the log. With
    // false, as in the next test, the log gets a general text instead.
    spy.ThrowAt("program_job", 1, true);
    EXPECT_EQ(Run(*target, job.get()), -1);
    EXPECT_THAT(errors.Reports(), IsEmpty());
    // The number moves on after each failed job, and the job is removed although the exception cut
    // the run short.
    EXPECT_THAT(RemovedJobs(), ElementsAre(first + 2));
    EXPECT_THAT(platformLog.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 EvxTrace::Corvane2::TargetQ5_t::_JobHardwareBreakpoint: spied failure"));

    // Both counters are free again: two such jobs are taken at once.
    Forget();
    // Both jobs stay in the unit and each needs one of its two counters. Had either failed job
    // kept one, the second run here would return -1.
    EXPECT_EQ(Run(*target, job.get()), first + 3);
    EXPECT_EQ(Run(*target, job.get()), first + 4);
    EXPECT_THAT(errors.Reports(), IsEmpty());
    // Unordered, since it does not matter which of the two jobs got which counter.
    EXPECT_THAT((std::vector<std::int32_t>{target->CounterOwner(0).job, target->CounterOwner(1).job}),
                UnorderedElementsAre(first + 3, first + 4));
}

// An exception that carries no text must not leave the hook either. The log then names the hook
// twice, as the place and in the message, and the user gets no report.
TEST_F(Q5xJobs, OtherExceptionsAreLoggedByTheHooksName)
{
    evx_testing::log_recorder platformLog(PLATFORM_LOG_ERROR);
    auto target = MakeTarget();
    // Strikes after add_job and the counter definition, so there is already something to clean up
    // when the exception arrives.
    spy.ThrowAt("define_state_event", 1, false);
    auto job = JobOver("Watchdog Timer", 0x100, 0x200);
    EXPECT_EQ(Run(*target, job.get()), -1);
    EXPECT_THAT(RemovedJobs(), ElementsAre(kFirstJob));
    EXPECT_THAT(errors.Reports(), IsEmpty());
    EXPECT_THAT(platformLog.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 EvxTrace::Corvane2::TargetQ5_t::_JobWatchdogBreakpoint: Unexpected exception "
                            "encountered in TargetQ5_t::_JobWatchdogBreakpoint"));
}

// Each adapter access is a round trip to the probe on real hardware: worth
// knowing how many one breakpoint takes, on a precise unit and on a
// comparator.
TEST_F(Q5xJobs, AdapterAccessesOfOneBreakpointJob)
{
    auto target = MakeTarget();
    // Connecting makes accesses of its own, which would otherwise be counted for the first
    // breakpoint.
    ASSERT_TRUE(target->EnsureDriverConnected(errors.Callback()));
    for (const bool precise : {true, false}) {
        auto job = JobAt("Breakpoint", 0x1000);
        if (!precise) {
            // Status 18 turns the same job into a comparator breakpoint, so the two printed
            // figures differ by route and not by what was asked for.
            spy.FailAt("set_precise_bp", 1, 18);
        }
        // The log keeps growing through the test. Remembering its length before the run lets the
        // accesses of this one job be cut out afterwards.
        const std::size_t mark = EmuTgtLinkTesting::AccessLogLines(DspFixture::kQ5Processor).size();
        ASSERT_GE(Run(*target, job.get()), kFirstJob) << ::testing::PrintToString(errors.Messages());
        const std::vector<std::string> accesses = IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark);
        std::cout << (precise ? "Precise breakpoint: " : "Breakpoint on a comparator: ") << accesses.size()
                  << " adapter accesses\n";
        for (const std::string& line : accesses) {
            std::cout << "  " << line << "\n";
        }
        // No number is fixed, so a change in the access count shows in the printed output and does
        // not fail the test. An empty list would mean that the job never reached the adapter.
        EXPECT_FALSE(accesses.empty());
        Forget();
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
