// Enabled jobs with the lumen stand-in's job manager: the other watch points
// taken off around an add on the cores that need it, the notification of the
// job that triggered, the precise-breakpoint answers, and a "System" event
// category that counts only with two events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cpu_roles.h"
#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds operations, and when a test asks for it a second server, to what the base fixture sets up.
// An operation is built with a pointer to its server, so the operations have to go before either
// server does.
class EnableJobs : public OperationTest {
protected:
    void TearDown() override
    {
        // Operations first, then the second server, and the base's server and job manager last:
        // each step drops what still points to the next.
        held_.clear();
        cored_.reset();
        OperationTest::TearDown();
    }

    // A plain operation of the server whose tree is the database's tree of
    // that job type, its own job submissions real.
    Operation& Plain(const char* jobType, OperationServer* server = nullptr)
    {
        // The vector owns the operation, and the reference returned is to the heap object, so it
        // stays valid when later calls make the vector grow.
        held_.emplace_back(new Operation(server != nullptr ? server : server_.get()));
        Operation& operation = *held_.back();
        // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns
        // a value. The root has to exist before the job type is changed on it.
        EXPECT_TRUE(operation.ConstructRootProperty());
        operation.ChangeJobType(jobType);
        return operation;
    }

    // A server of a core of that raw CPU id, whose kind the test roles give
    // (510 kind 1, 520 kind 2).
    OperationServer& CoreOfKind(std::uint32_t cpuId)
    {
        // Read once per process: each test runs in one of its own.
        environment_.Set(kCpuRolesVariable, std::string(EVX_OPERATION_TEST_DATA) + "/evx_cpu_roles_test.ini");
        // The server is given the address of the target inside the optional, so the target is
        // filled first and has to outlive the server.
        target_.emplace(std::string("vell2/Core"), cpuId);
        // Two servers now share one job manager, so a reference is added for the new one before it
        // is built.
        jobManager_->AddRef();
        cored_.reset(new OperationServer(&*target_, database_, 0, nullptr, jobManager_, -1));
        return *cored_;
    }

    // The job manager's removals and submissions since the mark, each
    // "RemoveJob(n)" or the submission's name with the job it asked for.
    static std::vector<std::string> JobCalls(int firstJob)
    {
        // Removals and submissions come from two sources and are joined, not interleaved. An index
        // in the result tells the order among removals or among submissions, not which of the two
        // kinds came first.
        std::vector<std::string> calls;
        for (const std::string& line : LumenTesting::CallLog()) {
            // rfind from position 0 matches at the start of the line alone, so this is a prefix
            // test.
            if (line.rfind("RemoveJob(", 0) == 0) {
                calls.push_back(line);
            }
        }
        // The log is cut by clearing it and the submissions by this index, so a test has to clear
        // the log and read the job count at the same point.
        for (int index = firstJob; index < LumenTest_JobCount(); ++index) {
            const LumenTesting::SubmittedJob job = LumenTesting::Job(index);
            calls.push_back(job.jobName + " asked " + std::to_string(job.requestedJob));
        }
        return calls;
    }

    QxTesting::ScopedEnvironment environment_;
    // Declared before the server so that it is destroyed after it, also when TearDown has not
    // emptied the members.
    std::optional<HostTesting::TestTarget> target_;
    Held<OperationServer> cored_;
    std::vector<Held<Operation>> held_;
};

// Two enabled breakpoints have to be removed around a third operation's add and come back with the
// numbers they had, since the numbers are how their operations know them.
TEST_F(EnableJobs, OnCoreKindTwoTheOtherJobsGoAroundAWatchPointsAdd)
{
    OperationServer& server = CoreOfKind(52000);
    ASSERT_EQ(server.CoreKind(), 2);
    Operation& first = Plain("Breakpoint", &server);
    Operation& second = Plain("Breakpoint", &server);
    ASSERT_TRUE(first.Enable(true)) << first.GetLastError();
    ASSERT_TRUE(second.Enable(true)) << second.GetLastError();
    const std::int32_t firstJob = first.JobNumber();
    const std::int32_t secondJob = second.JobNumber();
    // The mark for JobCalls: the breakpoints' own submissions stay out of what is counted below.
    LumenTest_ClearCallLog();
    const int before = LumenTest_JobCount();

    Operation& watch = Plain("Watch Point", &server);
    ASSERT_TRUE(watch.Enable(true)) << watch.GetLastError();
    const std::vector<std::string> calls = JobCalls(before);
    // Two removals and three submissions: the watch point and both breakpoints put back.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "RemoveJob(" + std::to_string(firstJob) + ")");
    EXPECT_EQ(calls[1], "RemoveJob(" + std::to_string(secondJob) + ")");
    // The new watch point has no earlier number to get back, so it asks for -1, while the jobs put
    // back ask for the one they held.
    EXPECT_THAT(calls[2], HasSubstr("asked -1")) << "the watch point";
    EXPECT_THAT(calls[3], HasSubstr("asked " + std::to_string(firstJob))) << "each put back with its number";
    EXPECT_THAT(calls[4], HasSubstr("asked " + std::to_string(secondJob)));

    // Also when the add fails.
    Operation& refused = Plain("Watch Point", &server);
    LumenTest_ClearCallLog();
    const int count = LumenTest_JobCount();
    // lumen's refusal answers -2, the number the jobs taken off read.
    LumenTest_Fail("SetWatchpoint", LumenTesting::kNegativeAnswer, "");
    EXPECT_FALSE(refused.Enable(true));
    // The refusal's -2 is not taken over as the job number: the operation reads -1, as one that
    // was never added.
    EXPECT_EQ(refused.JobNumber(), -1);
    const std::vector<std::string> again = JobCalls(count);
    // Three removals and two submissions make five. Neither the refused add nor the first watch
    // point, which would need the failing call too, appears among the submissions.
    ASSERT_EQ(again.size(), 5u) << "three taken off, the two breakpoints put back";
    EXPECT_THAT(again[3], HasSubstr("Breakoint asked"));
}

