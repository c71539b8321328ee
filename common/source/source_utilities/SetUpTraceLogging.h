// The first-use set-up of a trace-side library: publishes the per-user trace
// folders and the debug client's process id as environment variables, so
// that every library and child process of the debug session finds the same
// places, and opens the library's log when QX_TRACE_LOGGING asks for one.
#pragma once

namespace QX_KEL {

// Called at the start of each factory or initialisation entry of a
// trace-side library, before anything is logged; any number of times, from
// any thread. On the first successful call:
// - QX_TRACE_DEBUGCLIENT_PID keeps the process it names when that process
//   runs (written back as a plain decimal number), else becomes the own
//   process id;
// - QX_TRACE_LOGGING_DIR, QX_TRACE_DATA_DIR and QX_TRACE_SETTINGS_DIR are set
//   to the user's .QX-trace folder and its data and settings subfolders,
//   which are created;
// - the log file name becomes "qx_trace_log_<M><D><YYYY>_<pid>.txt".
// Every call then asks the library's log manager for the shared log of that
// name in the logging folder. Nothing is thrown: without a user profile
// folder nothing is made and the set-up is tried again at the next call.
void SetUpTraceLogging();

}  // namespace QX_KEL
