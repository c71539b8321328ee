#include "SetUpTraceLogging.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uString.h"

namespace QX_KEL {

namespace {

const char kDebugClientVariable[] = "QX_TRACE_DEBUGCLIENT_PID";
const char kLoggingDirectoryVariable[] = "QX_TRACE_LOGGING_DIR";
const char kDataDirectoryVariable[] = "QX_TRACE_DATA_DIR";
const char kSettingsDirectoryVariable[] = "QX_TRACE_SETTINGS_DIR";
const char kLevelVariable[] = "QX_TRACE_LOGGING";

// The module's set-up state; the lock makes concurrent first calls run the
// set-up once and serialises the log manager's CreateLog. The name is never
// destroyed, so that a set-up that runs at exit still finds it.
std::mutex setUpLock;
bool setUpDone = false;
std::string& logFileName = *new std::string;

// The debug client's id as a decimal number when the variable names a
// running process, else "". Only the digits of the number parsed go on, so
// that the text of the variable never reaches a path.
std::string RunningDebugClientId()
{
    const char* text = uEnvironment::GetVariable(kDebugClientVariable);
    if (*text == '\0') {
        return std::string();
    }
    const uint64_t id = uString::ToNumber<uint64_t>(text);
    if (id > std::numeric_limits<unsigned>::max() || uEnvironment::IsProcessRunning(static_cast<unsigned>(id)) == 0) {
        return std::string();
    }
    return std::to_string(id);
}

void PublishFoldersAndNameTheLog()
{
    std::string debugClientId = RunningDebugClientId();
    if (debugClientId.empty()) {
        debugClientId = std::to_string(uEnvironment::GetProcessId());
    }
    // The folders are found (and made) before anything is published, so that
    // without a user profile folder the set-up leaves no variable behind.
    std::string loggingFolder;
    std::string dataFolder;
    std::string settingsFolder;
    uEnvironment::GetTraceLoggingDirectory(loggingFolder);
    uEnvironment::GetTraceDataDirectory(dataFolder);
    uEnvironment::GetTraceSettingsDirectory(settingsFolder);

    uEnvironment::SetVariable(kDebugClientVariable, debugClientId.c_str());
    uEnvironment::SetVariable(kLoggingDirectoryVariable, loggingFolder.c_str());
    uEnvironment::SetVariable(kDataDirectoryVariable, dataFolder.c_str());
    uEnvironment::SetVariable(kSettingsDirectoryVariable, settingsFolder.c_str());

    // One reading of the clock gives month, day and year, so that a set-up
    // at midnight cannot mix two dates.
    const Platform::LocalTime today = Platform::LocalTimeNow();
    logFileName = "qx_trace_log_" + std::to_string(today.month) + std::to_string(today.day) +
                  std::to_string(today.year) + "_" + debugClientId + ".txt";
}

}  // namespace

void SetUpTraceLogging()
{
    try {
        std::lock_guard<std::mutex> guard(setUpLock);
        if (!setUpDone) {
            PublishFoldersAndNameTheLog();
            setUpDone = true;
        }
        uLogManager::Instance().CreateLog(logFileName.c_str(), kLevelVariable, kLoggingDirectoryVariable, true);
    } catch (...) {
        // The library goes on without a log; an unfinished set-up is tried
        // again at the next call.
    }
}

}  // namespace QX_KEL
