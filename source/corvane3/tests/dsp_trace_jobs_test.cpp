// The core-trace jobs of the DSP core targets through the job entry, over
// the drivers behind the spying call tables: which trace actions each
// job chains, its trigger and delay, and how a failed job ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "dsp_job_test.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "evx_testing/log_recorder.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using namespace EvxFrameworkTesting;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One job of a table: its "Actions" and the action numbers it chains when
// every trace flag is set.
struct TraceActionCase {
    // Goes into the job tree through TraceJob and also labels the row in failure messages.
    const char* actions;
    // Compared element by element, so the order of the numbers counts as well as their presence.
    std::vector<std::int32_t> chained;
};

// Adds the trace action numbers of this target to its job kind. Q9TraceKind offers the same names
// with its own numbers, which lets one typed test serve both.
struct Q5TraceKind : Q5JobKind {
    // Program address and time stamp of trace on.
    static constexpr std::int32_t kTraceOnProgram = 28;
    static constexpr std::int32_t kTraceOnStamp = 27;
    static std::vector<TraceActionCase> Table()
    {
        // Trace On and Start Trace chain the same seven actions in different orders. After 28 and
        // 27 the first goes on with 29, 31, 30, 32 and the second with 30, 32, 29, 31, and both
        // end with 33.
        return {
            {"Trace On", {28, 27, 29, 31, 30, 32, 33}},
            {"Start Trace", {28, 27, 30, 32, 29, 31, 33}},
            {"Trace in Range", {18, 17, 20, 22, 19, 21, 23}},
            {"End Trace", {34, 35, 36}},
            {"Don't Trace in Range", {24, 25, 26}},
            {"Insert Trace Marker", {37}},
            {"End All Trace", {38}},
        };
    }
};

struct Q9TraceKind : Q9JobKind {
    // Numbers here are this target's own: 30 is its program address action, while in the Q5 table
    // 30 is one of the later actions of Trace On.
    static constexpr std::int32_t kTraceOnProgram = 30;
    static constexpr std::int32_t kTraceOnStamp = 29;
    // The streaming buffer comes third wherever it is chained.
    static std::vector<TraceActionCase> Table()
    {
        // The first five rows are each one action longer than the Q5 rows, by the streaming buffer
        // action: 35, 35, 24, 40 and 28. As on Q5, Trace On and Start Trace differ only in order,
        // with the pairs 31, 33 and 32, 34 swapped.
        return {
            {"Trace On", {30, 29, 35, 31, 33, 32, 34, 36}},
            {"Start Trace", {30, 29, 35, 32, 34, 31, 33, 36}},
            {"Trace in Range", {18, 17, 24, 20, 22, 19, 21, 23}},
            {"End Trace", {37, 38, 40, 39}},
            {"Don't Trace in Range", {25, 26, 28, 27}},
            {"Insert Trace Marker", {41}},
            {"End All Trace", {42}},
        };
    }
};

// A trace job with that "Actions", triggered at one program address.
Held<IProperty> TraceJob(const char* actions)
{
    // The job starts without any trace flag. A test that wants particular actions adds them with
    // TraceFlags.
    auto job = NewJob("Trace");
    AddText(job.get(), "Actions", actions);
    AddText(job.get(), "Trigger Type", "PC");
    AddLocation(job.get(), "Location", 0x100);
    return job;
}

// The trace flags of "What to Trace", each set.
void TraceFlags(IProperty* job, const std::vector<const char*>& flags)
{
    // The flags hang below this group node and not directly below the job.
    IProperty* group = AddNode(job, "What to Trace");
    for (const char* flag : flags) {
        AddBoolean(group, flag, true);
    }
}

// Nine flags, yet the longest row has seven actions on Q5 and eight on Q9, so not every flag leads
// to an action of its own on each target.
const std::vector<const char*> kEveryFlag = {"Program Address", "Time Stamp", "Streaming Buffer Parameter",
                                             "Read Address",    "Read Data",  "Write Address",
                                             "Write Data",      "PC with Data", "All Data"};

template <typename Kind>
using DspTraceJobsTest = DspJobEntryTest<Kind>;
using VectorDspTraceJobsTest = DspJobEntryTest<Q9TraceKind>;
using DspTraceOnTheUnitTest = DspJobEntryTest<Q5TraceKind>;

