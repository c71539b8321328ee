// The per-user folders of a configuration managers' test program: a
// temporary user profile for the whole program, the trace-side log switched
// on, and the module's trace-logging set-up run once up front, so that the
// folder variables it publishes stay as a test then sets them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SetUpTraceLogging.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"

namespace ConfigManagerTesting {

// The profile folder; made, and the set-up run, by the first call.
inline const std::filesystem::path& TestProfile()
{
    static const QxTesting::TemporaryFolder profile;
    static const bool ready = [] {
        Platform::SetEnvironmentVariable("USERPROFILE", profile.Path().string());
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable(Platform::kFreeDiskBytesVariable, "1000000000");
        QX_KEL::SetUpTraceLogging();
        return true;
    }();
    static_cast<void>(ready);
    return profile.Path();
}

// The lines the test program's trace-side log gained since the capture was
// made.
class TraceLogCapture {
public:
    TraceLogCapture() : start_(AllLines().size()) {}

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines = AllLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(start_, lines.size())));
        return lines;
    }

    // Each line as its record letters, a blank and the message, without the
    // time stamp: "E STM DCM: Cannot get Pipe Facotry Dll ". The library
    // loader's lines of its search ("uDll: ...") are left out.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const std::string& line : Lines()) {
            std::string letters = line.substr(0, 5);
            letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
            const std::string::size_type bar = line.find(" | ");
            const std::string message = bar != std::string::npos ? line.substr(bar + 3) : line;
            if (message.rfind("uDll:", 0) != 0) {
                messages.push_back(letters + " " + message);
            }
        }
        return messages;
    }

private:
    static std::vector<std::string> AllLines()
    {
        std::vector<std::string> lines;
        const std::filesystem::path folder = TestProfile() / ".QX-trace";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("qx_trace_log_", 0) == 0) {
                for (std::string& line : QxTesting::ReadLines(entry.path())) {
                    lines.push_back(std::move(line));
                }
            }
        }
        return lines;
    }

    std::size_t start_;
};

}  // namespace ConfigManagerTesting
