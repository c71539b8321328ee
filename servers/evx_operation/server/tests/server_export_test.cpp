// GetOperationServer's first-call set-up as the host meets it: each case
// loads EVXOperationServer by name in a child process of its own (the set-up
// runs once a process) and reports the debug client's id, the folders and
// the log file it published, and the server it got.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "corvane3_ids.h"
#include "host_testing/test_target.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using HostTesting::TestTarget;
using TargetOperations::IOperationServer;

using GetOperationServerFunction = IOperationServer* (*)(TargetOperations::IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, TargetOperations::IHostTarget*));
using Report = std::map<std::string, std::string>;

const char* const kPublished[] = {"QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                                  "QX_TRACE_SETTINGS_DIR"};

// "name=value" a line: the published variables ("(unset)" for none), the own
// process id, the servers of each call ("1" made, "0" none) and the files of
// the logging folder.
std::string Variables()
{
    std::string text = "own=" + std::to_string(::getpid()) + "\n";
    for (const char* name : kPublished) {
        text += std::string(name) + "=" + Platform::GetEnvironmentVariable(name).value_or("(unset)") + "\n";
    }
    return text;
}

Report ReadReport(const std::string& text)
{
    Report report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string::size_type equals = line.find('=');
        report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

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

class ServerExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("QX_TRACE_LOGGING", "1");
        environment_.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        environment_.Set(Platform::kFixedClockVariable, "2027-03-05 12:00:00.000");
        environment_.Set("QX_TRACE_LOGGING_DIR", "/preset/logs");
        environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
        for (const char* name : {"QX_TRACE_DATA_DIR", "QX_TRACE_SETTINGS_DIR", "LUMEN_XMLDB", "QX_EVX_CPU_ROLES"}) {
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
            report += Variables();
            if (laterProfile) {
                Platform::SetEnvironmentVariable("USERPROFILE", *laterProfile);
                GetServer(getOperationServer, report, "second");
                for (const char* name : kPublished) {
                    report += std::string("later_") + name + "=" +
                              Platform::GetEnvironmentVariable(name).value_or("(unset)") + "\n";
                }
            }
            return report;
        }));
    }

    std::string TraceFolder() const { return (profile_.Path() / ".QX-trace").string(); }

    const QxTesting::TemporaryFolder profile_;
    const QxTesting::TemporaryFolder report_;
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(ServerExport, TheDebugClientIdAndTheFoldersArePublishedAndNameTheDatedLog)
{
    const pid_t sleeper = ::fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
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
        const std::string id = row.published.value_or(report.at("own"));
        EXPECT_EQ(report.at("QX_TRACE_DEBUGCLIENT_PID"), id);
        EXPECT_EQ(report.at("QX_TRACE_LOGGING_DIR"), TraceFolder()) << "the preset folder overwritten";
        EXPECT_EQ(report.at("QX_TRACE_DATA_DIR"), TraceFolder() + "/data");
        EXPECT_EQ(report.at("QX_TRACE_SETTINGS_DIR"), TraceFolder() + "/settings");
        EXPECT_TRUE(std::filesystem::exists(TraceFolder() + "/qx_trace_log_352027_" + id + ".txt"));
        EXPECT_EQ(report.at("null_target"), "null");
        EXPECT_EQ(report.at("first"), "1");
        EXPECT_EQ(report.at("first_released"), "1");
        std::filesystem::remove_all(TraceFolder());
    }
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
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