using Kinds = ::testing::Types<Q5TraceKind, Q9TraceKind>;
// Only the kinds vary. The fixture is the plain job entry fixture, as these jobs read no counter
// and need no scripted call table.
TYPED_TEST_SUITE(DspTraceJobsTest, Kinds);

TYPED_TEST(DspTraceJobsTest, EachJobChainsItsActionsInItsOrder)
{
    for (const TraceActionCase& c : TypeParam::Table()) {
        // A new target for each row, so that each job is the first one and gets kFirstJob.
        auto target = this->MakeTarget();
        auto job = TraceJob(c.actions);
        // Sets all flags even for the rows that end trace, so a row also proves which actions such
        // a job leaves out.
        TraceFlags(job.get(), kEveryFlag);
        this->Forget();
        EXPECT_EQ(this->Run(*target, job.get()), kFirstJob)
            << c.actions << ::testing::PrintToString(this->errors.Messages());
        EXPECT_THAT(this->Actions(), ElementsAreArray(c.chained)) << c.actions;
    }
    // Checked once after the loop.
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
}

TYPED_TEST(DspTraceJobsTest, TraceOnIgnoresTheCountsAndStartsAtOnce)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Trace");
    AddText(job.get(), "Actions", "Trace On");
    // Either count would put a counter between trigger and trace action in a Start Trace job. Here
    // both are set, so a counter defined for either would show.
    AddInteger(job.get(), "Skip Count", 5);
    AddInteger(job.get(), "Cycle Count", 7);
    TraceFlags(job.get(), {"Program Address"});
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(this->log.Calls(),
                ElementsAre("open", "add_job", "define_expr", "define_action", "define_job", "program_job"));
    // Operation 1 is the always-true expression, which lets trace start without waiting for an
    // address.
    EXPECT_THAT(this->Operations(), ElementsAre(1));
    EXPECT_THAT(this->spy.Calls("define_counter_event"), IsEmpty());
}

TYPED_TEST(DspTraceJobsTest, SkipCountWinsOverCycleCount)
{
    const struct {
        std::int32_t skip;
        std::int32_t cycles;
        std::int32_t reload;
        std::int32_t mode;
    } cases[] = {{3, 100, 3, 0}, {0, 100, 100, TypeParam::kCycleCounterMode}};
    for (const auto& c : cases) {
        auto target = this->MakeTarget();
        auto job = TraceJob("Start Trace");
        AddInteger(job.get(), "Skip Count", static_cast<std::uint64_t>(c.skip));
        AddInteger(job.get(), "Cycle Count", static_cast<std::uint64_t>(c.cycles));
        TraceFlags(job.get(), {"Program Address"});
        this->Forget();
        EXPECT_EQ(this->Run(*target, job.get()), kFirstJob);
        // The trigger starts the counter and is bound; the trace action
        // goes onto the counter event.
        EXPECT_THAT(this->log.Calls(), ElementsAre("open", "add_job", "define_buscmp_event", "define_counter_event",
                                                   "define_action", "define_job", "define_action", "define_job",
                                                   "program_job"));
        const auto counters = this->spy.Calls("define_counter_event");
        // Makes sure that one counter was defined, and not one for each count, before its record
        // is read.
        ASSERT_EQ(counters.size(), 1u);
        EXPECT_EQ(counters[0].template RecordAt<Q5EvxCounterEvent>(1).reload_value, c.reload);
        EXPECT_EQ(counters[0].template RecordAt<Q5EvxCounterEvent>(1).counter_mode, c.mode);
        // The first action hangs on the trigger and starts the counter. The second hangs on the
        // counter event, so trace starts only when the counter has run out.
        EXPECT_THAT(this->Actions(), ElementsAre(TypeParam::kStartCounter0, TypeParam::kTraceOnProgram));
    }
}

TYPED_TEST(DspTraceJobsTest, EndingJobsChainNoReadOrWriteStream)
{
    for (const char* actions : {"End Trace", "Don't Trace in Range"}) {
        auto target = this->MakeTarget();
        auto job = TraceJob(actions);
        // With every flag set these jobs do chain actions, 34, 35 and 36 for End Trace on Q5. None
        // of them can come from the five flags set here.
        TraceFlags(job.get(), {"Read Address", "Read Data", "Write Address", "Write Data", "PC with Data"});
        this->Forget();
        // Having no action to chain is not an error: the job is still programmed and gets its
        // number.
        EXPECT_EQ(this->Run(*target, job.get()), kFirstJob) << actions;
        EXPECT_THAT(this->Actions(), IsEmpty()) << actions;
    }
}

