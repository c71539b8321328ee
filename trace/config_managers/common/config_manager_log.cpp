#include "config_manager_log.h"

#include <cstdarg>

#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

void LogConfigManagerMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(QX_KEL::uLogger::kMessage, format, arguments);
    va_end(arguments);
}

void LogConfigManagerWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(QX_KEL::uLogger::kWarning, format, arguments);
    va_end(arguments);
}

void LogConfigManagerError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(QX_KEL::uLogger::kError, format, arguments);
    va_end(arguments);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
