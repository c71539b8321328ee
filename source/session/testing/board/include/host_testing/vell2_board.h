// The board of the host's tests on vell2, "Board": its TAP reports vell2's
// id, and below it the DSP cores Q5x_0 and Q9x_0, the Arm core Armv8a_0, the
// system trace macrocell SystemStm and the debug access port CsDap_0 are
// simulated, with the paths of Q5x_0's and Armv8a_0's trace into their trace
// buffer routers (router_path.h) and of SystemStm's (stm_router_path.h). The
// receivers, the settings and logging folders and the target configuration
// hold for the board's scope. A program that uses it gives the session its
// own platform database (data/evx_trace_platform.xml), which maps vell2 to
// the platform library qx_evxt_corvane3:
//
//     const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(
//         new SessionTesting::PlatformDatabase(QX_HOST_TEST_DATA "/evx_trace_platform.xml"));
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "corvane3_ids.h"
#include "corvane3_testing/router_path.h"
#include "corvane3_testing/stm_router_path.h"
#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/target_configuration.h"
#include "trace_testing/journal_client.h"

namespace HostTesting {

// Waits, at most five seconds, until the journal holds a line that starts
// so.
inline bool Heard(const TraceTesting::Journal& journal, const std::string& start)
{
    return QxTesting::Eventually([&] {
        const std::vector<std::string> calls = journal.Calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& call) { return call.rfind(start, 0) == 0; });
    });
}

class Vell2Board {
public:
    static constexpr const char* kName = "Board";
    // The processors' global names, as the host names the CPUs.
    static constexpr const char* kQ5x = "Board/Q5x_0";
    static constexpr const char* kQ9x = "Board/Q9x_0";
    static constexpr const char* kArmv8a = "Board/Armv8a_0";
    static constexpr const char* kSystemStm = "Board/SystemStm";
    static constexpr const char* kDap = "Board/CsDap_0";

    Vell2Board()
    {
        for (const char* folder : {"settings", "logs"}) {
            std::filesystem::create_directories(folders_.Path() / folder);
        }
        environment_.Set("QX_TRACE_SETTINGS_DIR", folders_ / "settings");
        environment_.Set("QX_TRACE_LOGGING_DIR", folders_ / "logs");
    }

    // Whether every processor is simulated and both paths are in place.
    bool Ready() const { return tap_ && processors_ && q5Path_.Ready() && armv8aPath_.Ready(); }
    EvxTrace::Corvane3::Testing::RouterPath& Q5Path() { return q5Path_; }
    EvxTrace::Corvane3::Testing::StmRouterPath& StmPath() { return stmPath_; }

private:
    static bool Simulate(const char* processor)
    {
        return EmuTgtLinkTesting::SimulateProcessor(processor, false, true) && EmuTgtLinkTesting::Reset(processor);
    }

    const bool tap_ =
        SessionTesting::SimulateTap("Board/tap", {{"TAPSEL_TAPID", EvxTrace::Corvane3::kVell2DeviceId}});
    const SessionTesting::TargetConfiguration configuration_{
        {SessionTesting::Board{kName,
                               {{"tap", SessionTesting::kTapProcessorId, ""},
                                {"Q5x_0", EvxTrace::Corvane3::kQ5xProcessorId, "tap"},
                                {"Q9x_0", EvxTrace::Corvane3::kQ9xProcessorId, "tap"},
                                {"Armv8a_0", EvxTrace::Corvane3::kArmv8aProcessorId, "tap"},
                                {"SystemStm", EvxTrace::Corvane3::kSystemTraceProcessorId, "tap"},
                                {"CsDap_0", EvxTrace::Corvane3::kDapProcessorId, "tap"}}}}};
    // The paths' cores are simulated by the paths, after the debug access
    // port was reset.
    const bool processors_ = Simulate(kDap) && Simulate(kQ9x);
    EvxTrace::Corvane3::Testing::RouterPath q5Path_{kName, EvxTrace::Corvane3::Testing::RouterPath::kQ5x};
    EvxTrace::Corvane3::Testing::RouterPath armv8aPath_{kName, EvxTrace::Corvane3::Testing::RouterPath::kArmv8a};
    EvxTrace::Corvane3::Testing::StmRouterPath stmPath_{kName};
    const SessionTesting::InstalledReceivers receivers_;
    const QxTesting::TemporaryFolder folders_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace HostTesting
