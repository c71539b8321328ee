// The second generation's DSP core target runs the core-trace jobs through
// the job entry, over the real driver behind the spying call tables and the
// unit model: the trace actions each job chains, its trigger and delay, how
// a failed job ends, and the event-trace bits and summary that the trace
// attributes answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "evx_testing/log_recorder.h"
#include "platform_log.h"
#include "q5x_job_test.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using namespace EvxFrameworkTesting;
using SocTesting::SpiedCall;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class Q5xTraceJobs : public Q5xJobTest {
protected:
    // The trace attribute's text.
    std::string Attribute(TargetQ5_t& target, const char* name)
    {
        std::string value;
        std::int32_t type = 0;
        std::string error;
        EXPECT_TRUE(target.GetTraceAttribute(name, value, type, error)) << name << ": " << error;
        return value;
    }
    // The event-trace summary and the names of the four event bits.
    std::map<std::string, std::string> EventTraceAttributes(TargetQ5_t& target)
    {
        std::map<std::string, std::string> attributes;
        for (const char* name : {"Trace Mode", "Encoding Mode", "Number of XEG", "Event Bit0", "Event Bit1",
                                 "Event Bit2", "Event Bit3"}) {
            attributes[name] = Attribute(target, name);
        }
        return attributes;
    }
};

// A trace job with that "Actions", triggered at one program address.
Held<IProperty> TraceJob(const char* actions)
{
    auto job = JobAt("Trace", 0x100);
    AddText(job.get(), "Actions", actions);
    AddText(job.get(), "Trigger Type", "PC");
    return job;
}

// The flags of "What to Trace", each set.
void TraceFlags(IProperty* job, const std::vector<const char*>& flags)
{
    IProperty* group = AddNode(job, "What to Trace");
    for (const char* flag : flags) {
        AddBoolean(group, flag, true);
    }
}

TEST_F(Q5xTraceJobs, EachJobChainsTheActionsOfItsFlagsInItsOrder)
{
    const struct {
        const char* actions;
        std::vector<std::int64_t> chained;
    } cases[] = {
        {"Trace On", {28, 27, 29, 31, 30, 32, 33}},
        {"Start Trace", {28, 27, 30, 32, 29, 31, 33}},
        {"Trace in Range", {18, 17, 20, 22, 19, 21, 23}},
        {"End Trace", {34, 35, 36}},
        {"Don't Trace in Range", {24, 25, 26}},
        {"Insert Trace Marker", {37}},
        {"End All Trace", {38}},
    };
    for (const auto& c : cases) {
        auto target = MakeTarget();
        auto job = TraceJob(c.actions);
        TraceFlags(job.get(), {"Program Address", "Time Stamp", "Read Address", "Read Data", "Write Address",
                               "Write Data", "PC with Data", "All Data"});
        Forget();
        EXPECT_EQ(Run(*target, job.get()), kFirstJob) << c.actions << ::testing::PrintToString(errors.Messages());
        EXPECT_THAT(Actions(), ElementsAreArray(c.chained)) << c.actions;
    }
    EXPECT_THAT(errors.Reports(), IsEmpty());
}

