/*
 * Tells from the kernel's status file whether a tracer is attached to this process, and passes
 * text to whoever debugs it. A capture file named in the environment goes before stderr, which is
 * written only under a tracer.
 */
#include "platform/debugger.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace Platform {

bool DebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    constexpr std::string_view kTracer = "TracerPid:";
    while (std::getline(status, line)) {
        if (line.compare(0, kTracer.size(), kTracer) == 0) {
            // strtoul skips the blanks before the number; 0 means that nothing traces the process.
            return std::strtoul(line.c_str() + kTracer.size(), nullptr, 10) != 0;
        }
    }
    return false;
}

void OutputToDebugger(const std::string& text)
{
    const std::optional<std::string> capture = GetEnvironmentVariable(kDebuggerOutputVariable);
    if (capture && !capture->empty()) {
        if (std::FILE* file = std::fopen(capture->c_str(), "a")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        // Reached even when the file could not be opened: once a capture is named, stderr gets
        // nothing.
        return;
    }
    if (DebuggerAttached()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace Platform
