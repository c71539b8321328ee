/*
 * Checks what the trace logging set-up publishes in the environment, which folders it makes and
 * what it writes to the dated log. A case prepares variables in the parent, runs the set-up in a
 * child that inherits them, and has the child append its findings to a report file in the
 * temporary profile. The parent then reads the report as names and values and looks at the files
 * left on disk. The log's name ends in a process id, so the parent needs the reported id to find
 * it.
 */
#include "SetUpTraceLogging.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/fixed_clock.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "qx_testing/test_processes.h"
#include "qx_testing/trace_set_up_test.h"
#include "uLogManager.h"

namespace {

using QxTesting::ReadFile;
using QxTesting::ScopedEnvironment;
using QxTesting::TemporaryFolder;

using QxTesting::kTraceSetUpVariables;
using Variables = QxTesting::Report;

// Appends the process id and the variables the set-up publishes, "name=value"
// a line ("(unset)" when unset).
void Report(const std::string& path)
{
    std::ofstream(path, std::ios::app) << QxTesting::TraceSetUpReport();
}

Variables ReadReport(const std::string& path)
{
    return QxTesting::ReadReport(ReadFile(path));
}

// The set-up's done flag and the environment are process-wide: each case
// runs the set-up in a child process, which reports what it published.
Variables SetUpInChild(const TemporaryFolder& folder)
{
    // Report appends, so when one case calls this several times the newest child's lines stand
    // last in the same file.
    const std::string report = folder / "report.txt";
    // The child has to leave through std::exit: the predicate checks its status, and a block that
    // merely ran to its end would count as a failure to die.
    EXPECT_EXIT(
        {
            QX_KEL::SetUpTraceLogging();
            Report(report);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    return ReadReport(report);
}

bool OnlyDigits(const std::string& text)
{
    // Empty text is ruled out first, because find_first_not_of finds nothing in it either and
    // would let it pass as a number.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A temporary profile, logging at level 1, the clock fixed on 12 November 2026.
class SetUpTraceLoggingTest : public FixedClock {
protected:
    void SetUp() override
    {
        // Set before any child is started, so that each child inherits the fixed date and the
        // log's name can be predicted.
        FixedClock::Set("2026-11-12 10:00:00.000");
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("QX_TRACE_LOGGING", "1");
        // A value inherited from the shell that runs the tests must not decide which id the set-up
        // takes.
        environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
    }

    std::string TraceFolder() const { return profile_ / ".QX-trace"; }

    TemporaryFolder profile_;
    // Declared after profile_ and so destroyed before it, while the folder that USERPROFILE names
    // still has its owner.
    ScopedEnvironment environment_;
};

TEST_F(SetUpTraceLoggingTest, RunningDebugClientIsKeptAndNamesTheDatedLog)
{
    Variables published;
    std::string id;
    {
        // The process has to live until the child has ended, since the child must find the id
        // running. The checks after the block need only its text.
        const QxTesting::RunningProcess sleeper;
        id = std::to_string(sleeper.Id());
        environment_.Set("QX_TRACE_DEBUGCLIENT_PID", id);
        published = SetUpInChild(profile_);
    }

    EXPECT_EQ(published.at("QX_TRACE_DEBUGCLIENT_PID"), id);
    // The date is month, day and year without padding: 12 November 2026 gives 11122026, while 5
    // March 2026 gives 352026 in the last case.
    const std::string log = TraceFolder() + "/qx_trace_log_11122026_" + id + ".txt";
    EXPECT_NE(ReadFile(log).find("Logger : trace user settings directory is " + TraceFolder() + "/settings"),
              std::string::npos)
        << log;
}

TEST_F(SetUpTraceLoggingTest, DebugClientThatIsNotRunningBecomesADecimalId)
{
    const std::string deadId = std::to_string(QxTesting::EndedProcessId());
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM also means that it
    // does, but that this user may not signal it.
    const bool initRuns = ::kill(1, 0) == 0 || errno == EPERM;
    const struct {
        const char* value;  // null: unset
        bool keepsProcessOne;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"not a number", false},
        {"0", false},
        {deadId.c_str(), false},
        // A number past 32 bits must not wrap to process 1.
        {"4294967297", false},
        // Only the number parsed goes on, never the rest of the text.
        {"1/../../escape", initRuns},
    };
    for (const auto& row : cases) {
        const std::string label = row.value != nullptr ? row.value : "(unset)";
        if (row.value != nullptr) {
            environment_.Set("QX_TRACE_DEBUGCLIENT_PID", row.value);
        } else {
            environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
        }
        const Variables published = SetUpInChild(profile_);
        const std::string id = published.at("QX_TRACE_DEBUGCLIENT_PID");
        EXPECT_TRUE(OnlyDigits(id)) << label << ": " << id;
        // A value that is not kept is replaced by the child's own id, which differs from row to
        // row and therefore comes from the report.
        EXPECT_EQ(id, row.keepsProcessOne ? "1" : published.at("own")) << label;
        EXPECT_TRUE(std::filesystem::exists(TraceFolder() + "/qx_trace_log_11122026_" + id + ".txt")) << label;
        // Without this, the existence check of a later row could be met by a log that an earlier
        // row left.
        std::filesystem::remove_all(TraceFolder());
    }
    EXPECT_FALSE(std::filesystem::exists(profile_ / "escape"));
}

TEST_F(SetUpTraceLoggingTest, PresetFolderVariablesAreReplaced)
{
    // The presets differ from each folder the set-up derives from the profile, so a value that was
    // kept instead of replaced would show in the report.
    environment_.Set("QX_TRACE_LOGGING_DIR", "/preset/logs");
    environment_.Set("QX_TRACE_DATA_DIR", "/preset/data");
    environment_.Set("QX_TRACE_SETTINGS_DIR", "/preset/settings");
    const Variables published = SetUpInChild(profile_);
    EXPECT_EQ(published.at("QX_TRACE_LOGGING_DIR"), TraceFolder());
    EXPECT_EQ(published.at("QX_TRACE_DATA_DIR"), TraceFolder() + "/data");
    EXPECT_EQ(published.at("QX_TRACE_SETTINGS_DIR"), TraceFolder() + "/settings");
    // The empty suffix stands for the trace folder itself.
    for (const char* folder : {"", "/data", "/settings"}) {
        EXPECT_TRUE(std::filesystem::is_directory(TraceFolder() + folder)) << folder;
    }
}

TEST_F(SetUpTraceLoggingTest, WithoutAProfileNothingIsMadeAndALaterCallSucceeds)
{
    environment_.Unset("USERPROFILE");
    // HOME has to go as well: the second call below shows that it serves as the profile when
    // USERPROFILE is unset.
    environment_.Unset("HOME");
    const std::string before = profile_ / "before.txt";
    const std::string after = profile_ / "after.txt";
    const std::string home = profile_.Path().string();
    // Both calls run in one child, because the case is about the process-wide done flag: a call
    // that found no profile must not set it. The folder is tested for emptiness before Report
    // writes before.txt into that same folder.
    EXPECT_EXIT(
        {
            QX_KEL::SetUpTraceLogging();
            const bool nothingMade = std::filesystem::is_empty(home);
            Report(before);
            std::ofstream(before, std::ios::app) << "nothing_made=" << nothingMade << "\n";
            Platform::SetEnvironmentVariable("HOME", home);
            QX_KEL::SetUpTraceLogging();
            Report(after);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const Variables first = ReadReport(before);
    for (const char* name : kTraceSetUpVariables) {
        EXPECT_EQ(first.at(name), "(unset)") << name;
    }
    EXPECT_EQ(first.at("nothing_made"), "1");
    const Variables second = ReadReport(after);
    EXPECT_EQ(second.at("QX_TRACE_DEBUGCLIENT_PID"), second.at("own"));
    EXPECT_EQ(second.at("QX_TRACE_SETTINGS_DIR"), TraceFolder() + "/settings");
    EXPECT_TRUE(std::filesystem::exists(TraceFolder() + "/qx_trace_log_11122026_" + second.at("own") + ".txt"));
}

TEST_F(SetUpTraceLoggingTest, ConcurrentFirstCallsSetUpOnce)
{
    const std::string report = profile_ / "report.txt";
    EXPECT_EXIT(
        {
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                // The parent never runs the set-up itself, so the eight threads in the child
                // really compete for the first call.
                threads.emplace_back(QX_KEL::SetUpTraceLogging);
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            Report(report);
            std::ofstream(report, std::ios::app) << "loggers=" << QX_KEL::uLogManager::Instance().Count() << "\n";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const Variables published = ReadReport(report);
    EXPECT_EQ(published.at("loggers"), "1");
    const std::string log = ReadFile(TraceFolder() + "/qx_trace_log_11122026_" + published.at("own") + ".txt");
    const std::string settingsLine = "Logger : trace user settings directory is ";
    EXPECT_NE(log.find(settingsLine), std::string::npos) << log;
    // The first and the last occurrence are at the same position only if the line stands in the
    // log once.
    EXPECT_EQ(log.find(settingsLine), log.rfind(settingsLine)) << log;
}

TEST_F(SetUpTraceLoggingTest, TwoModulesAtLevel6WriteTheirLinesToOneDatedLog)
{
    environment_.Set("QX_TRACE_LOGGING", "6");
    // Replaces the date from SetUp. The single-digit month and day show that the log's name is not
    // padded, and the time gives the 23:59:59:999 stamps expected below.
    FixedClock::Set("2026-03-05 23:59:59.999");
    const std::string report = profile_ / "report.txt";
    EXPECT_EXIT(
        {
            using Probe = bool (*)(const char*);
            bool bound = true;
            for (const char* module : {"qx_test_module_state_a", "qx_test_module_state_b"}) {
                auto setUpAndBind = reinterpret_cast<Probe>(
                    Platform::FindSymbol(Platform::OpenLibrary(module), "ProbeSetUpTraceLoggingAndBind"));
                // The null test comes before the call, so a module without the probe makes the
                // child exit with 1 instead of crashing. After a failure the next module is still
                // opened, but its probe is not called.
                bound = bound && setUpAndBind != nullptr && setUpAndBind("qx_test_mod.dll");
            }
            Report(report);
            std::exit(bound ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const Variables published = ReadReport(report);
    const std::string log = ReadFile(TraceFolder() + "/qx_trace_log_352026_" + published.at("own") + ".txt");

    const auto count = [&log](const std::string& text) {
        std::size_t found = 0;
        // The search goes on one character after each match, so no occurrence is passed over.
        for (std::string::size_type at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    // Each module has its own logger on the same file.
    EXPECT_EQ(count("M     23:59:59:999 | Logger : trace user settings directory is " + TraceFolder() + "/settings\n"),
              2u)
        << log;
    EXPECT_EQ(count("M     23:59:59:999 | Logger : trace temporary data directory is " + TraceFolder() + "/data\n"),
              2u)
        << log;
    EXPECT_EQ(count("M     23:59:59:999 | uDll:  request to load \"qx_test_mod.dll\" in mode -1\n"), 2u) << log;
    // Only the start of the line is compared, as the value of PATH depends on the machine.
    EXPECT_EQ(count("M     23:59:59:999 | uDll:  PATH="), 2u) << log;
    EXPECT_EQ(count("  F    common/source/source_utilities/uDll.cpp #"), 2u) << log;
}

}  // namespace
