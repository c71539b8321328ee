#include "evx_common/evx_api_frame.h"

#include "ip_driver_error.h"
#include "platform_log.h"

namespace evx_common {

namespace {

constexpr std::size_t result_text_size = 128;
// The last code of the text table.
constexpr std::int32_t last_logged_result = 87;

// The record goes out only while a logger is bound and the level is on.
#define EVX_API_LOG(level, site, ...)                                                      \
    do {                                                                                   \
        if (platform_log_enabled_if_bound(level)) {                                        \
            platform_log((level), (site).file, (site).line, (site).function, __VA_ARGS__); \
        }                                                                                  \
    } while (0)

}  // namespace

void api_log_entry(const api_site& site)
{
    EVX_API_LOG(PLATFORM_LOG_FUNCTION_ENTRY, site, nullptr);
}

void api_log_exit(const api_site& site, std::int32_t handle)
{
    EVX_API_LOG(PLATFORM_LOG_FUNCTION_EXIT, site, "Handle number: %d", handle);
}

void api_log_error(const api_site& site, const char* text)
{
    EVX_API_LOG(PLATFORM_LOG_ERROR, site, "%s", text);
}

void api_log_failure(const api_site& site, const api_failure& failure, std::int32_t handle, std::int32_t value,
                     std::int32_t result)
{
    // Negative results, which no code of the table names, are failures too.
    if (failure.text == nullptr || result == evx_ok || result > last_logged_result ||
        !platform_log_enabled_if_bound(PLATFORM_LOG_DRIVER)) {
        return;
    }
    char text[result_text_size];
    ip_driver_error_text(result, text, sizeof(text));
    if (failure.value_name != nullptr) {
        platform_log(PLATFORM_LOG_DRIVER, site.file, site.line, site.function, "%s: handle=%d, %s=%d, err=%s",
                     failure.text, handle, failure.value_name, value, text);
    } else {
        platform_log(PLATFORM_LOG_DRIVER, site.file, site.line, site.function, "%s: handle=%d, err=%s",
                     failure.text, handle, text);
    }
}

void api_log_system_address(const api_site& site, const void* system)
{
    // The whole pointer: %x would cut it to 32 bits.
    EVX_API_LOG(PLATFORM_LOG_FUNCTION_EXIT, site, "System address: 0x%llx",
                             static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(system)));
}

}  // namespace evx_common
