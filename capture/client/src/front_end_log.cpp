#include "front_end_log.h"

#include <cstdarg>
#include <string>

#include "capture_exception.h"
#include "uLogManager.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

void Raise(int line, int status, const std::string& text)
{
    throw Exception(kFrontEndSource, line, status, text.c_str());
}

void FrontEndLog(int flags, const char* function, int line, const char* format, ...)
{
    uLogManager& log = uLogManager::Instance();
    if (log.Level() < 1) {
        return;
    }
    // The location holds no "%" (a function name, the source name, digits),
    // so it can lead the format.
    const std::string located =
        std::string(function) + " (" + kFrontEndSource + ":" + std::to_string(line) + ") " + format;
    va_list arguments;
    va_start(arguments, format);
    log.VPrintLine(flags, located.c_str(), arguments);
    va_end(arguments);
}

void LogEntry(const char* function)
{
    uLogManager& log = uLogManager::Instance();
    if (log.Level() >= 3) {
        log.PrintLine(uLogger::kFunction, "%s", function);
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
