// The decode units' lines in their library's trace-side log: the record flag
// M, W or E, the time of day, the message. A line has a level (1 to 3) and is
// written only while the log's level is at least that high, so that a
// unit's detail costs nothing while the log is off.
#pragma once

#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace UnitLog {

constexpr int kMessage = QX_KEL::uLogger::kMessage;
constexpr int kWarning = QX_KEL::uLogger::kWarning;
constexpr int kError = QX_KEL::uLogger::kError;

// Writes the line (printf format) when a line of that level is written now;
// a null format writes nothing (a line the unit does not have).
void Line(int flags, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace UnitLog

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