TYPED_TEST(DspTraceJobsTest, EventTraceWithoutFlagsTracesProgramAddressAndTimeStamp)
{
    auto target = this->MakeTarget();
    auto job = TraceJob("Start Trace");
    // No "What to Trace" group is added, so the two actions expected below are what an event trace
    // falls back on.
    AddText(job.get(), "Trace Type", "Event");
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(this->Actions(), ElementsAre(TypeParam::kTraceOnProgram, TypeParam::kTraceOnStamp));
}

TYPED_TEST(DspTraceJobsTest, FailedSkipCounterIsReportedTwice)
{
    auto target = this->MakeTarget();
    auto job = TraceJob("Start Trace");
    AddInteger(job.get(), "Skip Count", 3);
    this->log.Fail("define_counter_event", 17);
    EXPECT_EQ(this->Run(*target, job.get()), -1);
    // The driver's failure is reported first, with its code on top of the base. The trace job then
    // adds its own text with the bare base as the code.
    ASSERT_EQ(this->errors.Reports().size(), 2u);
    EXPECT_THAT(this->errors.Reports()[0].message, HasSubstr("Define counter failed: "));
    EXPECT_EQ(this->errors.Reports()[0].code, TypeParam::kErrorBase + 17);
    EXPECT_EQ(this->errors.Reports()[1].message, "Error encountered while setting skip count");
    EXPECT_EQ(this->errors.Reports()[1].code, TypeParam::kErrorBase);
    // Two reports, but the job is removed once. A second remove_job would hand the driver a number
    // it has already taken back.
    EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob));
}

TYPED_TEST(DspTraceJobsTest, TriggerThatIsNoKnownKindRemovesTheJobSilently)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Trace");
    AddText(job.get(), "Actions", "Store Sample");
    EXPECT_EQ(this->Run(*target, job.get()), -1);
    // The trigger is looked at only after add_job, so the refused job has to be given back to the
    // driver.
    EXPECT_THAT(this->log.Calls(), ElementsAre("open", "add_job", "remove_job"));
    EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob));
    // The caller learns of this failure only from the -1. The text goes to the platform log, as
    // the test of the thrown texts shows.
    EXPECT_THAT(this->errors.Reports(), IsEmpty());
}

// An event trace whose category "Event 2" selects one event.
Held<IProperty> EventTraceJob(int database, const char* actions)
{
    auto job = DatabaseJob(database, "Trace");
    Choose(database, job.get(), "Trace Type", "Event");
    // The inner lookup finds the category and the outer one searches below it, so the tick lands
    // in "Event 2".
    Tick(FindProperty(FindProperty(job.get(), "Event 2"), "L1D miss"));
    AddText(job.get(), "Actions", actions);
    return job;
}

TYPED_TEST(DspTraceJobsTest, CategoryEventsThatCannotBeDefinedRemoveTheJob)
{
    const int database = CreatePropertyDBByName(TypeParam::kDatabase, 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    // One action that needs no address trigger and one that does, since the two are set up by
    // different hooks and each must clean up for itself.
    for (const char* actions : {"Trace On", "Trace in Range"}) {
        auto target = this->MakeTarget();
        auto job = EventTraceJob(database, actions);
        AddText(job.get(), "Trigger Type", "PC");
        AddLocation(job.get(), "Location", 0x100);
        this->Forget();
        // Fails the definition of the category's event, which comes after add_job, so there is a
        // job to remove.
        this->log.Fail("define_signal_event", 20);
        EXPECT_EQ(this->Run(*target, job.get()), -1) << actions;
        EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob)) << actions;
        ASSERT_EQ(this->errors.Reports().size(), 1u) << actions;
        EXPECT_THAT(this->errors.Reports()[0].message, HasSubstr("Define event failed: "));
        // The target must not remember categories of a job that never ran. They are stored only
        // once the job has been programmed.
        EXPECT_TRUE(target->EventCategories().EventCategories().empty());
    }
}

