// The breakpoint and watchpoint jobs of both DSP core targets, run through
// the job entry over the real drivers: the driver calls each job makes, its
// reports, and that a failed job leaves nothing taken in the driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_target_access.h"
#include "corvane3_testing/dsp_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_model.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/evx_call_spy.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using EvxFrameworkTesting::AddBoolean;
using EvxFrameworkTesting::AddInteger;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddNode;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using ReferenceCounting::Held;
using Testing::DspFixture;
using Testing::EvxCallSpy;
using Testing::SpiedCall;
using TargetOperations::IProperty;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Gives the typed suite one core kind: its target class, comparator record, spied driver table and
// the numbers in which the two kinds differ. The tests read these names through TypeParam, so both
// kinds must declare the same ones.
struct Q5Kind {
    using Target = TargetQ5_t;
    using Bus = Q5EvxBusCmpEvent;
    static constexpr const Q5EvxCalls& kCalls = Testing::kSpyQ5Calls;
    static constexpr const char* kName = DspFixture::kQ5;
    // The counter_mode expected when a job has a Cycle Count. A Skip Count expects mode 0 on both
    // kinds instead.
    static constexpr std::int32_t kCycleMode = 2;
    // Added to the driver's error number in the brackets that end a report: driver error 17 on
    // this core reads [20017].
    static constexpr std::int32_t kErrorBase = 20000;
    // The start action of counter 0.
    static constexpr std::int64_t kStartCounter0 = 39;
};

// The same names with the vector DSP's values. There is no alias for the counter record, because
// the tests read the counter events of both kinds as Q5EvxCounterEvent.
struct Q9Kind {
    using Target = TargetQ9_t;
    using Bus = Q9EvxBusCmpEvent;
    static constexpr const Q9EvxCalls& kCalls = Testing::kSpyQ9Calls;
    static constexpr const char* kName = DspFixture::kQ9;
    static constexpr std::int32_t kCycleMode = 1;
    static constexpr std::int32_t kErrorBase = 21000;
    static constexpr std::int64_t kStartCounter0 = 43;
};

// The event-triggering units of the fixture's cores: the DSP core's on its
// own page 0, the vector DSP's at its unit block through the debug access
// port on page 1.
struct DspUnits {
    evx_testing::unit_model q5{DspFixture::kQ5Processor, 0, evx_testing::unit_model::q5_words()};
    evx_testing::unit_model q9{DspFixture::kDapProcessor, 1, evx_testing::unit_model::q9_words(0x91401000)};
};

// Runs the same tests on either core kind, with one ready target per test. The base class depends
// on Kind, so test bodies must reach its members through this->.
template <typename Kind>
class DspBreakpointJobsTest : public EvxPropertyKitTesting::KitTest {
protected:
    // Adds the job as a caller would and returns its number, or a negative value if it failed.
    // What the target reports on the way collects in errors.
    std::int32_t Run(IProperty* tree) { return target.AddJob(tree, nullptr, false, 0, errors.Callback()); }

    // The job number add_job gave last.
    std::int64_t AddedJob() const { return spy.Calls("add_job").back().After(0); }

    // The comparator record passed as argument 1 of the given define_buscmp_event call, counted
    // from 0 and read as this kind's own type. An index past the calls made throws from at(), so
    // tests that expect several calls assert the count first.
    typename Kind::Bus Bus(std::size_t index) const
    {
        return busCalls().at(index).template RecordAt<typename Kind::Bus>(1);
    }
    std::vector<SpiedCall> busCalls() const { return spy.Calls("define_buscmp_event"); }

    // The order of these members matters: the units and the spy are built before the target and
    // destroyed after it, so they are in place for its whole life.
    DspFixture dsp;
    DspUnits units;
    EvxCallSpy spy;
    ErrorRecorder errors;
    typename Kind::Target target{&dsp.Device(), Kind::kName, Kind::kCalls};
};

