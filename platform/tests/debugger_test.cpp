/*
 * Checks where text for the debugger goes: into the file named by the variable while it is set,
 * and not to standard error when there is neither a file nor a tracer.
 */
#include "platform/debugger.h"

#include <gtest/gtest.h>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

TEST(Debugger, SeamFileReceivesTheText)
{
    const QxTesting::TemporaryFolder folder;
    const std::string capture = folder / "debugger.txt";
    {
        QxTesting::ScopedEnvironment environment;
        environment.Set(Platform::kDebuggerOutputVariable, capture);
        Platform::OutputToDebugger("first line\n");
        Platform::OutputToDebugger("second line\n");
    }
    // Sent after the environment scope has closed, so the capture must still end with the second
    // line.
    Platform::OutputToDebugger("after the seam\n");
    EXPECT_EQ(QxTesting::ReadFile(capture), "first line\nsecond line\n");
}

TEST(Debugger, NothingReachesStderrWithoutATracer)
{
    if (Platform::DebuggerAttached()) {
        GTEST_SKIP() << "a debugger is attached";
    }
    QxTesting::ScopedEnvironment environment;
    environment.Unset(Platform::kDebuggerOutputVariable);
    testing::internal::CaptureStderr();
    Platform::OutputToDebugger("not for anyone\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