TYPED_TEST(DspTraceJobsTest, EventTraceStoresItsCategoriesOnceProgrammed)
{
    const int database = CreatePropertyDBByName(TypeParam::kDatabase, 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto target = this->MakeTarget();
    auto job = EventTraceJob(database, "Trace On");
    EXPECT_EQ(this->Run(*target, job.get()), kFirstJob) << ::testing::PrintToString(this->errors.Messages());
    // After the trace actions, the category event is bound to the job
    // before the anchor.
    const std::vector<std::string>& calls = this->log.Calls();
    // Guards the step back by four below, which would leave the list if it were shorter.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(calls.end() - 4, calls.end()),
                ElementsAre("define_signal_event", "define_job", "define_job", "program_job"));
    // Only "Event 2" has a ticked event, so one category is stored.
    EXPECT_EQ(target->EventCategories().CategoryCount(), 1);
    // The stored categories are keyed from 0, so "Event 2" is found under 1.
    EXPECT_EQ(target->EventCategories().EventCategories().count(1), 1u);
}

TYPED_TEST(DspTraceJobsTest, EveryHookRemovesItsJobWhenProgrammingFails)
{
    // Goes through the whole table, so that each hook has to show its own clean-up.
    for (const TraceActionCase& c : TypeParam::Table()) {
        auto target = this->MakeTarget();
        auto job = TraceJob(c.actions);
        this->Forget();
        // Programming is the last driver call of a job, so everything before it has been defined
        // when the failure comes.
        this->log.Fail("program_job", 17);
        EXPECT_EQ(this->Run(*target, job.get()), -1) << c.actions;
        EXPECT_THAT(this->RemovedJobs(), ElementsAre(kFirstJob)) << c.actions;
        ASSERT_EQ(this->errors.Reports().size(), 1u) << c.actions;
        EXPECT_THAT(this->errors.Reports()[0].message, HasSubstr("Program job failed: "));
    }
}

TYPED_TEST(DspTraceJobsTest, EventTraceJobsAreRefusedWithoutDriverCall)
{
    auto target = this->MakeTarget();
    auto job = NewJob("Trace DWT Event");
    EXPECT_EQ(this->Run(*target, job.get()), -1);
    // The refusal comes after the driver is opened but before add_job, so there is nothing to
    // remove.
    EXPECT_THAT(this->log.Calls(), ElementsAre("open"));
    ASSERT_EQ(this->errors.Reports().size(), 1u);
    EXPECT_EQ(this->errors.Reports()[0].message, "Event Trace is not supported on this target.");
    // No driver call failed, so the code is a plain 0 and not kErrorBase plus a driver code.
    EXPECT_EQ(this->errors.Reports()[0].code, 0);
}

// The texts a failed trace job throws reach only the log; so does any other
// exception, by the hook's name.
TEST_F(VectorDspTraceJobsTest, ThrownTextsReachOnlyTheLog)
{
    // Has to exist before the first job runs, since it can only collect lines logged during its
    // lifetime.
    evx_testing::log_recorder platformLog(PLATFORM_LOG_ERROR);
    // One target for all three jobs, so that the numbers of the removed jobs tell which run each
    // came from.
    auto q9 = MakeTarget();
    auto storeSample = NewJob("Trace");
    AddText(storeSample.get(), "Actions", "Store Sample");
    EXPECT_EQ(Run(*q9, storeSample.get()), -1);

    const int database = CreatePropertyDBByName(Q9TraceKind::kDatabase, 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto eventTrace = EventTraceJob(database, "Trace On");
    // The driver refuses the category event. This is the one run of the three that gives both a
    // report to the caller and lines in the log.
    spy.FailAt("define_signal_event", 1, 20);
    EXPECT_EQ(Run(*q9, eventTrace.get()), -1);

    auto start = TraceJob("Start Trace");
    // With false the spy throws something the hook has no text for, so the logged line carries
    // only the hook's name.
    spy.ThrowAt("define_buscmp_event", 1, false);
    EXPECT_EQ(Run(*q9, start.get()), -1);

    EXPECT_THAT(platformLog.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 EvxTrace::Corvane3::TargetQ9_t::_JobCoreTraceInclude: Internal Error : unexpected "
                            "trigger type",
                            HasSubstr("Define event failed: "),
                            "1 EvxTrace::Corvane3::TargetQ9_t::_JobCoreTraceOn: Unable to allocate Event "
                            "Generator(s)",
                            "1 EvxTrace::Corvane3::TargetQ9_t::_JobCoreTraceStart: Unexpected exception "
                            "encountered in TargetQ9_t::_JobCoreTraceStart"));
    // Only the driver's failure was reported.
    EXPECT_THAT(errors.Messages(), ElementsAre(HasSubstr("Define event failed: ")));
    // The numbers go on counting even though each job was removed before the next was added.
    EXPECT_THAT(RemovedJobs(), ElementsAre(kFirstJob, kFirstJob + 1, kFirstJob + 2));
}

