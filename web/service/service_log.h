// How the web trace service logs: through the host's logger, asked first
// whether it is on, with no context, level 3, and a category and kind that
// say where the line comes from.
#pragma once

#include <string>

#include "qx_logsink.h"

namespace WebServiceLog {

// The JSON interface and the listening attempts.
constexpr int kInterfaceCategory = 41;
// The server, its library's log and the front class.
constexpr int kServerCategory = 42;
constexpr int kLevel = 3;

constexpr int kPlainText = 0;
constexpr int kReceivedMessage = 2;
constexpr int kSentMessage = 3;
constexpr int kLibraryErrorLine = 5;

inline void Text(int category, int kind, const std::string& text)
{
    if (Logging::LoggerFactory::IsCurrentInstanceEnabled()) {
        Logging::LoggerFactory::Instance()->WriteText(nullptr, category, kLevel, kind, text.c_str());
    }
}

}  // namespace WebServiceLog

// One formatted plain-text line; a macro, so that the compiler checks the
// format against its values.
#define QX_WEB_SERVICE_LOG(category, ...)                                                              \
    do {                                                                                               \
        if (Logging::LoggerFactory::IsCurrentInstanceEnabled()) {                                      \
            Logging::LoggerFactory::Instance()->Write(nullptr, (category), WebServiceLog::kLevel,      \
                                                      WebServiceLog::kPlainText, __VA_ARGS__);         \
        }                                                                                              \
    } while (false)
