// The board of the host's captures on vell2, shared by their test programs:
// "Board", whose TAP reports vell2's id, with the traced component and the
// debug access port CsDap_0 below it. The receivers, the settings and
// logging folders and the target configuration hold for the test's scope;
// a test adds the simulated path of its component after the port was reset
// (the fixture's members are made first).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "EmuTgtLinkTesting.h"
#include "corvane3_ids.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "session_manager.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/session_library.h"
#include "session_testing/target_configuration.h"
#include "trace_testing/journal_client.h"

namespace HostTesting {

constexpr const char* kVell2Board = "Board";
constexpr const char* kVell2Dap = "Board/CsDap_0";

// Waits, at most five seconds, until the journal holds a line that starts
// so.
inline bool Heard(const TraceTesting::Journal& journal, const std::string& start)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        for (const std::string& call : journal.Calls()) {
            if (call.rfind(start, 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Vell2Board : public ::testing::Test {
protected:
    // The traced component's local name and processor id.
    Vell2Board(const char* traced, std::uint32_t tracedProcessorId)
        : configuration{{SessionTesting::Board{kVell2Board,
                                               {{"tap", SessionTesting::kTapProcessorId, ""},
                                                {traced, tracedProcessorId, "tap"},
                                                {"CsDap_0", EvxTrace::Corvane3::kDapProcessorId, "tap"}}}}}
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(tap);
        ASSERT_TRUE(dap);
        for (const char* folder : {"settings", "logs"}) {
            std::filesystem::create_directories(folders.Path() / folder);
        }
        environment.Set("QX_TRACE_SETTINGS_DIR", folders / "settings");
        environment.Set("QX_TRACE_LOGGING_DIR", folders / "logs");
        manager = SessionTesting::BindSessionManager();
        ASSERT_NE(manager, nullptr);
    }

    const bool tap =
        SessionTesting::SimulateTap("Board/tap", {{"TAPSEL_TAPID", EvxTrace::Corvane3::kVell2DeviceId}});
    SessionTesting::TargetConfiguration configuration;
    const bool dap = EmuTgtLinkTesting::SimulateProcessor(kVell2Dap, false, true) && EmuTgtLinkTesting::Reset(kVell2Dap);
    const SessionTesting::InstalledReceivers receivers;
    const QxTesting::TemporaryFolder folders;
    QxTesting::ScopedEnvironment environment;
    EvxTrace::ISessionManager_t* manager = nullptr;
    std::string error;
};

}  // namespace HostTesting
