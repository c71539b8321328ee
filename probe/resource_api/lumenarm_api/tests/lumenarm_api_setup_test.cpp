// The trace-log set-up of lumenarm_api as the host meets it: each case loads
// the library by name in a child process of its own (the set-up runs once a
// process), makes its first call and reports the debug client's id and the
// folders it published; the parent looks for the log file it named. This
// program never loads the library itself, so that every child starts
// without it.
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

#include "EmuTgtLinkTesting.h"
#include "debug_resource_api.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Report = std::map<std::string, std::string>;

const char* const kPublished[] = {"QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                                  "QX_TRACE_SETTINGS_DIR"};

// A CPU that describes itself and refuses every access; a simulator when its
// descriptor's two low bits are 01.
class DescribedCpu : public EmuTgtLinkTesting::RefusingTargetAdapter, public Qx::Kel::Lumen::ProcessorInfo {
public:
    explicit DescribedCpu(uint32_t idWord) : idWord_(idWord) {}

    int GetProcessorInfo(Qx::Kel::Lumen::ProcessorInfo** info) override
    {
        *info = this;
        return 0;
    }
    uint32_t GetIdWord() override { return idWord_; }
    uint32_t GetNumber() override { return 0; }
    void GetName(char* buffer, uint32_t size) override { std::snprintf(buffer, size, "%s", "Described_0"); }

private:
    const uint32_t idWord_;
};

// The first call of the library in a child.
enum class FirstCall { kCreateSystem, kCreateSystemOnASimulator, kProgramLumenUnit };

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

class LumenArmApiSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("QX_TRACE_LOGGING", "1");
        environment_.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        environment_.Set(Platform::kFixedClockVariable, "2027-03-05 12:00:00.000");
        environment_.Set("QX_TRACE_LOGGING_DIR", "/preset/logs");
        environment_.Set("QX_TRACE_DATA_DIR", "/preset/data");
        environment_.Set("QX_TRACE_SETTINGS_DIR", "/preset/settings");
    }

    // "result=" the first call's answer, "own=" the child's id and the
    // published variables ("(unset)" for none).
    Report InChild(FirstCall call)
    {
        return ReadReport(QxTesting::InChildProcess(report_, [call] {
            const Platform::HeldLibrary library("lumenarm_api", "lumenarm_api");
            char* error = nullptr;
            int result = 0;
            if (call == FirstCall::kProgramLumenUnit) {
                result = library.Bind<ProgramLUMENUNITFunction>("ProgramLUMENUNIT")(nullptr, 7, 1, nullptr, &error);
            } else {
                DescribedCpu cpu(call == FirstCall::kCreateSystemOnASimulator ? 0x1 : 0x0);
                result = library.Bind<CreateSystemFunction>("CreateSystem")(7, &cpu, nullptr, &error);
                library.Bind<ReleaseSystemFunction>("ReleaseSystem")(7, nullptr);
            }
            std::string text = "result=" + std::to_string(result) + "\nown=" + std::to_string(::getpid()) + "\n";
            for (const char* name : kPublished) {
                text += std::string(name) + "=" + Platform::GetEnvironmentVariable(name).value_or("(unset)") + "\n";
            }
            return text;
        }));
    }

    std::string TraceFolder() const { return (profile_.Path() / ".QX-trace").string(); }

    const QxTesting::TemporaryFolder profile_;
    const QxTesting::TemporaryFolder report_;
    QxTesting::ScopedEnvironment environment_;
};

TEST_F(LumenArmApiSetUp, TheFirstCallPublishesTheDebugClientAndTheFoldersAndNamesTheDatedLog)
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
    const std::string running = std::to_string(sleeper);

    const struct {
        const char* what;
        std::optional<std::string> variable;  // none: unset
        FirstCall call;
        int result;
        std::optional<std::string> published;  // none: the own id
    } rows[] = {
        {"unset", std::nullopt, FirstCall::kCreateSystem, 0, std::nullopt},
        {"a process that ended, on a simulator", std::to_string(ended), FirstCall::kCreateSystemOnASimulator, -1,
         std::nullopt},
        {"a running process, by ProgramLUMENUNIT", running, FirstCall::kProgramLumenUnit, -1, running},
        {"a running process before a path", running + "/../x", FirstCall::kCreateSystem, 0, running},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.variable) {
            environment_.Set("QX_TRACE_DEBUGCLIENT_PID", *row.variable);
        } else {
            environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
        }
        const Report report = InChild(row.call);
        EXPECT_EQ(report.at("result"), std::to_string(row.result));
        const std::string id = row.published.value_or(report.at("own"));
        EXPECT_EQ(report.at("QX_TRACE_DEBUGCLIENT_PID"), id);
        EXPECT_EQ(report.at("QX_TRACE_LOGGING_DIR"), TraceFolder()) << "the preset folders overwritten";
        EXPECT_EQ(report.at("QX_TRACE_DATA_DIR"), TraceFolder() + "/data");
        EXPECT_EQ(report.at("QX_TRACE_SETTINGS_DIR"), TraceFolder() + "/settings");
        EXPECT_TRUE(std::filesystem::exists(TraceFolder() + "/qx_trace_log_352027_" + id + ".txt"));
        EXPECT_FALSE(std::filesystem::exists(profile_.Path() / "x"));
        std::filesystem::remove_all(TraceFolder());
    }
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}

}  // namespace
