// The platform log of a scenario, for tests that read what a library logged.
// The platform log is set up once per process, so the scenario runs in a new
// process whose log goes to a file of its own.
#pragma once

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

// "<tag> <function>|<message>" of each record of the log at one of the tags
// ("MP", "ER", "FE", "FX", ...), without the logger's own records. The
// function is as the log shows it; a message that ends with a line feed (a
// tree dump's) is the rest of its line.
inline std::vector<std::string> PlatformLogRecords(const std::string& logFile, const std::vector<std::string>& tags)
{
    std::vector<std::string> records;
    for (const std::string& line : ReadLines(logFile)) {
        std::istringstream fields(line);
        std::string tag, time, file, number, function, thread, message;
        if (!(fields >> tag >> time >> file >> number >> function >> thread) || file == "platform_logger_impl.cpp" ||
            std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            continue;
        }
        std::getline(fields >> std::ws, message);
        records.push_back(tag + " " + function + "|" + message);
    }
    return records;
}

}  // namespace QxTesting
