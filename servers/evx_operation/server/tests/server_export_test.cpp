// GetOperationServer's first-call set-up as the host meets it: each case
// loads EVXOperationServer by name in a child process of its own (the set-up
// runs once a process) and reports the debug client's id, the folders and
// the log file it published, and the server it got.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "corvane3_ids.h"
#include "host_testing/test_target.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "qx_testing/test_processes.h"
#include "qx_testing/trace_set_up_test.h"

namespace {

using HostTesting::TestTarget;
using QxTesting::kTraceSetUpVariables;
using QxTesting::ReadReport;
using QxTesting::Report;
using TargetOperations::IOperationServer;

using GetOperationServerFunction = IOperationServer* (*)(TargetOperations::IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, TargetOperations::IHostTarget*));

// A Q5x core of vell2, served with the installed roles and CPU table.
void GetServer(const GetOperationServerFunction getOperationServer, std::string& report, const std::string& call)
{
    TestTarget target(std::string("vell2/Q5x_0"), 51000);
    target.SetIdWord(EvxTrace::Corvane3::kQ5xProcessorId);
    IOperationServer* server = getOperationServer(&target, 7, &TestTarget::Released);
    report += call + "=" + (server != nullptr ? "1" : "0") + "\n";
    if (server != nullptr) {
        server->Release();
    }
    report += call + "_released=" + std::to_string(target.ReleasedCookies().size()) + "\n";
}

class ServerExport : public QxTesting::TraceSetUpTest {
protected:
    void SetUp() override
    {
        TraceSetUpTest::SetUp();
        for (const char* name : {"LUMEN_XMLDB", "QX_EVX_CPU_ROLES"}) {
            environment_.Unset(name);
        }
    }

    // The library loaded afresh in a child, which calls the export once and
    // reports; with a later profile folder, a second call over it.
    Report InChild(const std::optional<std::string>& laterProfile = std::nullopt)
    {
        return ReadReport(QxTesting::InChildProcess(report_, [laterProfile] {
            LumenTest_AddCpu("vell2/Q5x_0", 21);
            const Platform::HeldLibrary library("EVXOperationServer", "EVXOperationServer");
            const auto getOperationServer = library.Bind<GetOperationServerFunction>("GetOperationServer");
            std::string report;
            report += std::string("null_target=") +
                      (getOperationServer(nullptr, 1, &TestTarget::Released) == nullptr ? "null" : "server") + "\n";
            GetServer(getOperationServer, report, "first");
            report += QxTesting::TraceSetUpReport();
            if (laterProfile) {
                Platform::SetEnvironmentVariable("USERPROFILE", *laterProfile);
                GetServer(getOperationServer, report, "second");
                for (const char* name : kTraceSetUpVariables) {
                    report += std::string("later_") + name + "=" +
                              Platform::GetEnvironmentVariable(name).value_or("(unset)") + "\n";
                }
            }
            return report;
        }));
    }
};

TEST_F(ServerExport, TheDebugClientIdAndTheFoldersArePublishedAndNameTheDatedLog)
{
    const QxTesting::RunningProcess running;
    const pid_t sleeper = running.Id();
    const pid_t ended = QxTesting::EndedProcessId();
    char hexadecimal[16];
    std::snprintf(hexadecimal, sizeof hexadecimal, "0x%x", static_cast<unsigned>(sleeper));

    const struct {
        std::string variable;
        std::optional<std::string> published;  // none: the own id
    } rows[] = {
        {hexadecimal, std::to_string(sleeper)},
        {std::to_string(sleeper), std::to_string(sleeper)},
        {std::to_string(ended), std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        environment_.Set("QX_TRACE_DEBUGCLIENT_PID", row.variable);
        const Report report = InChild();
        ExpectPublished(report, row.published.value_or(report.at("own")));
        EXPECT_EQ(report.at("null_target"), "null");
        EXPECT_EQ(report.at("first"), "1");
        EXPECT_EQ(report.at("first_released"), "1");
        std::filesystem::remove_all(TraceFolder());
    }
}

TEST_F(ServerExport, WithoutAProfileFolderTheServerIsMadeAndTheSetUpIsTriedAgain)
{
    const QxTesting::TemporaryFolder later;
    environment_.Unset("USERPROFILE");
    environment_.Unset("HOME");
    const Report report = InChild(later.Path().string());
    EXPECT_EQ(report.at("first"), "1") << "made without a log";
    EXPECT_EQ(report.at("QX_TRACE_DEBUGCLIENT_PID"), "(unset)");
    EXPECT_EQ(report.at("QX_TRACE_LOGGING_DIR"), "/preset/logs") << "nothing published";
    EXPECT_EQ(report.at("second"), "1");
    const std::string folder = (later.Path() / ".QX-trace").string();
    EXPECT_EQ(report.at("later_QX_TRACE_DEBUGCLIENT_PID"), report.at("own"));
    EXPECT_EQ(report.at("later_QX_TRACE_LOGGING_DIR"), folder);
    EXPECT_EQ(report.at("later_QX_TRACE_SETTINGS_DIR"), folder + "/settings");
    EXPECT_TRUE(std::filesystem::exists(folder + "/qx_trace_log_352027_" + report.at("own") + ".txt"));
}

}  // namespace