// Kind 1 is narrower than kind 2: a single watch point without data gives way, and only to one
// with data. The enabled breakpoint is there to show that it is left alone.
TEST_F(EnableJobs, OnCoreKindOneAWatchPointWithDataTakesTheFirstWithoutDataAround)
{
    OperationServer& server = CoreOfKind(51000);
    ASSERT_EQ(server.CoreKind(), 1);
    Operation& breakpoint = Plain("Breakpoint", &server);
    Operation& without = Plain("Watch Point", &server);
    ASSERT_TRUE(breakpoint.Enable(true)) << breakpoint.GetLastError();
    ASSERT_TRUE(without.Enable(true)) << without.GetLastError();
    const std::int32_t withoutJob = without.JobNumber();
    LumenTest_ClearCallLog();
    const int before = LumenTest_JobCount();

    Operation& with = Plain("Watch Point", &server);
    // Set before the enable, which chooses from the tree whether another job has to give way.
    ASSERT_TRUE(with.SetStringValue("With Data", "Yes"));
    with.Enable(true);
    const std::vector<std::string> calls = JobCalls(before);
    // One removal and two submissions. The entry between the two checked ones is the add of the
    // watch point with data.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "RemoveJob(" + std::to_string(withoutJob) + ")") << "not the breakpoint";
    EXPECT_THAT(calls[2], HasSubstr("asked " + std::to_string(withoutJob)));

    // Without data on kind 1 nothing is taken off.
    LumenTest_ClearCallLog();
    const int count = LumenTest_JobCount();
    ASSERT_TRUE(Plain("Watch Point", &server).Enable(true));
    // Just the submission itself, with no removal, although an earlier watch point without data is
    // still enabled.
    EXPECT_EQ(JobCalls(count).size(), 1u);
}

TEST_F(EnableJobs, OnlyTheOwnerOfTheJobThatTriggeredIsFlaggedAndOncePerEvent)
{
    Operation& first = Plain("Breakpoint");
    Operation& second = Plain("Breakpoint");
    ASSERT_TRUE(first.Enable(true));
    ASSERT_TRUE(second.Enable(true));
    // A disable and a second enable would leave two registrations if the first were not dropped or
    // recognised. The halt count below tells the difference.
    ASSERT_TRUE(first.Enable(false));
    ASSERT_TRUE(first.Enable(true)) << "enabled twice";
    LumenTest_SetTriggeredJob(kCpuId, second.JobNumber());
    // The counter runs on over the whole test, so it is compared with its value just before the
    // halt.
    const unsigned halts = first.HaltUpdateCalls();

    EXPECT_EQ(LumenTest_FireHalt(kCpuId), 1);
    EXPECT_TRUE(second.IsTriggered());
    EXPECT_FALSE(first.IsTriggered());
    EXPECT_EQ(first.HaltUpdateCalls(), halts + 1) << "one notification for two enables";
    EXPECT_EQ(server_->GetNumHaltingOperations(), 1u);

    Operation& never = Plain("Breakpoint");
    // The operation's own number is -1 as well, so comparing the two numbers alone would flag it.
    // A negative number must not count as a match.
    LumenTest_SetTriggeredJob(kCpuId, -1);
    never.HaltUpdate();
    EXPECT_FALSE(never.IsTriggered()) << "no job: never the job that triggered";
    // The triggered job is set while the operation still has its number, as the disable takes that
    // number away.
    LumenTest_SetTriggeredJob(kCpuId, second.JobNumber());
    ASSERT_TRUE(second.Enable(false));
    second.HaltUpdate();
    EXPECT_FALSE(second.IsTriggered()) << "a removed job no longer";
}