using Kinds = ::testing::Types<Q5Kind, Q9Kind>;
// Instantiates each typed test twice, once with Q5Kind and once with Q9Kind as TypeParam.
TYPED_TEST_SUITE(DspBreakpointJobsTest, Kinds);

// The jobs of one core kind or of both.
class DspJobTest : public EvxPropertyKitTesting::KitTest {
protected:
    // There is no target member here. Tests create the targets they need as locals, which
    // therefore go away before the device, units and spy.
    DspFixture dsp;
    DspUnits units;
    EvxCallSpy spy;
    ErrorRecorder errors;
};

// The smallest breakpoint tree: one location, no count and no action list. In this form a job can
// be served by a precise breakpoint, and without an action list it halts the core.
Held<IProperty> PointBreakpoint(std::uint64_t address)
{
    auto job = NewJob("Breakpoint");
    AddLocation(job.get(), "Location", address);
    return job;
}

// The address, the skip count and the job number all travel in one set_precise_bp call, so this
// path needs neither a comparator event nor program_job.
TYPED_TEST(DspBreakpointJobsTest, HaltAtOneAddressWithSkipCountIsAPreciseBreakpoint)
{
    auto job = PointBreakpoint(0x1000);
    AddInteger(job.get(), "Skip Count", 3);
    const std::int32_t number = this->Run(job.get());
    ASSERT_GE(number, 0) << ::testing::PrintToString(this->errors.Messages());
    const auto precise = this->spy.Calls("set_precise_bp");
    ASSERT_EQ(precise.size(), 1u);
    EXPECT_EQ(precise[0].Value(0), 0x1000);
    EXPECT_EQ(precise[0].Value(1), 3);
    // The breakpoint must be tied to the same number that AddJob returned to the caller.
    EXPECT_EQ(precise[0].Value(2), number);
    EXPECT_THAT(this->spy.Names(), Not(Contains("program_job")));
    EXPECT_THAT(this->spy.Names(), Not(Contains("define_buscmp_event")));
}

// A cycle count rules out the precise breakpoint even for a single address. The job then takes a
// comparator event for the address, a counter and two actions.
TYPED_TEST(DspBreakpointJobsTest, CycleCountCountsCyclesAndHaltsOnTheCounter)
{
    auto job = PointBreakpoint(0x1000);
    AddInteger(job.get(), "Cycle Count", 100);
    const std::int32_t number = this->Run(job.get());
    ASSERT_GE(number, 0) << ::testing::PrintToString(this->errors.Messages());
    EXPECT_THAT(this->spy.Names(), Not(Contains("set_precise_bp")));
    const auto counter = this->spy.Calls("define_counter_event");
    ASSERT_EQ(counter.size(), 1u);
    EXPECT_EQ(counter[0].template RecordAt<Q5EvxCounterEvent>(1).counter_mode, TypeParam::kCycleMode);
    EXPECT_EQ(counter[0].template RecordAt<Q5EvxCounterEvent>(1).reload_value, 100);
    // Argument 0 as the driver left it, which is the handle of the new event. The actions below
    // must refer to this handle and not to the record that was passed in.
    const std::int64_t event = this->busCalls().at(0).After(0);
    const auto actions = this->spy.Calls("define_action");
    ASSERT_EQ(actions.size(), 2u);
    // The event starts the counter (entry 2), the counter's event halts.
    EXPECT_EQ(actions[0].Value(0), event);
    EXPECT_EQ(actions[0].Value(1), TypeParam::kStartCounter0);
    EXPECT_EQ(actions[0].Value(2), event);
    EXPECT_EQ(actions[1].Value(0), counter[0].After(0));
    // Action 1 is the halt. It hangs on the counter's event, so reaching the address does not stop
    // the core by itself.
    EXPECT_EQ(actions[1].Value(1), 1);
    const auto programmed = this->spy.Calls("program_job");
    ASSERT_EQ(programmed.size(), 1u);
    EXPECT_EQ(programmed[0].Value(0), number);
}

