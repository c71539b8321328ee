// The option rows that trace-capable targets and receiver connections turn
// into properties of a trace configuration, and the texts of the routes'
// synchronize property. Constant data, complete before any code of the
// library runs; every platform library that includes it has its own copy.
#pragma once

#include <cstdint>

// Property kinds an option row can ask for.
inline constexpr std::int32_t TraceOptionBoolean = 1;
// A text property offering the row's values (or values its owner fills in).
inline constexpr std::int32_t TraceOptionTextChoice = 8;

// Slots for offered values; the list ends at the first null, so a row offers
// at most ten values.
inline constexpr int TraceOptionValueSlots = 11;

// One option. A table is walked from its first row up to the row whose id is
// 0. Names are matched exactly, letter case included.
struct TraceOption_t {
    std::int32_t id;
    const char* name;
    const char* description;
    std::int32_t type;
    const char* values[TraceOptionValueSlots];
};

// The options of the external receiver's connection. "Pins" and "Buffer
// size" offer what the connection knows at run time (the trace pins, the
// buffer sizes of its settings), so their rows carry no values.
inline constexpr TraceOption_t VantaTraceOptionTable[] = {
    // id, name, description, type, offered values
    {1, "Pins",              "Pins",              TraceOptionTextChoice, {}},
    {2, "Buffer size",       "Buffer size",       TraceOptionTextChoice, {}},
    {3, "Trace Buffer Type", "Trace Buffer Type", TraceOptionTextChoice, {"Stop-on-full", "Circular"}},
    {0, "",                  "",                  0,                     {}},
};

// The boolean route property that ties trace to target execution.
inline constexpr const char SyncWithTargetName[] = "Synchronize with target";
inline constexpr const char SyncWithTargetDescription[] = "Synchronize trace with target execution";
