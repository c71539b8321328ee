// The wrappers of the job manager's operations: what each answers, and what a
// lumen error, another exception or a negative answer leaves in the error
// out-parameter, the last error and the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kJobManagerFailureText;
using TargetOperations::kNullPropertyText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class JobManagerWrapper : public JobManagerTest {};

// Each wrapper's result as a number (a flag 0 or 1; 0 for none).
using Wrapper = std::function<int(JobManagerInterface&, IProperty*, const char**)>;

struct WrapperRow {
    const char* what;
    const char* operation;  // of the job manager
    const char* call;       // its line in the call log
    const char* logName;    // in the wrapper's record
    Wrapper wrapper;
    int answer;    // with the stand-in's answers set
    int failure;   // when the call throws
    int negative;  // when the job manager answers its negative form
};

const WrapperRow kWrappers[] = {
    {"KillJob, removing", "RemoveJob", "RemoveJob(5)", "KillJob()",
     [](auto& jobs, auto*, auto** error) {
         jobs.KillJob(5, error, true);
         return 0;
     },
     0, 0, 0},
    {"KillJob, killing", "KillJob", "KillJob(5, 0, 0)", "KillJob()",
     [](auto& jobs, auto*, auto** error) {
         jobs.KillJob(5, error, false);
         return 0;
     },
     0, 0, 0},
    {"GetWhatJobTriggered", "GetWhatJobTriggered", "GetWhatJobTriggered(9)", "GetWhatJobTriggered()",
     [](auto& jobs, auto* root, auto** error) { return jobs.GetWhatJobTriggered(5, root, error); }, 5, -1, -2},
    {"IsPreciseBP", "IsPreciseBP", "IsPreciseBP(5)", "IsPreciseBP()",
     [](auto& jobs, auto*, auto** error) { return jobs.IsPreciseBP(5, error) ? 1 : 0; }, 1, 0, 0},
    {"HasPreciseBP", "HasPreciseBP", "HasPreciseBP(9, 1)", "HasPreciseBP()",
     [](auto& jobs, auto* root, auto** error) { return jobs.HasPreciseBP(root, error) ? 1 : 0; }, 1, 0, 0},
};

void SetAnswers()
{
    LumenTest_SetTriggeredJob(kCpuId, 5);
    LumenTest_SetPreciseBP(5, true);
    LumenTest_SetHasPreciseBP(kCpuId, true);
}

TEST_F(JobManagerWrapper, EachWrapperAsksTheJobManagerAndHandsOnItsAnswer)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> root = DatabaseJob("Search Tree");  // "Skip Count" 4
    SetAnswers();
    for (const WrapperRow& row : kWrappers) {
        SCOPED_TRACE(row.what);
        LumenTest_ClearCallLog();
        const char* error = "stale";
        EXPECT_EQ(row.wrapper(*jobs, root.get(), &error), row.answer);
        EXPECT_EQ(error, nullptr) << "the error out is null first";
        EXPECT_THAT(LumenTesting::CallLog(), ElementsAre(row.call));
    }
}

TEST_F(JobManagerWrapper, AFailureLeavesItsTextRecordAndFailureValue)
{
    const struct {
        const char* what;
        int kind;
        bool ownText;
    } failures[] = {
        {"a lumen error", LumenTesting::kLumenError, true},
        {"another exception", LumenTesting::kOtherError, false},
    };
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> root = DatabaseJob("Search Tree");
    SetAnswers();
    for (const WrapperRow& row : kWrappers) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(row.what) + ", " + failure.what);
            LumenTest_Fail(row.operation, failure.kind, "job 5 is gone");
            const QxTesting::TraceLogCapture log;
            const char* error = nullptr;
            EXPECT_EQ(row.wrapper(*jobs, root.get(), &error), row.failure);
            const std::string text = failure.ownText ? "job 5 is gone" : kJobManagerFailureText;
            EXPECT_EQ(jobs->GetLastError(), text);
            if (failure.ownText) {
                EXPECT_EQ(error, jobs->GetLastError().c_str()) << "the error out points into the last error";
            } else {
                EXPECT_STREQ(error, kJobManagerFailureText);
                EXPECT_NE(error, jobs->GetLastError().c_str()) << "the shared text, not the last error";
            }
            EXPECT_THAT(ErrorTexts(log), ElementsAre(std::string("EVXOperationServer: Exception in calling ") +
                                                     row.logName + ": " + text));
        }
        LumenTest_Fail(row.operation, LumenTesting::kNoFailure, nullptr);
    }
}

