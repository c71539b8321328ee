// What the front end's sources share: the source name that their exceptions
// and log lines carry, their raise point, their trace-log records and the
// formatting of their diagnostic files.
#pragma once

#include <algorithm>
#include <cstdio>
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

// Appends the printf form of the arguments, cut at 159 characters, to the
// text of a diagnostic file.
template <typename... Arguments>
void AppendFormatted(std::string& text, const char* format, Arguments... arguments)
{
    char piece[160];
    const int length = std::snprintf(piece, sizeof piece, format, arguments...);
    text.append(piece, static_cast<std::size_t>(std::min<int>(std::max(length, 0), sizeof piece - 1)));
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL

// FrontEndLog of the calling function at the calling line.
#define QX_FRONT_END_LOG(flags, ...) \
    ::QX_KEL::RIVO::CLIENT::FrontEndLog((flags), __func__, __LINE__, __VA_ARGS__)
