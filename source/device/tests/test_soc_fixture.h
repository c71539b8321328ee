// A test SoC device of the test program's own, with the call log its fakes
// write, for the device tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "call_log.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "test_soc_device.h"
#include "test_soc_platform.h"

namespace EvxTrace {
namespace TestSoc {

struct ReleaseDevice {
    void operator()(IDevicePlatform_t* device) const { device->Release(); }
};

class TestSocFixture : public ::testing::Test {
protected:
    static constexpr int32_t kDeviceId = 0x0B81A02F;

    int Count(const std::string& call) const { return calls->Count(call); }

    // Releases the device now; later steps see it gone.
    void ReleaseNow() { device.reset(); }

    const std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    TestSocPlatform_t platform{calls};
    std::unique_ptr<TestSocDevice_t, ReleaseDevice> device{
        new TestSocDevice_t("TestSoc", &platform, kDeviceId, calls)};
};

// Runs the scenario in a new process whose platform log (one per process) is
// written to a file of its own; the scenario gets the file's path. The
// logger writes each record through, so the scenario can read the file.
inline void InFreshProcessWithPlatformLog(const std::function<void(const std::string& logFile)>& scenario)
{
    QxTesting::InFreshProcess([&] {
        const QxTesting::TemporaryFolder folder;
        const std::string logFile = folder / "platform.log";
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        scenario(logFile);
    });
}

// Whether the log holds a record whose message is the one given (the logger
// ends each message with a '.').
inline bool LogShows(const std::string& logFile, const std::string& message)
{
    return QxTesting::ReadFile(logFile).find("  " + message + ".\n") != std::string::npos;
}

}  // namespace TestSoc
}  // namespace EvxTrace
