// The body of a C export, run so that nothing leaves it as an exception: a C
// caller cannot catch one, and a library's failure must not end its host.
//
//     QX_EXPORT_C CPipeFactory* CreatePipeFactory()
//     {
//         return QX_KEL::GuardedExport("CreatePipeFactory", nullptr, [] { return ...; });
//     }
//
// Whatever the body throws, of any type, is caught, its reason logged
// through the platform log at error level under the export's name, and the
// export answers its failure value: null, or the error code its API
// promises, with a code of its own for std::bad_alloc where the API has one.
// An export that answers nothing just returns. A family of C-style driver
// functions with a frame of its own (a function-try-block, say) hands its
// catch (...) to LogCaughtException instead. The per-process object behind
// an export is made through ProcessSingleton, which does the same for its
// make function.
#pragma once

#include <type_traits>
#include <utility>

namespace QX_KEL {

enum class CaughtException { kOutOfMemory, kOther };

// Only inside a catch handler: logs the reason of the exception being
// handled, "Exception occurred: <reason>" (or "Unknown exception occurred"
// when it carries none), at error level under the export's name, and tells
// std::bad_alloc from the rest. Never throws.
CaughtException LogCaughtException(const char* exportName) noexcept;

template <typename Body>
using ExportResult = std::invoke_result_t<Body&>;

template <typename Body>
ExportResult<Body> GuardedExport(const char* exportName, ExportResult<Body> failure,
                                 ExportResult<Body> outOfMemory, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return LogCaughtException(exportName) == CaughtException::kOutOfMemory ? outOfMemory : failure;
    }
}

template <typename Body>
ExportResult<Body> GuardedExport(const char* exportName, ExportResult<Body> failure, Body&& body) noexcept
{
    return GuardedExport(exportName, failure, failure, std::forward<Body>(body));
}

// An export that answers nothing.
template <typename Body, typename = std::enable_if_t<std::is_void_v<ExportResult<Body>>>>
void GuardedExport(const char* exportName, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        LogCaughtException(exportName);
    }
}

}  // namespace QX_KEL
