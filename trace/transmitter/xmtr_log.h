// The transmitter library's trace-log records: written only when the
// library's trace log is open at level 1 or more, with a clock-time stamp.
#pragma once

#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One record with the given uLogger record flags (kMessage, kError, ...).
void LogTransmitterRecord(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