// The job's answer and the tree's answer are set against each other at each step, so that the
// result shows which of them was used.
TEST_F(EnableJobs, APreciseBreakpointIsTheJobManagersAnswerKeptAfterTheRemoval)
{
    Operation& breakpoint = Plain("Breakpoint");
    LumenTest_SetHasPreciseBP(kCpuId, true);
    EXPECT_TRUE(breakpoint.IsPreciseBreak()) << "before the job: the tree's answer";
    ASSERT_TRUE(breakpoint.Enable(true));
    const std::int32_t job = breakpoint.JobNumber();
    // The tree's answer turns false and the job's true, so a true result can only come from the
    // job.
    LumenTest_SetHasPreciseBP(kCpuId, false);
    LumenTest_SetPreciseBP(job, true);
    EXPECT_TRUE(breakpoint.IsPreciseBreak());
    ASSERT_TRUE(breakpoint.Enable(false));
    // Now both sources say false, and only the value stored while the job was added can still give
    // true.
    LumenTest_SetPreciseBP(job, false);
    EXPECT_TRUE(breakpoint.IsPreciseBreak()) << "the answer stored while added";

    // A failed query falls to the tree's answer, which is stored.
    Operation& failing = Plain("Breakpoint");
    ASSERT_TRUE(failing.Enable(true));
    LumenTest_Fail("IsPreciseBP", LumenTesting::kLumenError, "no answer");
    LumenTest_SetHasPreciseBP(kCpuId, true);
    EXPECT_TRUE(failing.IsPreciseBreak());
    // The text "no answer" of the job's failed query must not show, because the second query
    // replaced it.
    EXPECT_STREQ(failing.GetLastError(), "") << "only the tree's query error is kept";
    // With both queries failing there is no answer left: the result is false, and the error is
    // that of the second query.
    LumenTest_Fail("HasPreciseBP", LumenTesting::kLumenError, "tree unknown");
    EXPECT_FALSE(failing.IsPreciseBreak());
    EXPECT_STREQ(failing.GetLastError(), "tree unknown");
    LumenTest_Fail("IsPreciseBP", LumenTesting::kNoFailure, "");
    LumenTest_Fail("HasPreciseBP", LumenTesting::kNoFailure, "");
    ASSERT_TRUE(failing.Enable(false));
    // The tree's answer was last set to true, so false proves that the stored value is used and
    // the tree is not asked again.
    EXPECT_FALSE(failing.IsPreciseBreak()) << "the last answer stored";

    // A breakpoint that does not halt, and another job, are never precise.
    Operation& running = Plain("Breakpoint");
    // The tree would still answer true here, so false shows that the halt setting, and below it
    // the job type, is checked before any query.
    ASSERT_TRUE(running.SetBooleanValue("Halt CPU", false));
    EXPECT_FALSE(running.IsPreciseBreak());
    EXPECT_FALSE(Plain("Watch Point").IsPreciseBreak());
}

TEST_F(EnableJobs, ASystemEventCategoryCountsWithTwoEventsAlone)
{
    const int database = CreatePropertyDBByName("EVXT_evx_counting_categories.xml", 0);
    ASSERT_GE(database, 0);
    jobManager_->AddRef();
    cored_.reset(new OperationServer(nullptr, database, 0, nullptr, jobManager_, -1));
    // Records a category that differs from "System" and counts as one user, which is the 1 seen
    // after the first enable.
    cored_->SetEventCategoryText("Memory");
    // From here the job manager answers with the scripted number, so the outcomes depend on the
    // category rules alone.
    jobManager_->scripted = true;
    jobManager_->nextJob = 3;

    Operation& one = Plain("Count Event", cored_.get());
    ASSERT_TRUE(one.SetBooleanValue("Cycle Event", true));
    EXPECT_FALSE(one.HasSeveralEvents());
    ASSERT_TRUE(one.Enable(true)) << "one event: neither compared nor recorded";
    EXPECT_EQ(cored_->EventCategoryUsers(), 1u);

    Operation& two = Plain("Count Event", cored_.get());
    ASSERT_TRUE(two.SetBooleanValue("Cycle Event", true));
    ASSERT_TRUE(two.SetBooleanValue("Idle Event", true));
    // The second event makes "System" count, and it now meets the recorded "Memory".
    EXPECT_TRUE(two.HasSeveralEvents());
    EXPECT_FALSE(two.Enable(true));
    EXPECT_STREQ(two.GetLastError(),
                 "Event Category in confilict with the global or event category selected by other enabled operations.");

    // Takes the user count from 1 to 0, which frees the text. The first operation is still enabled
    // but was never counted, so it does not hold the category.
    cored_->ReleaseEventCategoryText();
    ASSERT_TRUE(two.Enable(true)) << "with two events it is recorded";
    EXPECT_EQ(cored_->GlobalEventCategoryText(), "System");
    EXPECT_EQ(cored_->EventCategoryUsers(), 1u);
    ASSERT_TRUE(two.Enable(false));
    // The count goes from 0 to 1 and back to 0: the disable returns exactly what this enable
    // recorded.
    EXPECT_EQ(cored_->EventCategoryUsers(), 0u);
}

}  // namespace
