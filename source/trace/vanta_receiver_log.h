// The log records of the external receiver, its channels and connections all
// name one source file, whichever file of theirs writes them.
#pragma once

#include "platform_log.h"

namespace EvxTrace {
namespace Trace {

inline constexpr const char kVantaReceiverLogFile[] = "source/trace/trace_receiver_vanta.cpp";

}  // namespace Trace
}  // namespace EvxTrace

// VANTA_LOG(level, "EvxTrace::Trace::Class::Operation", "format", args...)
#define VANTA_LOG(level, function, ...)                                                                       \
    do {                                                                                                      \
        if (platform_log_enabled(level)) {                                                                    \
            platform_log((level), ::EvxTrace::Trace::kVantaReceiverLogFile, __LINE__, (function), __VA_ARGS__); \
        }                                                                                                     \
    } while (0)

#define VANTA_LOG_ENTRY(function) VANTA_LOG(PLATFORM_LOG_FUNCTION_ENTRY, function, nullptr)
