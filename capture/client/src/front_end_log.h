// What the front end's sources share: the source name that their exceptions
// and log lines carry, their raise point and their trace-log records.
#pragma once

#include <string>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

constexpr const char* kFrontEndSource = "rivo_client_frontend";

// Throws the capture client's Exception of the status and text, located at
// the front end's source and the line.
[[noreturn]] void Raise(int line, int status, const std::string& text);

// "<function> (rivo_client_frontend:<line>) <message>" with the record flags,
// from log level 1.
void FrontEndLog(int flags, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A function-entry record, from log level 3.
void LogEntry(const char* function);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL

// FrontEndLog of the calling function at the calling line.
#define QX_FRONT_END_LOG(flags, ...) \
    ::QX_KEL::RIVO::CLIENT::FrontEndLog((flags), __func__, __LINE__, __VA_ARGS__)
