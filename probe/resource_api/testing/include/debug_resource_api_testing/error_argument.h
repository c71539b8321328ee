// The error argument of an export as the tests read it: preset to the
// sentinel before the call, then shown as the text the export left, "(null)"
// or "(untouched)".
#pragma once

#include <string>

namespace DebugResourceApiTesting {

inline char kSentinelText[] = "sentinel";
inline char* const kSentinel = kSentinelText;

inline std::string TextOf(const char* error)
{
    if (error == kSentinel) {
        return "(untouched)";
    }
    return error == nullptr ? "(null)" : error;
}

}  // namespace DebugResourceApiTesting
