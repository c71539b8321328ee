#include "platform/debugger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/environment.h"

namespace {

TEST(Debugger, SeamFileReceivesTheText)
{
    const std::filesystem::path capture = std::filesystem::temp_directory_path() / "qx_platform_debugger_capture";
    std::filesystem::remove(capture);
    Platform::SetEnvironmentVariable(Platform::kDebuggerOutputVariable, capture.string());
    Platform::OutputToDebugger("first line\n");
    Platform::OutputToDebugger("second line\n");
    Platform::UnsetEnvironmentVariable(Platform::kDebuggerOutputVariable);

    std::ifstream file(capture);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
              "first line\nsecond line\n");
    std::filesystem::remove(capture);
}

TEST(Debugger, NothingReachesStderrWithoutATracer)
{
    if (Platform::DebuggerAttached()) {
        GTEST_SKIP() << "a debugger is attached";
    }
    testing::internal::CaptureStderr();
    Platform::OutputToDebugger("not for anyone\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
