// The access log of a simulated processor (EmuTgtLinkTesting.h), read for
// what a driver did since a mark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"

namespace IpTesting {

// The lines of the processor's access log from the mark (a line count) on.
inline std::vector<std::string> AccessLogSince(const char* processor, std::size_t mark)
{
    std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(processor);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())));
    return lines;
}

// The memory writes among the lines.
inline std::vector<std::string> MemoryWrites(const std::vector<std::string>& lines)
{
    std::vector<std::string> writes;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(writes),
                 [](const std::string& line) { return line.rfind("WriteMemory ", 0) == 0; });
    return writes;
}

}  // namespace IpTesting
