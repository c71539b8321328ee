// The ids by which an event-trace job names the system-trace use case: a
// trace-source category and a system-trace module, by the ids of their
// properties. The system-trace source targets of both SoC platforms read a
// job by them (soc_system_trace_job.h). Complete before any code runs.
#pragma once

#include <cstdint>

// One id of a job's event-trace property tree. The index equals the row's
// position: a system-trace target stores the indices of the category and the
// module it finds as the codes of its STM setting.
struct TraceIdName_t {
    std::int32_t index;
    std::uint32_t id;
    const char* name;
};

// Row 0 of both tables stands for an error and is never looked up.
inline constexpr TraceIdName_t TraceSourceCategoryTable[] = {
    // index  category id  name
    {0,       0xC0BADBAD,  "Error"},
    {1,       0xC000000A,  "STM Software Messages"},
    {2,       0xC000000B,  "Bus Watch"},
    {3,       0xC000000C,  "Bus Watch 2"},
    {4,       0xC000000D,  "Packet SubSystem / Ring Accelerator trace"},
};

// "MCU" and "SOC" name two rows each; rows are told apart by id and index.
inline constexpr TraceIdName_t SystemTraceModuleTable[] = {
    // index  module id    name
    {0,       0x81BADBAD,  "ERROR"},
    {1,       0x81000000,  "STMSWMSG"},
    {2,       0x81000001,  "BWT"},
    {3,       0x81000002,  "MCU"},
    {4,       0x81000003,  "SOC"},
    {5,       0x81000004,  "PSMX0"},
    {6,       0x81000005,  "PSMX1"},
    {7,       0x81000006,  "TRIVA"},
    {8,       0x81000007,  "TRIVO"},
    {9,       0x81000008,  "Q9"},
    {10,      0x81000009,  "MCU"},
    {11,      0x8100000A,  "SOC"},
};
