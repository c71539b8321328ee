// The transmitter operations of the routes to the external receiver run on
// the receiver plug-in's own thread, without the route mutex, while the
// route's status thread polls the recording channel: built with
// -DQX_SANITIZE=thread, this test shows what they share unguarded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "trace_route_arm_vanta.h"
#include "trace_route_q5x_vanta.h"
#include "vanta_route_paths.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Paths = Testing::VantaRoutePaths;
using ::testing::HasSubstr;

// How many lines of the call log hold the text.
std::size_t Count(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

TEST(VantaRouteThreads, ThePluginDrivesTheTransmitterWhileTheStatusThreadPolls)
{
    const struct {
        bool arm;
        const char* cpu;
        const char* processor;
        // The port start's calls: the DSP's plug-in names its clock pin with
        // usage 16.
        const char* startCalls;
        const char* round;
    } cases[] = {
        {true, Paths::kA15, "Cv2/Arm7a15_0", nullptr,
         "SetPortWidth 12; AllocatePin 18 0 2; AllocatePin 19 0 4; EnablePins; EnablePort; SetTestMode 5 0; "
         "SetFunctionMode 1; FlushBuffer; GetNumberOfFCKClockSteps; ShutdownPort"},
        {false, Paths::kQ5, "Cv2/Q5_0",
         "SetPortWidth 12; AllocatePin 16 0 3; AllocatePin 19 0 4; EnablePins; EnablePort",
         "SetPortWidth 12; AllocatePin 16 0 3; AllocatePin 19 0 4; EnablePort; SetTestMode 5 0; "
         "SetFunctionMode 1; FlushBuffer; GetNumberOfFCKClockSteps; SetFCKDivideFactorEx 0; ShutdownPort"},
    };
    constexpr int kMostRounds = 2000;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.processor);
        Paths paths;
        ASSERT_TRUE(paths.Ready());
        if (row.startCalls != nullptr) {
            ASSERT_TRUE(VantaRcvrTesting::SetStartCalls(row.startCalls));
        }
        std::string error;
        TraceRoutePlatform_t* route =
            row.arm ? static_cast<TraceRoutePlatform_t*>(paths.RouteOf<TraceRouteArmVanta_t>(row.cpu))
                    : paths.RouteOf<TraceRouteQ5xVanta_t>(row.cpu);
        ASSERT_NE(route, nullptr);
        TraceTesting::SetReceiverSettings(*route, false, "12");
        ASSERT_TRUE(route->Connect(error)) << error;
        ASSERT_TRUE(route->Enable(false, error)) << error;
        ASSERT_TRUE(route->IsRecording());

        // Rounds on the plug-in's own thread until the status thread (every
        // 100 ms) has polled the channel a few times meanwhile.
        VantaRcvrTesting::SetOwnThread(true);
        const std::size_t pollsBefore = Count(VantaRcvrTesting::CallLog(), "GetChannelStatus");
        int rounds = 0;
        while (Count(VantaRcvrTesting::CallLog(), "GetChannelStatus") < pollsBefore + 3 && rounds < kMostRounds) {
            ASSERT_TRUE(VantaRcvrTesting::RunCalls(row.processor, row.round));
            VantaRcvrTesting::WaitIdle();
            ++rounds;
        }
        VantaRcvrTesting::SetOwnThread(false);
        EXPECT_GE(Count(VantaRcvrTesting::CallLog(), "GetChannelStatus"), pollsBefore + 3);

        std::istringstream log(VantaRcvrTesting::CallLog());
        int ownThreadCalls = 0;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("xmtr ", 0) == 0 && line.find("on own thread") != std::string::npos) {
                ++ownThreadCalls;
                EXPECT_THAT(line, ::testing::Not(HasSubstr(") = 7"))) << line;
            }
        }
        EXPECT_EQ(ownThreadCalls, rounds * 10);
        EXPECT_TRUE(route->IsRecording());
        ASSERT_TRUE(route->Disable(error)) << error;
        route->Disconnect();
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
