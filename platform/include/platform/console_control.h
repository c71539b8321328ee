// Ctrl+C for a console program. The interrupt (SIGINT) is never handled in a
// signal handler: it stays blocked in every thread but one of its own, which
// takes each interrupt with sigwait and calls the program's handler there, so
// the handler may take locks and call anything. A read at the prompt is not
// cut short by it. Every other signal keeps its default action.
#pragma once

#include <functional>

namespace Platform::ConsoleControl {

using Handler = std::function<void()>;

// Blocks SIGINT in the calling thread and starts the thread that calls the
// handler for each SIGINT the process receives. Call it before any other
// thread exists: threads inherit the mask of the thread that makes them, so
// every later thread blocks SIGINT too and the interrupt reaches only the
// handler's thread. Once per process: false, changing nothing, when a handler
// is installed already; false, with SIGINT unblocked again, when the thread
// cannot start.
bool Install(Handler handler);

}  // namespace Platform::ConsoleControl