TYPED_TEST(DspBreakpointJobsTest, NoFreePreciseBreakpointFallsBackToComparators)
{
    // Makes the first set_precise_bp call return driver error 18. This error is absorbed and leads
    // to the comparators, whereas error 26 from the same call is reported and fails the job, as
    // the table in HooksReportTheirStepsOnceAndTheDspCoreItsTwoExtraTexts shows.
    this->spy.FailAt("set_precise_bp", 1, 18);
    auto job = PointBreakpoint(0x1000);
    EXPECT_GE(this->Run(job.get()), 0);
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
    ASSERT_EQ(this->busCalls().size(), 1u);
    EXPECT_EQ(this->Bus(0).address, 0x1000u);
    // A breakpoint's comparator watches bus 2; the watchpoint test sees buses 0 and 1.
    EXPECT_EQ(this->Bus(0).bus, 2);
    EXPECT_THAT(this->spy.Names(), Contains("program_job"));
}

// An action list replaces the default halt. With Halt CPU false and nothing else listed there is
// no action to define, so the job fails with -1 but without a report.
TYPED_TEST(DspBreakpointJobsTest, ActionListWithoutActionFailsSilently)
{
    auto job = PointBreakpoint(0x1000);
    AddNode(job.get(), "Action Type");
    AddBoolean(job.get(), "Halt CPU", false);
    EXPECT_EQ(this->Run(job.get()), -1);
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
    EXPECT_THAT(this->spy.Names(), Contains("define_buscmp_event"));
    EXPECT_THAT(this->spy.Names(), Not(Contains("define_action")));
    // The comparator event was already defined when the empty list was found, so the job has to be
    // removed from the driver, and that must be the last call.
    ASSERT_EQ(this->spy.Calls().back().function, "remove_job");
    EXPECT_EQ(this->spy.Calls().back().Value(0), this->AddedJob());
}

// Two addresses cannot go into one precise breakpoint, so the range becomes two comparators, with
// the start in the first and the end in the second. The second compares for less or equal, which
// keeps 0x1FF itself inside the range.
TYPED_TEST(DspBreakpointJobsTest, RangeIsTwoComparatorsAndedNeverAPreciseBreakpoint)
{
    auto job = NewJob("Breakpoint");
    AddLocation(job.get(), "Start Location", 0x100);
    AddLocation(job.get(), "End Location", 0x1FF);
    EXPECT_GE(this->Run(job.get()), 0);
    EXPECT_THAT(this->spy.Names(), Not(Contains("set_precise_bp")));
    ASSERT_EQ(this->busCalls().size(), 2u);
    EXPECT_EQ(this->Bus(0).comparison, 3);
    EXPECT_EQ(this->Bus(0).address, 0x100u);
    EXPECT_EQ(this->Bus(1).comparison, 1);
    EXPECT_EQ(this->Bus(1).address, 0x1FFu);
    const auto expressions = this->spy.Calls("define_expr");
    ASSERT_EQ(expressions.size(), 1u);
    // Operator 5 joins the two events, and argument 3 is the handle of the second comparator's
    // event.
    EXPECT_EQ(expressions[0].Value(1), 5);
    EXPECT_EQ(expressions[0].Value(3), this->busCalls().at(1).After(0));
}

