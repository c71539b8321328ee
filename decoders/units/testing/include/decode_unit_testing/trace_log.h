// The trace-side log the unit libraries write into a test's profile (one
// made with a trace-logging value): its files and the lines that hold a
// text.
// Units open it only at their library's first set-up in a process, so tests
// of its lines run in a fresh process (QxTesting::InFreshProcess).
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "decode_unit_testing/test_profile.h"
#include "qx_testing/in_child_process.h"

namespace DecodeUnitTesting {

// The trace-side log files in the profile's trace folder.
inline std::vector<std::filesystem::path> TraceLogs(const TestProfile& profile)
{
    std::vector<std::filesystem::path> logs;
    const auto folder = profile.Folder().Path() / ".QX-trace";
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("qx_trace_log_", 0) == 0) {
                logs.push_back(entry.path());
            }
        }
    }
    return logs;
}

inline std::size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

struct LineCount {
    const char* text;
    std::size_t count;  // lines that hold the text
};

// In a child process: ends it with the text that is not in as many lines as
// expected.
inline void RequireLineCounts(const std::vector<std::string>& lines, std::initializer_list<LineCount> expected)
{
    for (const LineCount& line : expected) {
        QxTesting::ChildRequire(LinesWith(lines, line.text) == line.count, line.text);
    }
}

}  // namespace DecodeUnitTesting