TEST_F(JobManagerWrapper, ANegativeAnswerIsHandedOnWithoutAText)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> root = DatabaseJob("Search Tree");
    SetAnswers();
    for (const WrapperRow& row : kWrappers) {
        SCOPED_TRACE(row.what);
        LumenTest_Fail(row.operation, LumenTesting::kNegativeAnswer, nullptr);
        const QxTesting::TraceLogCapture log;
        const char* error = nullptr;
        EXPECT_EQ(row.wrapper(*jobs, root.get(), &error), row.negative);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(jobs->GetLastError(), "");
        EXPECT_THAT(ErrorTexts(log), IsEmpty());
        LumenTest_Fail(row.operation, LumenTesting::kNoFailure, nullptr);
    }
}

TEST_F(JobManagerWrapper, GetWhatJobTriggeredRefreshesTheCounterWhateverTheAnswer)
{
    const struct {
        const char* what;
        std::int32_t job;
        bool nullProperty;
        int failure;
        std::int32_t result;
        const char* error;
        bool asked;
        bool counted;
    } rows[] = {
        {"an answer", 5, false, LumenTesting::kNoFailure, 5, nullptr, true, true},
        {"a failure", 5, false, LumenTesting::kLumenError, -1, "gone", true, true},
        {"a negative job", -1, false, LumenTesting::kNoFailure, -1, nullptr, false, false},
        {"a null job property", 5, true, LumenTesting::kNoFailure, -1, kNullPropertyText, false, false},
    };
    Held<RecordingInterface> jobs = MakeInterface<RecordingInterface>();
    Held<IProperty> root = DatabaseJob("Search Tree");
    SetAnswers();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        jobs->calls.clear();
        LumenTest_ClearCallLog();
        LumenTest_Fail("GetWhatJobTriggered", row.failure, row.error);
        IProperty* jobProperty = row.nullProperty ? nullptr : root.get();
        const char* error = nullptr;
        EXPECT_EQ(jobs->GetWhatJobTriggered(row.job, jobProperty, &error), row.result);
        EXPECT_EQ(error != nullptr ? std::string(error) : "", row.error != nullptr ? row.error : "");
        EXPECT_EQ(LumenTesting::CallLog().size(), row.asked ? 1u : 0u);
        ASSERT_EQ(jobs->calls.size(), row.counted ? 1u : 0u);
        if (row.counted) {
            EXPECT_EQ(jobs->calls[0].slot, 22);
            EXPECT_EQ(jobs->calls[0].job, row.job);
            EXPECT_EQ(jobs->calls[0].jobProperty, root.get());
            EXPECT_EQ(jobs->calls[0].error, &error);
        }
    }
}

TEST_F(JobManagerWrapper, HasPreciseBPTellsWhetherTheJobSkips)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    Held<IProperty> skipping = DatabaseJob("Search Tree");
    Held<IProperty> plain = DatabaseJob("Import File");
    LumenTest_ClearCallLog();
    jobs->HasPreciseBP(skipping.get(), nullptr);
    jobs->HasPreciseBP(plain.get(), nullptr);
    jobs->HasPreciseBP(nullptr, nullptr);
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("HasPreciseBP(9, 1)", "HasPreciseBP(9, 0)", "HasPreciseBP(9, 0)"));
}

TEST_F(JobManagerWrapper, UpdateJobsSwallowsEveryFailureAsTheSharedText)
{
    Held<JobManagerInterface> jobs = MakeInterface();
    LumenTest_ClearCallLog();
    jobs->UpdateJobs();
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("UpdateJobs(9)"));
    for (const int kind : {LumenTesting::kLumenError, LumenTesting::kOtherError}) {
        LumenTest_Fail("UpdateJobs", kind, "halted");
        const QxTesting::TraceLogCapture log;
        jobs->UpdateJobs();
        EXPECT_EQ(jobs->GetLastError(), kJobManagerFailureText);
        EXPECT_THAT(ErrorTexts(log), ElementsAre("EVXOperationServer: Exception in calling HasPreciseBP(): "
                                                 "Exception error from JobMgr member function call"));
    }
}

}  // namespace
