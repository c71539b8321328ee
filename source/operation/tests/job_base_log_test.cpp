// The platform log is set up once per process, on the first log record of
// the process: this program holds only tests that log in a child process it
// forks before anything else has logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;

TEST(JobBaseLog, AFailingHookShowsTheBasedCodeToTheHostAndInThePlatformLog)
{
    QxTesting::TemporaryFolder folder;
    const std::string logFile = folder / "platform.log";
    const std::string report = QxTesting::InChildProcess(folder, [&] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        RecordingJobTarget target;
        target.SetErrorCodeBase(22000);
        target.FailNextJobWith(17);
        Held<IProperty> root = NewJob("Breakpoint");
        ErrorRecorder errors;
        const std::int32_t id = target.AddJob(root.get(), nullptr, false, -1, errors.Callback());
        QxTesting::ChildRequire(id == -1 && errors.Reports().size() == 1, "one failure reported");
        return std::to_string(errors.Reports()[0].code) + "|" + errors.Reports()[0].message;
    });
    EXPECT_EQ(report, "22017|Add job failed: NULL descriptor pointer passed to an API[22017]");
    // An error record of ProcessError.
    const std::string message = "JobBase_t: Add job failed: NULL descriptor pointer passed to an API[22017]";
    EXPECT_THAT(QxTesting::ReadLines(logFile),
                ::testing::Contains(::testing::AllOf(::testing::StartsWith(" E  "),
                                                     ::testing::HasSubstr(" ProcessError "),
                                                     ::testing::HasSubstr(message))));
}

}  // namespace
