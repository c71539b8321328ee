#include "decoder_errors.h"

#include <cstdarg>

#include "decoder_library_hooks.h"
#include "lumenToolsError.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

const char* DecoderErrorText(int code)
{
    const DecoderErrorTable table = DecoderLibraryErrorTable();
    if (code < 0 || static_cast<std::uint32_t>(code) >= table.count) {
        code = kErrorOutOfRange;
    }
    return table.texts[code];
}

void LogDecoderError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(QX_KEL::uLogger::kError, format, arguments);
    va_end(arguments);
}

void LogDecoderMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QX_KEL::uLogManager::Instance().VPrintLine(QX_KEL::uLogger::kMessage, format, arguments);
    va_end(arguments);
}

void RaiseDecoderError(int code)
{
    const char* text = DecoderErrorText(code);
    LogDecoderError("Trace Decoder: throwing error: %s ", text);
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsErrorIF::Error);
}

void RaiseDecoderError(int code, const std::string& detail)
{
    const char* text = DecoderErrorText(code);
    LogDecoderError("Trace Decoder: throwing error: %s ", text);
    Lumen::lumenToolsError error(text, Lumen::lumenToolsErrorIF::Error);
    error.AddDetailedInfo(detail);
    throw error;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