// A watchpoint uses one comparator on bus 0 and one on bus 1 and combines them with an expression.
// The handle of that expression, not of either comparator, is the data event that starts the
// counter.
TYPED_TEST(DspBreakpointJobsTest, WatchpointSkipCountStartsTheCounterOnTheDataEvent)
{
    auto job = NewJob("Watchpoint");
    AddLocation(job.get(), "Location", 0x2000);
    AddInteger(job.get(), "Skip Count", 2);
    AddNode(job.get(), "Action Type");
    AddBoolean(job.get(), "Generate Interrupt", true);
    ASSERT_GE(this->Run(job.get()), 0) << ::testing::PrintToString(this->errors.Messages());
    ASSERT_EQ(this->busCalls().size(), 2u);
    EXPECT_EQ(this->Bus(0).bus, 0);
    EXPECT_EQ(this->Bus(1).bus, 1);
    const std::int64_t dataEvent = this->spy.Calls("define_expr").at(0).After(0);
    const auto counter = this->spy.Calls("define_counter_event");
    ASSERT_EQ(counter.size(), 1u);
    EXPECT_EQ(counter[0].template RecordAt<Q5EvxCounterEvent>(1).counter_mode, 0);
    // The skip count goes into the counter unchanged: 2 in the tree gives a reload value of 2.
    EXPECT_EQ(counter[0].template RecordAt<Q5EvxCounterEvent>(1).reload_value, 2);
    const auto actions = this->spy.Calls("define_action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].Value(1), TypeParam::kStartCounter0);
    EXPECT_EQ(actions[0].Value(2), dataEvent);
    // Generate Interrupt yields action 2 in place of the default halt, and it waits for the
    // counter's event.
    EXPECT_EQ(actions[1].Value(1), 2);
    EXPECT_EQ(actions[1].Value(2), counter[0].After(0));
    // The target keeps its own record of who holds counter 0, and it must name the job number the
    // driver gave.
    EXPECT_EQ(this->target.CounterOwner(0).job, this->AddedJob());
}

// Equal locations must not be merged into one event: both states are built, each with its own
// comparator on 0x300.
TEST_F(DspJobTest, ChainedOnTheDspCoreBuildsBothStatesForEqualLocations)
{
    TargetQ5_t q5(&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls);
    auto job = NewJob("Chained Breakpoint");
    AddLocation(job.get(), "First Location", 0x300);
    AddLocation(job.get(), "Second Location", 0x300);
    ASSERT_GE(q5.AddJob(job.get(), nullptr, false, 0, errors.Callback()), 0)
        << ::testing::PrintToString(errors.Messages());
    // ElementsAre fixes the whole call sequence, so one driver call more, fewer or in another
    // place fails the test. The five steps from state event to define_job run once per location,
    // and program_job follows after both.
    EXPECT_THAT(spy.Names(),
                ElementsAre("open", "add_job", "define_state_event", "define_buscmp_event", "define_expr",
                            "define_action", "define_job", "define_state_event", "define_buscmp_event", "define_expr",
                            "define_action", "define_job", "program_job"));
    const auto states = spy.Calls("define_state_event");
    EXPECT_EQ(states[0].Value(2), 1);
    EXPECT_EQ(states[1].Value(2), 2);
    EXPECT_EQ(states[0].RecordAt<Q5EvxStateEvent>(1).two_machines, 1);
    EXPECT_EQ(states[0].RecordAt<Q5EvxStateEvent>(1).state_flag, 1);
    const auto actions = spy.Calls("define_action");
    // The first location gets action 5 and the second gets the halt, so reaching the first one
    // alone does not stop the core.
    EXPECT_EQ(actions[0].Value(1), 5);
    EXPECT_EQ(actions[1].Value(1), 1);
    for (const SpiedCall& bus : spy.Calls("define_buscmp_event")) {
        EXPECT_EQ(bus.RecordAt<Q5EvxBusCmpEvent>(1).address, 0x300u);
    }
}

// On this core the chained job reads Start Location and End Location. The First Location of 0x999
// is there to show that it is ignored: no comparator receives it.
TEST_F(DspJobTest, VectorDspChainedIsItsWatchdogOverStartAndEnd)
{
    TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, Testing::kSpyQ9Calls);
    auto job = NewJob("Chained Breakpoint");
    AddLocation(job.get(), "First Location", 0x999);
    AddLocation(job.get(), "Start Location", 0x400);
    AddLocation(job.get(), "End Location", 0x500);
    ASSERT_GE(q9.AddJob(job.get(), nullptr, false, 0, errors.Callback()), 0)
        << ::testing::PrintToString(errors.Messages());
    const auto buses = spy.Calls("define_buscmp_event");
    ASSERT_EQ(buses.size(), 2u);
    EXPECT_EQ(buses[0].RecordAt<Q9EvxBusCmpEvent>(1).address, 0x400u);
    EXPECT_EQ(buses[1].RecordAt<Q9EvxBusCmpEvent>(1).address, 0x500u);
    // The action codes in the order they were defined. There are five of them but four define_job
    // calls, so the bindings here are not one per action.
    std::vector<std::int64_t> actions;
    for (const SpiedCall& call : spy.Calls("define_action")) {
        actions.push_back(call.Value(1));
    }
    // Counter 0 of the vector DSP: start 43, second action 44.
    EXPECT_THAT(actions, ElementsAre(5, 8, 44, 43, 1));
    // No property sets the time-out: the counter keeps the cleared reload.
    EXPECT_EQ(spy.Calls("define_counter_event").at(0).RecordAt<Q5EvxCounterEvent>(1).reload_value, -1);
    EXPECT_EQ(spy.Calls("define_job").size(), 4u);
}

