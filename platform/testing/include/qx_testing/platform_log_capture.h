// The platform log of a scenario, for tests that read what a library logged.
// The platform log is set up once per process, so the scenario runs in a new
// process whose log goes to a file of its own.
#pragma once

#include <functional>
#include <string>

#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace QxTesting {

// Runs the scenario in a new process with logging on and the platform log
// written to a file; the scenario gets the file's path. The logger writes
// each record through, so the scenario can read the file.
inline void InFreshProcessWithPlatformLog(const std::function<void(const std::string& logFile)>& scenario)
{
    InFreshProcess([&] {
        const TemporaryFolder folder;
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
    return ReadFile(logFile).find("  " + message + ".\n") != std::string::npos;
}

}  // namespace QxTesting
