// The trace folders of the units made in a test lie in a profile folder of
// its own, with the trace log off unless the test switches it on; the
// variables come back afterwards.
#pragma once

#include <string>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"

namespace DecodeUnitTesting {

class TestProfile {
public:
    // traceLogging: the QX_TRACE_LOGGING value that switches the trace log
    // on ("6" is level 3, "3" level 2, "1" level 1), on a disk that never
    // counts as full; null leaves it off.
    explicit TestProfile(const char* traceLogging = nullptr)
    {
        environment_.Set("USERPROFILE", folder_.Path().string());
        for (const char* variable : {"QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                                     "QX_TRACE_SETTINGS_DIR", "QX_TRACE_DEBUGCLIENT_PID"}) {
            environment_.Unset(variable);
        }
        if (traceLogging != nullptr) {
            environment_.Set("QX_TRACE_LOGGING", traceLogging);
            environment_.Set("QX_TEST_FREE_DISK_BYTES", "1000000000");
        }
    }

    // Makes this profile's trace folders and points QX_TRACE_LOGGING_DIR,
    // QX_TRACE_DATA_DIR and QX_TRACE_SETTINGS_DIR at them, as the first
    // trace-side set-up of a library does. A library is set up once per
    // process: the loader never unloads a module (each carries process-wide
    // unique symbols), so a test after the first that needs the folders
    // (a real configuration manager's settings) publishes them here.
    void PublishTraceFolders()
    {
        std::string folder;
        environment_.Set("QX_TRACE_LOGGING_DIR", QX_KEL::uEnvironment::GetTraceLoggingDirectory(folder));
        environment_.Set("QX_TRACE_DATA_DIR", QX_KEL::uEnvironment::GetTraceDataDirectory(folder));
        environment_.Set("QX_TRACE_SETTINGS_DIR", QX_KEL::uEnvironment::GetTraceSettingsDirectory(folder));
    }

    QxTesting::ScopedEnvironment& Environment() { return environment_; }

    // The lines of the units' shared trace log in the profile; none before
    // it is opened.
    std::vector<std::string> TraceLogLines() const
    {
        const auto folder = folder_.Path() / ".QX-trace";
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path().filename().string().rfind("qx_trace_log_", 0) == 0) {
                    return QxTesting::ReadLines(entry.path());
                }
            }
        }
        return {};
    }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace DecodeUnitTesting
