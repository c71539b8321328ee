// Constant tables of the third-generation platform library that its debug-cell
// targets read: the trace buffer router's options, and the ids by which a
// system-trace job names trace-source categories and system-trace modules.
// Complete before any code of the library runs.
#pragma once

#include <cstdint>

#include "trace_option_tables.h"

// The options the trace buffer router offers as properties of a trace
// configuration. There is no option 1. Rows 5 and 6 are free text: their one
// value is a hint, and they apply to a remote-memory connection only.
// "Buffer Type" offers "Circular" first, unlike the external receiver.
inline constexpr TraceOption_t TbrTraceOptionTable[] = {
    // id, name, description, type, offered values
    {2, "Connection Type",             "Connection Type",             TraceOptionTextChoice, {"Auto", "Remote-Memory"}},
    {3, "Buffer Type",                 "Buffer Type",                 TraceOptionTextChoice, {"Circular", "Stop-on-full"}},
    {4, "Trigger type",                "Trigger type",                TraceOptionTextChoice, {"None", "Before", "About", "After"}},
    {5, "Buffer Address / IP Address", "Buffer Address / IP Address", TraceOptionTextChoice, {"auto or hex address or x.x.x.x"}},
    {6, "Buffer Size / Core Id",       "Buffer Size / Core Id",       TraceOptionTextChoice, {"auto or buffer size or CPU id"}},
    {0, "",                            "",                            0,                     {}},
};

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
