#include "export_guard.h"

#include <exception>
#include <new>

#include "lumenToolsError.h"
#include "platform_log.h"

namespace QX_KEL {

namespace {

void LogReason(const char* exportName, const char* reason) noexcept
{
    try {
        if (reason != nullptr) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, exportName, "Exception occurred: %s", reason);
        } else {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, exportName, "Unknown exception occurred");
        }
    } catch (...) {
        // A logger that fails has no better place to say so.
    }
}

}  // namespace

CaughtException LogCaughtException(const char* exportName) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc& error) {
        LogReason(exportName, error.what());
        return CaughtException::kOutOfMemory;
    } catch (const std::exception& error) {
        LogReason(exportName, error.what());
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        LogReason(exportName, error.GetErrorText());
    } catch (...) {
        LogReason(exportName, nullptr);
    }
    return CaughtException::kOther;
}

}  // namespace QX_KEL
