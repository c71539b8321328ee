/*
 * Forwards printf-style records to the module's trace log and turns failures into thrown errors;
 * the record of a failure takes the same path and is written before the exception leaves.
 */
#include "onchip_log.h"

#include <cstdarg>

#include "lumenToolsError.h"
#include "uLogLine.h"
#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kErrorTitle = "ETB Receiver";

}  // namespace

void LogOnchipRecord(int level, int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::VLogLineAt(level, flags, format, arguments);
    va_end(arguments);
}

void ThrowOnchipError(const char* logText, const char* thrownText)
{
    if (logText != nullptr) {
        // Passed through %s, so a percent sign in the text is printed and not read as a format.
        LogOnchipRecord(1, QX_KEL::uLogger::kError, "%s", logText);
    }
    throw Lumen::lumenToolsError(kErrorTitle, thrownText, Lumen::lumenToolsErrorIF::Error);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
