// The lines the simulated target-access library logs for the 32-bit memory
// accesses of the drivers (EmuTgtLinkTesting.h), for expectations over
// simulated_core::access_log.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace evx_testing {

// A write of one word; a failed write shows its data too.
inline std::string mem_write_line(std::uint16_t page, std::uint64_t address, std::uint32_t value, int result = 0)
{
    char line[128];
    std::snprintf(line, sizeof line, "WriteMemory page=%u address=0x%" PRIx64 " length=4 data=0x%x result=%d", page,
                  address, value, result);
    return line;
}

// A read of one word that succeeded.
inline std::string mem_read_line(std::uint16_t page, std::uint64_t address, std::uint32_t value)
{
    char line[128];
    std::snprintf(line, sizeof line, "ReadMemory page=%u address=0x%" PRIx64 " length=4 data=0x%x result=0", page,
                  address, value);
    return line;
}

// A read of one word that failed: no data.
inline std::string mem_read_failed_line(std::uint16_t page, std::uint64_t address, int result)
{
    char line[128];
    std::snprintf(line, sizeof line, "ReadMemory page=%u address=0x%" PRIx64 " length=4 result=%d", page, address,
                  result);
    return line;
}

}  // namespace evx_testing
