// Constant tables of the third-generation platform library that its debug-cell
// targets read: the trace buffer router's options, and the ids by which a
// system-trace job names trace-source categories and system-trace modules
// (soc_system_trace_ids.h, which both SoC platforms read). Complete before
// any code of the library runs.
#pragma once

#include <cstdint>

#include "soc_system_trace_ids.h"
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
