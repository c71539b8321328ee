// What the driver tests share: a simulated processor with a bundle on one
// page (evx_testing::simulated_core), the record a driver is opened with,
// the access-log lines of memory writes, and the access trace lines of a
// platform log file or of a log recorder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/simulated_core.h"
#include "ip_testing/access_log.h"
#include "qx_testing/temporary_folder.h"
#include "target_access.h"

namespace IpDriverTesting {

// The processor whose adapter reaches the cells, and where they sit.
constexpr const char* kProcessor = "IpCells/CsDap";
constexpr uint8_t kPage = 1;
constexpr uint64_t kCellBase = 0x9C004000;

struct SimulatedCells {
    evx_testing::simulated_core core{kProcessor, kPage};

    IpTargetAccess_t Record(uint64_t base = kCellBase) { return {&core.access(), base}; }
    std::size_t Mark() const { return core.mark(); }
    std::vector<std::string> Log(std::size_t from = 0) const { return core.access_log(from); }

    // The access-log lines of the memory writes since the mark.
    std::vector<std::string> Writes(std::size_t from = 0) const { return IpTesting::MemoryWrites(Log(from)); }
};

// "<unit> <function>|<message>" of each access trace line (tag MT) of a
// platform log file. The lines end with a line feed of their own, so the
// logger's closing '.' stands on the next line.
inline std::vector<std::string> AccessTraceLines(const std::string& logFile)
{
    std::vector<std::string> lines;
    for (const std::string& line : QxTesting::ReadLines(logFile)) {
        std::istringstream fields(line);
        std::string tag, time, file, number, function, thread, message;
        if (!(fields >> tag >> time >> file >> number >> function >> thread) || tag != "MT") {
            continue;
        }
        std::getline(fields >> std::ws, message);
        lines.push_back(file + " " + function + "|" + message);
    }
    return lines;
}

// "<accessor> <register name> <offset from base>" of each register access the
// recorder took (PLATFORM_LOG_TARGET_ACCESS), in order.
inline std::vector<std::string> AccessedRegisters(const evx_testing::log_recorder& recorder, uint64_t base = kCellBase)
{
    std::vector<std::string> registers;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_TARGET_ACCESS)) {
        const std::size_t accessor = line.find(' ') + 1;
        const std::size_t name = line.find("mem.name=") + std::string("mem.name=").size();
        const std::size_t address = line.find("mem.address=") + std::string("mem.address=").size();
        const uint64_t offset = std::stoull(line.substr(address), nullptr, 16) - base;
        std::ostringstream text;
        text << line.substr(accessor, line.find(':', accessor) - accessor) << ' '
             << line.substr(name, line.find(' ', name) - name) << " 0x" << std::hex << std::uppercase << offset;
        registers.push_back(text.str());
    }
    return registers;
}

// The number of reads of the word at the address on the page among the
// access-log lines.
inline std::size_t ReadsOf(const std::vector<std::string>& lines, uint64_t address, uint16_t page = kPage)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "ReadMemory page=%u address=0x%llx ", page,
                  static_cast<unsigned long long>(address));
    std::size_t reads = 0;
    for (const std::string& line : lines) {
        reads += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return reads;
}

// The lines joined for a failure message.
inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

}  // namespace IpDriverTesting
