// Text for an attached debugger, standing in for the Windows debug-output
// channel: written to stderr only while a tracer (a debugger) is attached to
// the process, as /proc/self/status reports it.
//
// Test seam: when QX_TEST_DEBUGGER_OUTPUT names a file, the text is appended
// to that file instead, whether or not a tracer is attached. Being an
// environment variable, the seam reaches every module of the process.
#pragma once

#include <string>

namespace Platform {

constexpr const char* kDebuggerOutputVariable = "QX_TEST_DEBUGGER_OUTPUT";

// Whether a tracer is attached to the process now.
bool DebuggerAttached();

// Sends the text to the debugger; nothing happens when none is attached.
void OutputToDebugger(const std::string& text);

}  // namespace Platform
