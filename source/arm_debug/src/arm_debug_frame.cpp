#include "arm_debug_frame.h"

#include "ip_driver_error.h"
#include "platform_log.h"

namespace {

// The texts of the failure lines.
constexpr std::size_t kResultTextSize = 128;
constexpr int kLastLoggedResult = 87;

}  // namespace

void arm_debug_log_entry(const arm_debug_site& site)
{
    if (platform_log_enabled_if_bound(PLATFORM_LOG_FUNCTION_ENTRY)) {
        platform_log(PLATFORM_LOG_FUNCTION_ENTRY, site.file, site.line, site.function, nullptr);
    }
}

void arm_debug_log_exit(const arm_debug_site& site, int handle)
{
    if (platform_log_enabled_if_bound(PLATFORM_LOG_FUNCTION_EXIT)) {
        platform_log(PLATFORM_LOG_FUNCTION_EXIT, site.file, site.line, site.function, "Handle number: %d", handle);
    }
}

void arm_debug_log_error(const arm_debug_site& site, const char* text)
{
    if (platform_log_enabled_if_bound(PLATFORM_LOG_ERROR)) {
        platform_log(PLATFORM_LOG_ERROR, site.file, site.line, site.function, "%s", text);
    }
}

void arm_debug_log_failure(const arm_debug_site& site, int handle, int result)
{
    // Negative results, which no code of the table names, are failures too.
    if (result == ARM_DEBUG_OK || result > kLastLoggedResult || !platform_log_enabled_if_bound(PLATFORM_LOG_DRIVER)) {
        return;
    }
    char text[kResultTextSize];
    ip_driver_error_text(result, text, sizeof(text));
    if (site.failure != nullptr) {
        platform_log(PLATFORM_LOG_DRIVER, site.file, site.line, site.function, "%s: handle=%d, err=%s", site.failure,
                     handle, text);
    } else {
        platform_log(PLATFORM_LOG_DRIVER, site.file, site.line, site.function, "%s failure: handle=%d, err=%s",
                     site.function, handle, text);
    }
}
