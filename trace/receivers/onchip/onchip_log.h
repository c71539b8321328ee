// The on-chip buffer receiver's trace-log records and errors: a record is
// written only when the module's trace log is open at its level or above;
// failures are thrown as lumenToolsError with the title "ETB Receiver" and
// severity Error.
#pragma once

#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One record at the level (1 to 3) with the uLogger record flags
// (uLogger::kMessage, kWarning, kError).
void LogOnchipRecord(int level, int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Logs the text as an error record at level 1 (when not null), then throws
// the error with the thrown text.
[[noreturn]] void ThrowOnchipError(const char* logText, const char* thrownText);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