// The example of a start: a program-address comparator, a counter that
// skips three hits, the trace actions on the counter.
TEST_F(Q5xTraceJobs, StartTraceAfterThreeHitsCallByCall)
{
    auto target = MakeTarget();
    auto job = TraceJob("Start Trace");
    AddInteger(job.get(), "Skip Count", 3);
    TraceFlags(job.get(), {"Program Address", "Time Stamp"});
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_buscmp_event", "define_counter_event",
                                         "define_action", "define_job", "define_action", "define_action",
                                         "define_job", "program_job"));
    const SpiedCall comparator = spy.Calls("define_buscmp_event").at(0);
    EXPECT_EQ(comparator.RecordAt<Q5EvxBusCmpEvent>(1).address, 0x100u);
    EXPECT_EQ(comparator.RecordAt<Q5EvxBusCmpEvent>(1).bus, 2);
    const SpiedCall counter = spy.Calls("define_counter_event").at(0);
    EXPECT_EQ(counter.RecordAt<Q5EvxCounterEvent>(1).reload_value, 3);
    EXPECT_EQ(counter.RecordAt<Q5EvxCounterEvent>(1).counter_mode, 0);
    const std::vector<SpiedCall> actions = spy.Calls("define_action");
    const std::vector<SpiedCall> bindings = spy.Calls("define_job");
    // The comparator starts the counter and is bound.
    EXPECT_EQ(actions[0].Value(1), 39);
    EXPECT_EQ(actions[0].Value(2), comparator.After(0));
    EXPECT_EQ(bindings[0].Value(0), actions[0].After(0));
    // Program address, then time stamp, chained on the counter; the chain is
    // bound.
    EXPECT_EQ(actions[1].Value(1), 28);
    EXPECT_EQ(actions[1].Value(2), counter.After(0));
    EXPECT_EQ(actions[2].Value(1), 27);
    EXPECT_EQ(actions[2].Value(2), actions[1].After(0));
    EXPECT_EQ(bindings[1].Value(0), actions[2].After(0));
    EXPECT_EQ(bindings[1].Value(1), kFirstJob);
    EXPECT_EQ(spy.Calls("program_job").at(0).Value(0), kFirstJob);
}

TEST_F(Q5xTraceJobs, EventTraceOnWithoutFlagsTracesProgramAddressThenTimeStamp)
{
    auto target = MakeTarget();
    auto job = NewJob("Trace");
    AddText(job.get(), "Actions", "Trace On");
    AddText(job.get(), "Trace Type", "Event");
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "define_expr", "define_action", "define_action",
                                         "define_job", "program_job"));
    EXPECT_THAT(Operations(), ElementsAre(1));
    EXPECT_THAT(Actions(), ElementsAre(28, 27));
}

TEST_F(Q5xTraceJobs, TraceInRangeOfOneAddressUsesOneComparator)
{
    auto target = MakeTarget();
    auto job = JobOver("Trace", 0x100, 0x100);
    AddText(job.get(), "Actions", "Trace in Range");
    TraceFlags(job.get(), {"Program Address"});
    EXPECT_EQ(Run(*target, job.get()), kFirstJob);
    ASSERT_EQ(spy.Calls("define_buscmp_event").size(), 1u);
    const Q5EvxBusCmpEvent comparator = spy.Calls("define_buscmp_event")[0].RecordAt<Q5EvxBusCmpEvent>(1);
    EXPECT_EQ(comparator.comparison, 2);
    EXPECT_EQ(comparator.range_mark, 0);
    EXPECT_THAT(Operations(), IsEmpty());
    EXPECT_THAT(Actions(), ElementsAre(18));
}

TEST_F(Q5xTraceJobs, FailuresEndTheJobAndThrownTextsReachOnlyTheLog)
{
    evx_testing::log_recorder platformLog(PLATFORM_LOG_ERROR);
    auto target = MakeTarget();
    // "Store Sample" without "Trigger Type" has no trigger.
    auto storeSample = NewJob("Trace");
    AddText(storeSample.get(), "Actions", "Store Sample");
    EXPECT_EQ(Run(*target, storeSample.get()), -1);
    EXPECT_THAT(spy.Names(), ElementsAre("open", "add_job", "remove_job"));
    EXPECT_THAT(errors.Reports(), IsEmpty());

    // A comparator that cannot be defined: its report, and the thrown text
    // in the log.
    auto start = TraceJob("Start Trace");
    spy.FailAt("define_buscmp_event", 1, 22);
    EXPECT_EQ(Run(*target, start.get()), -1);
    EXPECT_THAT(errors.Messages(), ElementsAre(DriverReport("Define PC bus failed", 22)));

    // A skip counter that cannot be defined: reported twice.
    Forget();
    AddInteger(start.get(), "Skip Count", 2);
    spy.FailAt("define_counter_event", 1, 22);
    EXPECT_EQ(Run(*target, start.get()), -1);
    EXPECT_THAT(errors.Messages(),
                ElementsAre(DriverReport("Define counter failed", 22), "Error encountered while setting skip count"));
    EXPECT_EQ(errors.Reports().at(1).code, 0);

    EXPECT_THAT(platformLog.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 EvxTrace::Corvane2::TargetQ5_t::_JobCoreTraceInclude: Internal Error : unexpected "
                            "trigger type",
                            "1 EvxTrace::JobBase_t::ProcessError: JobBase_t: " +
                                DriverReport("Define PC bus failed", 22),
                            "1 EvxTrace::Corvane2::TargetQ5_t::_JobCoreTraceStart: Unable to allocate PA Bus "
                            "Comparator(s)",
                            "1 EvxTrace::JobBase_t::ProcessError: JobBase_t: " +
                                DriverReport("Define counter failed", 22),
                            "1 EvxTrace::JobBase_t::ProcessError: JobBase_t: Error encountered while setting skip "
                            "count"));
    EXPECT_THAT(RemovedJobs(), ElementsAre(kFirstJob + 2));
}

