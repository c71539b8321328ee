// A module that carries the error object and exports it, as the libraries
// that export the class do, and throws it by value to its caller.
#include <cstdint>

#include "TdfFile.h"
#include "lumenToolsError.h"
#include "platform/export.h"

using Qx::Kel::Lumen::lumenToolsError;

QX_EXPORT_C void ThrowLumenToolsError(const char* title, const char* text, int severity, const char* detail)
{
    lumenToolsError error(title, text, static_cast<lumenToolsError::Severity_Type>(severity));
    error.AddDetailedInfo(detail);
    throw error;
}

// The module's own TdfFile throws the module's class.
QX_EXPORT_C void GetTdfSectionSize(const char* path)
{
    std::uint32_t dataSize = 0;
    TdfFile::GetSectionSize(path, "ABC", 1, dataSize);
}
