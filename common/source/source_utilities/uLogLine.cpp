#include "uLogLine.h"

#include "uLogManager.h"

namespace QX_KEL {

void LogLineAt(int level, int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VLogLineAt(level, flags, format, arguments);
    va_end(arguments);
}

void VLogLineAt(int level, int flags, const char* format, va_list arguments)
{
    uLogManager& manager = uLogManager::Instance();
    if (manager.Level() < level) {
        return;
    }
    manager.VPrintLine(flags, format, arguments);
}

}  // namespace QX_KEL
