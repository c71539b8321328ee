// The event traces: what they send for the events ConfigureSystemEvents
// chose, the "Global Category" item of a job lumen made, and what an unknown
// category and a refused job leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "trace_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kNoEventText;
using TargetOperations::kUnknownEventCategoryText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Call = std::function<std::int32_t(JobManagerInterface&, IProperty*, DisabledItem**, const char**)>;

const Call kTraceOn = [](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
    return jobs.DoEventTraceOn(root, item, error);
};
const Call kInRange = [](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
    return jobs.DoEventTraceInRange(root, item, error);
};
const Call kNotInRange = [](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
    return jobs.DoEventNotTraceInRange(root, item, error);
};
Call ByTrigger(std::int32_t action)
{
    return [action](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
        return jobs.DoEventTraceByTrigger(root, action, item, error);
    };
}

class EventTraceJobs : public TraceJobTest {
protected:
    Outcome Run(const Call& call, IProperty* root)
    {
        return Attempt([&](DisabledItem** item, const char** error) {
            return EvxPropertyKitTesting::Unchanged([&] { return call(*jobs_, root, item, error); });
        });
    }
};

TEST_F(EventTraceJobs, AnEventTraceSendsTheEventWordsAndTraceDataAndHandsOutTheGlobalCategory)
{
    Held<IProperty> root = SystemEventTrace("Trace On");
    const Outcome outcome = Run(kTraceOn, root.get());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.operation, "TraceOnOff");
    EXPECT_EQ(outcome.jobName, "Event Trace On");
    EXPECT_TRUE(outcome.item);
    EXPECT_EQ(outcome.itemName, "Global Category");
    EXPECT_EQ(outcome.itemValue, "System");
    EXPECT_FALSE(outcome.itemShares);
    const LumenTesting::SubmittedJob job = LastJob();
    EXPECT_EQ(job.jobType, 5);
    EXPECT_EQ(job.group, "EVX");
    EXPECT_THAT(job.codes, ElementsAre(EventWord(5, 1, 3), EventWord(7, 1, 3), kProgramAddress, kTimeStamp));

    // The job flag files every event trace under 6, also with no event.
    Held<IProperty> bare = TraceJob("Event", "Trace On");
    AddText(bare.get(), "Global Category", "Memory");
    jobs_->CreateJob(NewJob("None").get(), nullptr, nullptr, true, 4);
    const Outcome alternate = Run(kInRange, bare.get());
    EXPECT_EQ(alternate.result, 2);
    EXPECT_EQ(LastJob().jobType, 6);
    EXPECT_EQ(LastJob().requestedJob, 4);
    EXPECT_THAT(LastJob().codes, ElementsAre(kProgramAddress, kTimeStamp));
}

TEST_F(EventTraceJobs, WithoutAKnownGlobalCategoryNothingIsSent)
{
    const Call calls[] = {kTraceOn, kInRange, kNotInRange, ByTrigger(2), ByTrigger(5)};
    for (const char* category : {static_cast<const char*>(nullptr), "Bogus", "system"}) {
        for (const Call& call : calls) {
            SCOPED_TRACE(category != nullptr ? category : "no category");
            Held<IProperty> root = TraceJob("Event", "Trace On");
            if (category != nullptr) {
                AddText(root.get(), "Global Category", category);
            }
            AddText(root.get(), "Trigger Type", "PC");
            const Outcome outcome = Run(call, root.get());
            EXPECT_EQ(outcome.result, -1);
            EXPECT_EQ(outcome.error, kUnknownEventCategoryText);
            EXPECT_FALSE(outcome.item);
            EXPECT_EQ(outcome.operation, "");
        }
    }
    EXPECT_EQ(LumenTest_JobCount(), 0);
    EXPECT_EQ(jobs_->GetLastError(), "") << "the text is the error's only";
}