// An event trace that includes the PC range of one address, with "Event 1"
// and "Event 3" selected, programmed into the DSP core's unit.
TEST_F(DspTraceOnTheUnitTest, IncludedEventTraceFeedsTheTraceUnitFromItsCategoryGenerators)
{
    const int database = CreatePropertyDBByName(Q5TraceKind::kDatabase, 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto job = DatabaseJob(database, "Trace");
    Choose(database, job.get(), "Trace Type", "Event");
    // Ticks "Event 1" and below it "Event 3", leaving out 2. The gap shows that a generator
    // follows from the category's number and not from its place among the selected ones.
    Tick(FindProperty(FindProperty(job.get(), "Event 1"), "L1P miss"));
    Tick(FindProperty(FindProperty(job.get(), "Event 3"), "L2 miss"));
    AddText(job.get(), "Actions", "Trace in Range");
    AddText(job.get(), "Trigger Type", "PC");
    AddLocation(job.get(), "Location", 0x100);
    auto q5 = MakeTarget();
    ASSERT_EQ(Run(*q5, job.get()), kFirstJob) << ::testing::PrintToString(errors.Messages());

    // Category n goes to generator 5 - n, whose select register (AE_SEL_4
    // at 649, AE_SEL_2 at 141) holds the signal's bit.
    const std::vector<Testing::SpiedCall> signals = spy.Calls("define_signal_event");
    // Two selected events, two signals. The records below are read by index, so a missing one must
    // stop the test here.
    ASSERT_EQ(signals.size(), 2u);
    const auto first = signals[0].RecordAt<Q5EvxSignalEvent>(2);
    const auto third = signals[1].RecordAt<Q5EvxSignalEvent>(2);
    EXPECT_EQ(first.category, 1);
    EXPECT_EQ(third.category, 3);
    // Category 1 goes to generator 5 - 1 = 4 and category 3 to 5 - 3 = 2. A signal number s shows
    // up as the value 1 shifted left by s.
    EXPECT_EQ(unit.unit_register(649), 1u << first.signal);
    EXPECT_EQ(unit.unit_register(141), 1u << third.signal);

    // TR_CNTL: two trace sources (count - 1 from bit 10), the last one's
    // trace kind from bit 27.
    const std::uint32_t traceControl = unit.memory_word(0x01BC013C);
    // The field holds the number of sources less one, so the two categories read as 1.
    EXPECT_EQ((traceControl >> 10) & 0x3, 1u);
    // A shift by 27 leaves only the top five bits of the word, so no mask is needed.
    EXPECT_EQ(traceControl >> 27, static_cast<std::uint32_t>(third.trace_kind));

    // What the trace attributes will answer: the memory events are of
    // signal class 1 and trace kind 4, so trace mode 1 and encoding mode 1.
    ASSERT_EQ(third.signal_class, 1);
    ASSERT_EQ(third.trace_kind, 4);
    const EventCategoryStore_t& categories = q5->EventCategories();
    // Counts the selected categories, not the highest number: 1 and 3 make 2.
    EXPECT_EQ(categories.CategoryCount(), 2);
    EXPECT_EQ(categories.TraceMode(), 1);
    EXPECT_EQ(categories.EncodingMode(), 1);
    // Keys are the category numbers less one, so "Event 1" is stored under 0 and "Event 3" under
    // 2.
    EXPECT_EQ(categories.EventCategories().count(0), 1u);
    EXPECT_EQ(categories.EventCategories().count(2), 1u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