TEST_F(Q5xTraceJobs, EventTraceTypeIsRefusedWithoutDriverCall)
{
    auto target = MakeTarget();
    auto job = NewJob("Trace DWT Event");
    EXPECT_EQ(Run(*target, job.get()), -1);
    EXPECT_THAT(spy.Names(), ElementsAre("open"));
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].message, "Event Trace is not supported on this target.");
    EXPECT_EQ(errors.Reports()[0].code, 0);
}

// Event trace with "Event 2" alone: one generator on event bit 1, whose name
// and summary the trace attributes answer until the last event-trace job
// goes; jobs without event trace change neither.
TEST_F(Q5xTraceJobs, EventTraceBitsAndSummaryFollowTheEventTraceJobs)
{
    const int database = CreatePropertyDBByName("EVXT_property_cvn2_q5.xml", 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    auto target = MakeTarget();
    const std::map<std::string, std::string> none = EventTraceAttributes(*target);

    auto eventTrace = DatabaseJob(database, "Trace");
    Choose(database, eventTrace.get(), "Trace Type", "Event");
    Tick(FindProperty(FindProperty(eventTrace.get(), "Event 2"), "L1D miss"));
    AddText(eventTrace.get(), "Actions", "Trace On");
    const std::int32_t traced = Run(*target, eventTrace.get());
    ASSERT_EQ(traced, kFirstJob) << ::testing::PrintToString(errors.Messages());
    const std::vector<SpiedCall> generators = spy.Calls("define_signal_event");
    ASSERT_EQ(generators.size(), 1u);
    EXPECT_EQ(generators[0].RecordAt<Q5EvxSignalEvent>(2).category, 2);
    EXPECT_EQ(generators[0].RecordAt<Q5EvxSignalEvent>(2).or_flag, 1);
    std::map<std::string, std::string> expected = none;
    expected["Trace Mode"] = "1";
    expected["Encoding Mode"] = "1";
    expected["Number of XEG"] = "1";
    expected["Event Bit1"] = "L1D miss";
    EXPECT_EQ(EventTraceAttributes(*target), expected);

    // A trace job without event trace, and its removal, leave them.
    auto plain = TraceJob("Start Trace");
    TraceFlags(plain.get(), {"Program Address"});
    const std::int32_t untraced = Run(*target, plain.get());
    ASSERT_EQ(untraced, kFirstJob + 1);
    EXPECT_EQ(EventTraceAttributes(*target), expected);
    target->RemoveJob(untraced, false, errors.Callback());
    EXPECT_EQ(EventTraceAttributes(*target), expected);

    // The event-trace job's removal takes its bit's name; the summary stays.
    target->RemoveJob(traced, false, errors.Callback());
    expected["Event Bit1"] = "";
    EXPECT_EQ(EventTraceAttributes(*target), expected);
    EXPECT_THAT(errors.Reports(), IsEmpty());
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
