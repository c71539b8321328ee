#include "unit_log.h"

#include <cstdarg>

#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace UnitLog {

void Line(int flags, int level, const char* format, ...)
{
    if (format == nullptr || QX_KEL::uLogManager::Instance().Level() < level) {
        return;
    }
    QX_KEL::uLogger* logger = QX_KEL::uLogManager::Instance().CurrentLogger();
    if (logger == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    logger->VPrint(flags, QX_KEL::uLogger::kTimeOfDay, format, arguments);
    va_end(arguments);
}

}  // namespace UnitLog

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