// A driver error code is reported through the callback, but an exception goes to the log alone. In
// both cases AddJob returns -1 and the driver's job is removed.
TEST_F(DspJobTest, ExceptionsAreLoggedAndTheJobIsRemovedWithoutReport)
{
    evx_testing::log_recorder log;
    TargetQ5_t q5(&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls);
    TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, Testing::kSpyQ9Calls);

    // With true the spy throws an exception whose text can be read, and the log shows it as "spied
    // failure". With false, below, no text can be read and the hook logs its fixed sentence.
    spy.ThrowAt("define_expr", 1, true);
    auto range = NewJob("Breakpoint");
    AddLocation(range.get(), "Start Location", 0x100);
    AddLocation(range.get(), "End Location", 0x200);
    EXPECT_EQ(q5.AddJob(range.get(), nullptr, false, 0, errors.Callback()), -1);
    // The removal must still come last when the hook is left by an exception, and it must name the
    // number add_job gave.
    ASSERT_EQ(spy.Calls().back().function, "remove_job");
    EXPECT_EQ(spy.Calls().back().Value(0), spy.Calls("add_job").back().After(0));

    spy.ThrowAt("define_state_event", 1, false);
    auto watchdog = NewJob("Watchdog Timer");
    AddLocation(watchdog.get(), "Start Location", 0x100);
    AddLocation(watchdog.get(), "End Location", 0x200);
    EXPECT_EQ(q9.AddJob(watchdog.get(), nullptr, false, 0, errors.Callback()), -1);
    EXPECT_EQ(spy.Calls().back().function, "remove_job");

    EXPECT_THAT(errors.Reports(), IsEmpty());
    EXPECT_THAT(log.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 EvxTrace::Corvane3::TargetQ5_t::_JobHardwareBreakpoint: spied failure",
                            "1 EvxTrace::Corvane3::TargetQ9_t::_JobWatchdogBreakpoint: Unexpected exception "
                            "encountered in TargetQ9_t::_JobWatchdogBreakpoint"));
}

// Each hook's job, and how many define_job calls it makes.
struct HookJob {
    const char* what;
    // A function rather than a finished tree, so that each use builds its own and the table holds
    // no job.
    std::function<Held<IProperty>()> tree;
    // The count also serves as the occurrence to fail. Failing the last define_job leaves the
    // earlier bindings already made, which is the harder state to clear up.
    int bindings;
};

