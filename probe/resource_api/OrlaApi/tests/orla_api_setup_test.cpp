// The trace-log set-up of OrlaApi as the host meets it: each case loads the
// library by name in a child process of its own (the set-up runs once a
// process, on CreateSystem), creates systems over simulated processors and
// reports what the calls answered and what the set-up published; the parent
// looks for the log file it named. This program never loads the library
// itself, so that every child starts without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "debug_resource_api.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/trace_set_up_test.h"

namespace {

using QxTesting::ChildRequire;
using QxTesting::Report;

constexpr int kSystem = 7;
// 14 July 2026 in the log's name.
const std::string kLogDate = "7142026";

// The library in a child, and what its calls answered, one "name=value" a
// line.
class Child {
public:
    // A system over a processor that says it is a simulator or not.
    void Create(const char* name, const char* processor, bool simulator)
    {
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor(processor, false, true), processor);
        ChildRequire(EmuTgtLinkTesting::SetProcessorInfo(processor, simulator ? 0x1 : 0x0, 0, nullptr), processor);
        char* error = nullptr;
        const int result = createSystem(kSystem, EmuTgtLinkTesting::Adapter(processor), nullptr, &error);
        Note(name, result, error);
    }

    void Refresh(const char* name)
    {
        char* error = nullptr;
        const int result = dspHaltRefresh(kSystem, &error);
        Note(name, result, error);
    }

    void Published(const char* prefix)
    {
        for (const char* variable : QxTesting::kTraceSetUpVariables) {
            report += std::string(prefix) + variable + "=" +
                      Platform::GetEnvironmentVariable(variable).value_or("(unset)") + "\n";
        }
    }

    std::string report;

private:
    void Note(const char* name, int result, const char* error)
    {
        report += std::string(name) + "=" + std::to_string(result) + " " + (error != nullptr ? error : "(null)") + "\n";
    }

    const Platform::HeldLibrary library_{"OrlaApi", "OrlaApi"};
    const CreateSystemFunction createSystem = library_.Bind<CreateSystemFunction>("CreateSystem");
    const DSPHaltRefreshFunction dspHaltRefresh = library_.Bind<DSPHaltRefreshFunction>("DSPHaltRefresh");
};

class OrlaApiSetUp : public QxTesting::TraceSetUpTest {
protected:
    void SetUp() override
    {
        TraceSetUpTest::SetUp();
        environment_.Set(Platform::kFixedClockVariable, "2026-07-14 09:00:00.000");
    }

};

TEST_F(OrlaApiSetUp, CreateSystemPublishesTheFoldersAndNamesTheDatedLog)
{
    const Report report = QxTesting::ReadReport(QxTesting::InChildProcess(report_, [] {
        Child child;
        child.Create("create", "SetUp/Vision", false);
        return child.report + QxTesting::TraceSetUpReport();
    }));
    EXPECT_EQ(report.at("create"), "0 (null)");
    ExpectPublished(report, report.at("own"), kLogDate);
}

TEST_F(OrlaApiSetUp, ASimulatorIsRefusedBeforeAnythingIsSetUp)
{
    const Report report = QxTesting::ReadReport(QxTesting::InChildProcess(report_, [] {
        Child child;
        child.Create("create", "SetUp/Simulator", true);
        child.Refresh("refresh");
        return child.report + QxTesting::TraceSetUpReport();
    }));
    EXPECT_EQ(report.at("create"), "-1 Simulator does not support EVX");
    EXPECT_EQ(report.at("refresh"), "-1 Invalid CPU ID.") << "no system was made";
    EXPECT_EQ(report.at("QX_TRACE_DEBUGCLIENT_PID"), "(unset)");
    EXPECT_EQ(report.at("QX_TRACE_LOGGING_DIR"), "/preset/logs") << "nothing published";
    EXPECT_EQ(report.at("QX_TRACE_SETTINGS_DIR"), "/preset/settings");
    EXPECT_FALSE(std::filesystem::exists(TraceFolder()));
}

TEST_F(OrlaApiSetUp, WithoutAProfileFolderTheSystemIsMadeAndTheNextCreateSystemSetsUp)
{
    const QxTesting::TemporaryFolder later;
    environment_.Unset("USERPROFILE");
    environment_.Unset("HOME");
    const std::string laterProfile = later.Path().string();
    const Report report = QxTesting::ReadReport(QxTesting::InChildProcess(report_, [&laterProfile] {
        Child child;
        child.Create("first", "SetUp/First", false);
        child.Refresh("refresh");
        child.Published("first_");
        Platform::SetEnvironmentVariable("USERPROFILE", laterProfile);
        child.Create("second", "SetUp/Second", false);
        child.Published("second_");
        return child.report + QxTesting::TraceSetUpReport();
    }));
    EXPECT_EQ(report.at("first"), "0 (null)");
    EXPECT_EQ(report.at("refresh"), "0 (null)") << "the system was made without a log";
    EXPECT_EQ(report.at("first_QX_TRACE_DEBUGCLIENT_PID"), "(unset)");
    EXPECT_EQ(report.at("first_QX_TRACE_LOGGING_DIR"), "/preset/logs");
    EXPECT_EQ(report.at("second"), "0 (null)");
    const std::string folder = (later.Path() / ".QX-trace").string();
    EXPECT_EQ(report.at("second_QX_TRACE_DEBUGCLIENT_PID"), report.at("own"));
    EXPECT_EQ(report.at("second_QX_TRACE_LOGGING_DIR"), folder);
    EXPECT_EQ(report.at("second_QX_TRACE_SETTINGS_DIR"), folder + "/settings");
    EXPECT_TRUE(std::filesystem::exists(folder + "/qx_trace_log_" + kLogDate + "_" + report.at("own") + ".txt"));
}

}  // namespace
