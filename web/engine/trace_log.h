// The trace side's log lines of the engine ("CTraceApp: ", "CTRACE %p: "),
// through the trace log: M records with uLogger::kMessage, E records with
// uLogger::kError; and the few messages that also go to standard error.
#pragma once

#include <cstdio>
#include <string>

#include "uLogManager.h"

#define TRACE_LOG(flags, ...) QX_KEL::uLogManager::Instance().PrintLine(flags, __VA_ARGS__)

namespace TraceAppLog {

// The text on standard error, flushed.
inline void ErrorToStderr(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace TraceAppLog