// The first three jobs are the same for both cores. The chained one differs: the vector DSP takes
// a start and an end and binds four times like the watchdog, the DSP core takes two locations and
// binds twice.
std::vector<HookJob> HookJobs(bool vectorDsp)
{
    std::vector<HookJob> jobs = {
        {"breakpoint",
         [] {
             auto job = NewJob("Breakpoint");
             AddLocation(job.get(), "Start Location", 0x100);
             AddLocation(job.get(), "End Location", 0x200);
             // The count adds a binding: one starts the counter at the address range, the other
             // halts on the counter's event, hence 2.
             AddInteger(job.get(), "Cycle Count", 50);
             return job;
         },
         2},
        {"watchpoint",
         [] {
             auto job = NewJob("Watchpoint");
             AddLocation(job.get(), "Location", 0x2000);
             AddInteger(job.get(), "Skip Count", 4);
             return job;
         },
         2},
        {"watchdog",
         [] {
             auto job = NewJob("Watchdog Timer");
             AddLocation(job.get(), "Start Location", 0x100);
             AddLocation(job.get(), "End Location", 0x200);
             return job;
         },
         4},
    };
    if (vectorDsp) {
        jobs.push_back({"chained", [] {
                            auto job = NewJob("Chained Breakpoint");
                            AddLocation(job.get(), "Start Location", 0x100);
                            AddLocation(job.get(), "End Location", 0x200);
                            return job;
                        },
                        4});
    } else {
        jobs.push_back({"chained", [] {
                            auto job = NewJob("Chained Breakpoint");
                            AddLocation(job.get(), "First Location", 0x100);
                            AddLocation(job.get(), "Second Location", 0x200);
                            return job;
                        },
                        2});
    }
    return jobs;
}

// How many copies of the job the target takes at once; all are removed
// again.
template <typename Target>
int Capacity(Target& target, IProperty* tree, ErrorRecorder& errors)
{
    std::vector<std::int32_t> taken;
    // The limit of 16 ends the loop for a target that never refuses, so a result of 16 means "at
    // least 16".
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::int32_t job = target.AddJob(tree, nullptr, false, 0, errors.Callback());
        if (job < 0) {
            break;
        }
        taken.push_back(job);
    }
    // Gives everything back, so the same target can be used or measured again afterwards.
    for (const std::int32_t job : taken) {
        target.RemoveJob(job, false, errors.Callback());
    }
    // The attempt that ended the loop may have left a report. Clearing drops it, along with
    // anything recorded before the call.
    errors.Clear();
    return static_cast<int>(taken.size());
}

// Fails either the last binding or the programming of each hook's job, then checks three things:
// one report, removal as the last driver call, and an unchanged capacity afterwards.
TYPED_TEST(DspBreakpointJobsTest, FailedBindingOrProgrammingRemovesTheJob)
{
    std::string driverText;
    // The driver's own text for error 17, so the expected message does not repeat its wording. On
    // the DSP core the report reads "Define job failed: ", that text, then [20017].
    GetDriverErrorText(17, driverText);
    for (const HookJob& hook : HookJobs(std::is_same_v<TypeParam, Q9Kind>)) {
        auto tree = hook.tree();
        // The yardstick: a separate target that has seen no failure shows how many copies of this
        // job fit.
        typename TypeParam::Target fresh(&this->dsp.Device(), TypeParam::kName, TypeParam::kCalls);
        const int capacity = Capacity(fresh, tree.get(), this->errors);
        // A tree that cannot be added even once could not show whether a failure leaves something
        // taken.
        ASSERT_GT(capacity, 0) << hook.what;

        // Naming std::tuple in the first entry lets the compiler deduce the list's type; the
        // second entry, in bare braces, is converted to it.
        for (const auto& [function, occurrence, text] :
             {std::tuple{"define_job", hook.bindings, "Define job failed"}, {"program_job", 1, "Program job failed"}}) {
            typename TypeParam::Target target(&this->dsp.Device(), TypeParam::kName, TypeParam::kCalls);
            // Drops the calls made while measuring, so the checks below see this job's calls
            // alone.
            this->spy.Clear();
            this->errors.Clear();
            this->spy.FailAt(function, occurrence, 17);
            EXPECT_EQ(target.AddJob(tree.get(), nullptr, false, 0, this->errors.Callback()), -1);
            EXPECT_THAT(this->errors.Messages(),
                        ElementsAre(std::string(text) + ": " + driverText + "[" +
                                    std::to_string(TypeParam::kErrorBase + 17) + "]"))
                << hook.what << " " << function;
            ASSERT_EQ(this->spy.Calls().back().function, "remove_job") << hook.what << " " << function;
            EXPECT_EQ(this->spy.Calls().back().Value(0), this->AddedJob());

            // The next job programmed drops what the failed one had not
            // bound; then the target takes as many jobs as a fresh one.
            this->spy.Clear();
            const std::int32_t next = target.AddJob(tree.get(), nullptr, false, 0, this->errors.Callback());
            ASSERT_GE(next, 0) << hook.what << " " << function;
            target.RemoveJob(next, false, this->errors.Callback());
            // A comparator, counter or state still held by the failed job would let fewer copies
            // fit than on the fresh target.
            EXPECT_EQ(Capacity(target, tree.get(), this->errors), capacity) << hook.what << " " << function;
        }
    }
}

