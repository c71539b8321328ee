#include "config_manager_log.h"

#include <cstdarg>

#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

void LogRecord(int flags, const char* format, va_list arguments)
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    if (manager.Level() <= 0) {
        return;
    }
    if (QX_KEL::uLogger* logger = manager.CurrentLogger()) {
        logger->VPrint(flags, QX_KEL::uLogger::kTimeOfDay, format, arguments);
    }
}

}  // namespace

void LogConfigManagerMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogRecord(QX_KEL::uLogger::kMessage, format, arguments);
    va_end(arguments);
}

void LogConfigManagerError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogRecord(QX_KEL::uLogger::kError, format, arguments);
    va_end(arguments);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
