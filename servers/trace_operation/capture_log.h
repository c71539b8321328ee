// The capture operation server's records in the module's trace-side log:
// written only while the log level is at least 1, function entries from
// level 3.
#pragma once

#include "uLogger.h"

namespace TargetOperations {

// One record with the uLogger record flags (kMessage, kError).
void CaptureLog(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The function-entry record "<unit> #<line>  <function>(...)".
void CaptureLogEntry(const char* unit, int line, const char* function);

}  // namespace TargetOperations