// Fails one driver call per row with error 26 and compares the complete list of messages, so a
// missing, repeated or reordered report is caught.
TEST_F(DspJobTest, HooksReportTheirStepsOnceAndTheDspCoreItsTwoExtraTexts)
{
    std::string driverText;
    GetDriverErrorText(26, driverText);
    // Builds a step's expected message: "Define counter failed" with base 21000 ends in [21026].
    const auto report = [&](const char* text, int base) {
        return std::string(text) + ": " + driverText + "[" + std::to_string(base + 26) + "]";
    };
    const auto point = [] { return PointBreakpoint(0x1000); };
    // Uses a range because a single address with a skip count would become a precise breakpoint
    // and never reach define_counter_event.
    const auto skipped = [] {
        auto job = NewJob("Breakpoint");
        AddLocation(job.get(), "Start Location", 0x100);
        AddLocation(job.get(), "End Location", 0x200);
        AddInteger(job.get(), "Skip Count", 2);
        return job;
    };
    const auto watchdog = [] {
        auto job = NewJob("Watchdog Timer");
        AddLocation(job.get(), "Location", 0x100);
        return job;
    };
    // One row per failing step: the job, the core, the driver function, which of its calls fails
    // (counted from 1) and the messages in order. The DSP core adds a second text, without an
    // error number, when the address event or the skip counter fails; the vector DSP reports those
    // steps once.
    const struct {
        const char* what;
        std::function<Held<IProperty>()> tree;
        bool vectorDsp;
        const char* failing;
        int occurrence;
        std::vector<std::string> messages;
    } cases[] = {
        {"dsp precise", point, false, "set_precise_bp", 1, {report("Error encountered while setting HWBP", 20000)}},
        {"vector precise", point, true, "set_precise_bp", 1, {report("Define PreciseBP failed", 21000)}},
        {"dsp pc event", skipped, false, "define_buscmp_event", 2,
         {report("Define LTEQ bus failed", 20000), "Error encountered while setting HWBP"}},
        {"vector pc event", skipped, true, "define_buscmp_event", 2, {report("Define LTEQ bus failed", 21000)}},
        {"dsp skip counter", skipped, false, "define_counter_event", 1,
         {report("Define counter failed", 20000), "Error encountered while setting HWBP skip count"}},
        {"vector skip counter", skipped, true, "define_counter_event", 1, {report("Define counter failed", 21000)}},
        {"start action", skipped, false, "define_action", 1, {report("Define start counter action failed", 20000)}},
        {"add job", point, true, "add_job", 1, {report("Add job failed", 21000)}},
        {"dual state", watchdog, false, "define_state_event", 2, {report("Define dual state failed", 20000)}},
        {"assigned state", watchdog, true, "define_expr", 1,
         {report("Define AND expression failed for assigned state", 21000)}},
        {"watchdog action", watchdog, false, "define_action", 3, {report("Define action failed", 20000)}},
    };
    for (const auto& each : cases) {
        spy.Clear();
        errors.Clear();
        spy.FailAt(each.failing, each.occurrence, 26);
        auto tree = each.tree();
        std::int32_t job = 0;
        if (each.vectorDsp) {
            TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, Testing::kSpyQ9Calls);
            job = q9.AddJob(tree.get(), nullptr, false, 0, errors.Callback());
        } else {
            TargetQ5_t q5(&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls);
            job = q5.AddJob(tree.get(), nullptr, false, 0, errors.Callback());
        }
        EXPECT_EQ(job, -1) << each.what;
        EXPECT_EQ(errors.Messages(), each.messages) << each.what;
    }
}

