/*
 * Writes the server's log records: CaptureLog hands its arguments on with level 1, while
 * CaptureLogEntry tests the level itself.
 */
#include "capture_log.h"

#include <cstdarg>

#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

void CaptureLog(int flags, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::VLogLineAt(1, flags, format, arguments);
    va_end(arguments);
}

void CaptureLogEntry(const char* unit, int line, const char* function)
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    // Below level 3 no logger is asked for; from 3 on, an entry without a current logger is
    // dropped.
    if (manager.Level() < 3) {
        return;
    }
    if (QX_KEL::uLogger* logger = manager.CurrentLogger()) {
        logger->Print(QX_KEL::uLogger::kFunction, QX_KEL::uLogger::kNoTime, "%s #%d  %s(...)", unit, line, function);
    }
}

}  // namespace TargetOperations
