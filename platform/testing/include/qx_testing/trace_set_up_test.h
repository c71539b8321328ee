// The tests of the trace-log set-up (QX_KEL::SetUpTraceLogging) through each
// library that runs it. The set-up runs once a process, so each case runs in
// a child process, which reports its id and the variables the set-up
// publishes, one "name=value" a line; the parent reads them back by name and
// looks for the log file the set-up named.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace QxTesting {

using Report = std::map<std::string, std::string>;

inline const char* const kTraceSetUpVariables[] = {"QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR",
                                                    "QX_TRACE_DATA_DIR", "QX_TRACE_SETTINGS_DIR"};

// "own=<the calling process's id>", then each published variable, "(unset)"
// for one that is not set.
inline std::string TraceSetUpReport()
{
    std::string text = "own=" + std::to_string(::getpid()) + "\n";
    for (const char* name : kTraceSetUpVariables) {
        text += std::string(name) + "=" + Platform::GetEnvironmentVariable(name).value_or("(unset)") + "\n";
    }
    return text;
}

// The "name=value" lines of a report by name.
inline Report ReadReport(const std::string& text)
{
    Report report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string::size_type equals = line.find('=');
        report[line.substr(0, equals)] = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    }
    return report;
}

// A user profile of the test's own, logging at level 1 with room enough,
// the clock fixed on 5 March 2027, the three trace folders preset elsewhere
// (so that the set-up's overwriting shows) and no debug client named.
class TraceSetUpTest : public ::testing::Test {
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
        environment_.Unset("QX_TRACE_DEBUGCLIENT_PID");
    }

    std::string TraceFolder() const { return (profile_.Path() / ".QX-trace").string(); }

    // The child's set-up published the debug client's id and the profile's
    // folders, and its log is named after the date (month, day and year, as
    // the fixed clock's "352027") and that id.
    void ExpectPublished(const Report& report, const std::string& debugClientId,
                         const std::string& logDate = "352027") const
    {
        EXPECT_EQ(report.at("QX_TRACE_DEBUGCLIENT_PID"), debugClientId);
        EXPECT_EQ(report.at("QX_TRACE_LOGGING_DIR"), TraceFolder()) << "the preset folders overwritten";
        EXPECT_EQ(report.at("QX_TRACE_DATA_DIR"), TraceFolder() + "/data");
        EXPECT_EQ(report.at("QX_TRACE_SETTINGS_DIR"), TraceFolder() + "/settings");
        EXPECT_TRUE(std::filesystem::exists(TraceFolder() + "/qx_trace_log_" + logDate + "_" + debugClientId + ".txt"));
    }

    const TemporaryFolder profile_;
    // Where the children write their reports.
    const TemporaryFolder report_;
    ScopedEnvironment environment_;
};

}  // namespace QxTesting