// The unit's registers as the DSP core's jobs leave them.
constexpr std::uint32_t kFuncCntl = 134;
// Indexes for unit_register, not byte addresses. The tests read the state qualifier from these
// two.
constexpr std::uint32_t kSmCntl0 = 165;
constexpr std::uint32_t kSmCntl1 = 168;
// The control registers of the first two comparators. The register right after each one holds its
// compare address, so index 1 has the first address and index 9 the second.
constexpr std::uint32_t kDrcCntl0 = 0;
constexpr std::uint32_t kDrcCntl1 = 8;

// Bits 16 to 19 of a state control register: 0x00020000 gives 2.
constexpr std::uint32_t StateQualifier(std::uint32_t control)
{
    return (control >> 16) & 0xF;
}

// Bits 4 to 7 of a comparator control register: 0x80 gives 8.
constexpr std::uint32_t ComparatorFunction(std::uint32_t control)
{
    return (control >> 4) & 0xF;
}

// Checks the unit model's registers instead of the recorded calls, and so what the real driver
// made of the job.
TEST_F(DspJobTest, WatchdogRunsTheStateMachineWithTwoStates)
{
    TargetQ5_t q5(&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls);
    auto job = NewJob("Watchdog Timer");
    AddLocation(job.get(), "Start Location", 0x100);
    AddLocation(job.get(), "End Location", 0x200);
    ASSERT_GE(q5.AddJob(job.get(), nullptr, false, 0, errors.Callback()), 0)
        << ::testing::PrintToString(errors.Messages());
    // The mask keeps bits 20 to 22, which must hold 5; the other bits of the register are not
    // checked.
    EXPECT_EQ(units.q5.unit_register(kFuncCntl) & 0x00700000u, 0x00500000u);
    // The two control registers must carry different qualifiers, 2 and 1, or both would answer to
    // the same state.
    EXPECT_EQ(StateQualifier(units.q5.unit_register(kSmCntl0)), 2u);
    EXPECT_EQ(StateQualifier(units.q5.unit_register(kSmCntl1)), 1u);
}

// The join is set in the first comparator alone: its function field is 8 while the second one's
// stays 0. The start address must be in the first and the end address in the second.
TEST_F(DspJobTest, PcRangeJoinsTheFirstTwoComparators)
{
    TargetQ5_t q5(&dsp.Device(), DspFixture::kQ5, Testing::kSpyQ5Calls);
    auto job = NewJob("Breakpoint");
    AddLocation(job.get(), "Start Location", 0x100);
    AddLocation(job.get(), "End Location", 0x200);
    ASSERT_GE(q5.AddJob(job.get(), nullptr, false, 0, errors.Callback()), 0)
        << ::testing::PrintToString(errors.Messages());
    EXPECT_EQ(ComparatorFunction(units.q5.unit_register(kDrcCntl0)), 8u);
    EXPECT_EQ(ComparatorFunction(units.q5.unit_register(kDrcCntl1)), 0u);
    EXPECT_EQ(units.q5.unit_register(kDrcCntl0 + 1), 0x100u);
    EXPECT_EQ(units.q5.unit_register(kDrcCntl1 + 1), 0x200u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