TEST_F(EventTraceJobs, AJobLumenRefusedHandsOutNoItem)
{
    const struct {
        const char* operation;
        Call call;
    } rows[] = {
        {"TraceOnOff", kTraceOn},
        {"TraceInRange", kInRange},
        {"NotTraceInRange", kNotInRange},
        {"TraceOnPc", ByTrigger(2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        Held<IProperty> root = SystemEventTrace("");
        AddText(root.get(), "Trigger Type", "PC");
        LumenTest_Fail(row.operation, LumenTesting::kNegativeAnswer, "");
        const Outcome refused = Run(row.call, root.get());
        LumenTest_Fail(row.operation, LumenTesting::kNoFailure, "");
        EXPECT_EQ(refused.result, -2) << "lumen's answer comes back";
        EXPECT_EQ(refused.error, "");
        EXPECT_FALSE(refused.item);
        const Outcome made = Run(row.call, root.get());
        EXPECT_GE(made.result, 1);
        EXPECT_EQ(made.itemValue, "System");
    }
}

TEST_F(EventTraceJobs, TheRangesTakeNoPcSizeAndTheTriggersTheirEvents)
{
    Held<IProperty> root = SystemEventTrace("");
    AddLocation(root.get(), "Start Location", 0x100);
    AddLocation(root.get(), "End Location", 0x180);
    AddText(root.get(), "PC Size", "32 Bit");
    for (const Call& call : {kInRange, kNotInRange}) {
        EXPECT_GE(Run(call, root.get()).result, 1);
        EXPECT_THAT(LastJob().scalars, ElementsAre(0x100u, 0x180u, 0u));
    }
    EXPECT_EQ(LastJob().jobName, "Event Not Trace In Range");

    // A sample on events reads those of "Event Category"; the item is the
    // global category's.
    AddText(root.get(), "Trigger Type", "Event");
    AddFromDatabase(database_, root.get(), "Event Category");
    Tick(EvxTrace::FindProperty(root.get(), "L1D miss"));
    const Outcome sample = Run(ByTrigger(5), root.get());
    EXPECT_EQ(sample.operation, "TraceOnEvent");
    EXPECT_EQ(sample.jobName, "Event Start Trace");
    EXPECT_EQ(sample.itemValue, "System");
    EXPECT_THAT(LastJob().descriptor.events, ElementsAre(kMemoryEventCode));
    EXPECT_THAT(LastJob().descriptor.actions, ElementsAre(5u));
    EXPECT_EQ(LastJob().descriptor.counterWidth, 32u);
    EXPECT_THAT(LastJob().codes, ElementsAre(EventWord(5, 1, 3), EventWord(7, 1, 3), kProgramAddress, kTimeStamp));

    // A start names no category: the job's system event triggers it.
    const Outcome start = Run(ByTrigger(2), root.get());
    EXPECT_EQ(start.error, kNoEventText) << "the tree has no system event";
    EXPECT_FALSE(start.item);
    AddFromDatabase(database_, root.get(), "System Event");
    EXPECT_GE(Run(ByTrigger(2), root.get()).result, 1);
    EXPECT_THAT(LastJob().descriptor.events, ElementsAre(0x123u));
}

TEST_F(EventTraceJobs, AnEmptyTriggerTypeIsAnEventTriggerAndPcAndDataTheirOwn)
{
    Held<IProperty> root = SystemEventTrace("");
    const Outcome none = Run(ByTrigger(5), root.get());
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.error, kNoEventText);
    EXPECT_EQ(none.operation, "");

    IProperty* trigger = AddText(root.get(), "Trigger Type", "PC");
    EXPECT_EQ(Run(ByTrigger(2), root.get()).operation, "TraceOnPc");
    EXPECT_THAT(LastJob().descriptor.actions, ElementsAre(2u, 2u));
    SetText(trigger, "Data Memory");
    const Outcome data = Run(ByTrigger(2), root.get());
    EXPECT_EQ(data.operation, "TraceOnDataAccess");
    EXPECT_EQ(data.itemValue, "System") << "every job lumen made holds the global category";
    EXPECT_THAT(LastJob().descriptor.actions, ElementsAre(2u));
    EXPECT_THAT(LastJob().scalars, ElementsAre(2u));
}

}  // namespace
