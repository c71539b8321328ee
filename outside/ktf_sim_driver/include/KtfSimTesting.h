// The test controls of the simulated debugger drivers (README.md). Every
// .dvr file is a module of its own with its own state, so a test binds the
// controls from the file it loaded, by its path.
#pragma once

#include <cstdint>

// A scenario line, "<device or *> <setting> <values>": 0, or -1 for a line
// the driver does not take.
using KtfSim_Apply_t = int32_t (*)(const char* line);
// The calls so far, one line each ("KTF_INIT_EX Vell1/Cortex_M 0"), copied
// as StandInSupport::CopyLog copies; the whole log's length.
using KtfSim_CallLog_t = uint32_t (*)(char* buffer, uint32_t capacity);
using KtfSim_ClearCallLog_t = void (*)();
// Forgets every instance, scenario line and log line; the scenario file is
// read again at the next KTF_INIT_EX.
using KtfSim_Reset_t = void (*)();
