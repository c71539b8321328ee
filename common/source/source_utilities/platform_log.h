// Binding of a module to the process-wide platform log (platform_logger.h).
//
// Compiled into every platform-side module: each module keeps its own
// binding, found on its first log point by loading qx_evxt_logger by name and
// calling its GetLogger. A module whose logger library is missing logs
// nothing and tries again at its next log point.
//
// Log points use the macros below. A disabled record costs a flag test and a
// bit test: nothing is formatted and no lock is taken. Outside text (paths,
// names, error texts) goes through "%s", never as the format.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform_logger.h"

// Module-wide state of the binding. The logger and mask are published before
// the bound flag, so a thread that sees the flag set sees both.
extern platform_logger_t* platform_log_logger;
extern int32_t platform_log_mask;
extern std::atomic<bool> platform_log_bound;

// Binds the logger when none is bound yet; safe to call at any time.
void platform_log_bind();

// Formats the message (at most 4095 characters; longer ones are cut) and
// forwards one record. A null format sends the record without message.
void platform_log(uint32_t level, const char* file, unsigned line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The call-site test: binds when unbound, then whether the level is enabled.
inline bool platform_log_enabled(uint32_t level)
{
    if (!platform_log_bound.load(std::memory_order_acquire)) {
        platform_log_bind();
    }
    return platform_log_bound.load(std::memory_order_acquire) && (platform_log_mask & level) != 0;
}

// The call-site test of log points that must not bind.
inline bool platform_log_enabled_if_bound(uint32_t level)
{
    return platform_log_bound.load(std::memory_order_acquire) && (platform_log_mask & level) != 0;
}

// PLATFORM_LOG(level, "Ns::Class::Function", "format", args...)
#define PLATFORM_LOG(level, function, ...)                                        \
    do {                                                                          \
        if (platform_log_enabled(level)) {                                        \
            platform_log((level), __FILE__, __LINE__, (function), __VA_ARGS__);   \
        }                                                                         \
    } while (0)

// A function-entry record, without message.
#define PLATFORM_LOG_ENTRY(function) PLATFORM_LOG(PLATFORM_LOG_FUNCTION_ENTRY, function, nullptr)

// As PLATFORM_LOG, for log points that only write when a logger is bound.
#define PLATFORM_LOG_IF_BOUND(level, function, ...)                               \
    do {                                                                          \
        if (platform_log_enabled_if_bound(level)) {                               \
            platform_log((level), __FILE__, __LINE__, (function), __VA_ARGS__);   \
        }                                                                         \
    } while (0)
