// The platform log: one logger object per process, handed out by the export
// GetLogger of the logger library qx_evxt_logger. Platform-side modules bind
// it by name through the binding in platform_log.h; none links against it.
#pragma once

#include <cstdint>
#include <string>

// Level bits of a record; a record carries exactly one.
enum platform_log_level : uint32_t {
    PLATFORM_LOG_ERROR = 1,
    PLATFORM_LOG_WARNING = 2,
    PLATFORM_LOG_FUNCTION_ENTRY = 4,   // sent without message
    PLATFORM_LOG_FUNCTION_EXIT = 8,    // states what is returned
    PLATFORM_LOG_COMMON = 16,
    PLATFORM_LOG_USE_CASE = 32,
    PLATFORM_LOG_PLATFORM = 64,
    PLATFORM_LOG_DRIVER = 128,
    PLATFORM_LOG_TARGET_ACCESS = 256,  // register and memory accesses
};

class platform_logger_t {
public:
    // Writes one record; message may be null. File and function are never null.
    virtual void Log(uint32_t level, const char* file, int line, const char* function, const char* message) = 0;
    // The enabled level mask: every bit while logging is on, else 0.
    virtual int32_t GetLevelMask() = 0;
    virtual ~platform_logger_t() = default;
};

// Exported by qx_evxt_logger: the process-wide logger, also when its log
// could not be opened (the text then receives the reason); null only when the
// object itself could not be made.
using GetLogger_t = platform_logger_t* (*)(std::string* error);
