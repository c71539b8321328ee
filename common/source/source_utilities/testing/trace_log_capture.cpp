/*
 * Opens one log for the whole test program on first use and gives each capture a view of it that
 * begins at the line count found on construction. Lines reads the file again and drops that many
 * leading lines. Records passes the remainder through LogRecords, which keeps the lines shaped
 * like records.
 */
#include "trace_log_testing/trace_log_capture.h"

#include <algorithm>
#include <stdexcept>

#include "platform/filesystem.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uLogManager.h"

namespace QxTesting {

namespace {

constexpr const char* kLogFileName = "trace_log_capture.txt";

const std::string& LogPath()
{
    // Declared before path, so the folder is made first and destroyed last, after the log's name.
    static const QxTesting::TemporaryFolder folder;
    static const std::string path = [] {
        QxTesting::ScopedEnvironment environment;
        environment.Set("USERPROFILE", folder.Path().string());
        environment.Set("QX_TRACE_LOGGING", "1");
        environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
        environment.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        if (!QX_KEL::uLogManager::Instance().CreateLog(kLogFileName, "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR",
                                                       true)) {
            throw std::runtime_error("the test program's trace log cannot be opened");
        }
        return folder / kLogFileName;
    }();
    return path;
}

}  // namespace

TraceLogCapture::TraceLogCapture() : start_(QxTesting::ReadLines(LogPath()).size()) {}

std::vector<std::string> TraceLogCapture::Lines() const
{
    std::vector<std::string> lines = QxTesting::ReadLines(LogPath());
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(start_, lines.size())));
    return lines;
}

std::vector<std::string> TraceLogCapture::Records() const
{
    return LogRecords(Lines());
}

std::vector<std::string> LogRecords(const std::vector<std::string>& lines)
{
    std::vector<std::string> records;
    for (const std::string& line : lines) {
        const std::size_t stamp = line.find(" | ");
        const std::size_t letter = line.find_first_not_of(' ');
        // "M     23:59:59:999 | Logger : x" becomes "M Logger : x". A line without " | " is left
        // out, as is one whose first visible character is the bar itself.
        if (stamp != std::string::npos && letter < stamp) {
            records.push_back(line.substr(letter, 1) + " " + line.substr(stamp + 3));
        }
    }
    return records;
}

}  // namespace QxTesting
