/*
 * Packs a printf-style argument list and hands it, with the record flags, to the shared
 * uLogManager instance.
 */
#include "xmtr_log.h"

#include <cstdarg>

#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

void LogTransmitterRecord(int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(flags, format, arguments);
    va_end(arguments);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
