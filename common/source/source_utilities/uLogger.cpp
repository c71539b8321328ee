#include "uLogger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/debugger.h"
#include "uTime.h"

namespace QX_KEL {

namespace {

const char* TimePattern(int timeKind)
{
    switch (timeKind) {
    case uLogger::kDate:
        return "%m/%d/%y | ";
    case uLogger::kTimeOfDay:
        return "%H:%M:%S:%s | ";
    case uLogger::kDateAndTime:
        return "%m/%d/%y %H:%M:%S:%s | ";
    default:
        return nullptr;
    }
}

}  // namespace

uLogger::uLogger(const char* path, bool append) : path_(path != nullptr ? path : ""), append_(append)
{
    line_[0] = '\0';
}

uLogger::~uLogger()
{
    file_.Close();
}

void uLogger::Print(int flags, int timeKind, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrint(flags, timeKind, format, arguments);
    va_end(arguments);
}

void uLogger::Message(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrint(kMessage, kNoTime, format, arguments);
    va_end(arguments);
}

void uLogger::VPrint(int flags, int timeKind, const char* format, va_list arguments)
{
    if (!enabled_.load(std::memory_order_relaxed) || flags == 0) {
        return;
    }
    uMutexLock hold(lock_);
    int length = std::snprintf(line_, kLineCapacity, "%c%c%c%c%c ", (flags & kMessage) ? 'M' : ' ',
                               (flags & kWarning) ? 'W' : ' ', (flags & kFunction) ? 'F' : ' ',
                               (flags & kFlagA) ? 'A' : ' ', (flags & kError) ? 'E' : ' ');
    const uTime now;
    if (const char* pattern = TimePattern(timeKind)) {
        now.Format(line_ + length, kLineCapacity - length, pattern);
        length += static_cast<int>(std::strlen(line_ + length));
    } else {
        line_[length++] = ' ';
        line_[length] = '\0';
    }
    // Room for the message: the line end and the NUL come after it.
    const int room = kLineCapacity - length - 2;
    if (format != nullptr && room > 0) {
        const int formatted = std::vsnprintf(line_ + length, static_cast<std::size_t>(room) + 1, format, arguments);
        length += std::clamp(formatted, 0, room);
        line_[length] = '\0';
    }
    WriteLine(line_, length);
}

bool uLogger::SetEnabled(bool on)
{
    uMutexLock hold(lock_);
    const bool previous = enabled_.exchange(on);
    if (!on) {
        file_.Close();
        fileOpened_ = false;
    }
    return previous;
}

int uLogger::WriteLine(char* text, int length)
{
    if (text == nullptr || length < 0) {
        return 0;
    }
    uMutexLock hold(lock_);
    if (!enabled_.load(std::memory_order_relaxed)) {
        return length;
    }
    if (!fileOpened_) {
        // A failed open is tried again at the next line.
        fileOpened_ = file_.Open(path_.c_str(), append_ ? "a+" : "w+");
    }
    length = TerminateLine(text, length);
    // Flushed at every line, so that a crash loses no line written before it.
    writeCheck_.Check(fileOpened_ && file_.Write(text, static_cast<std::size_t>(length)) ==
                                         static_cast<std::size_t>(length) && file_.Flush(),
                      path_);
    if (echoToStdout_) {
        std::fwrite(text, 1, static_cast<std::size_t>(length), stdout);
        std::fflush(stdout);
    }
    if (debuggerOutput_) {
        Platform::OutputToDebugger(std::string(text, static_cast<std::size_t>(length)));
    }
    return length;
}

int uLogger::TerminateLine(char* text, int length)
{
    if (text == nullptr || length < 0) {
        return 0;
    }
    if (length == 0) {
        length = static_cast<int>(std::strlen(text));
    }
    if (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        const char last = text[--length];
        const char pair = last == '\n' ? '\r' : '\n';
        if (length > 0 && text[length - 1] == pair) {
            --length;
        }
    }
    text[length++] = '\n';
    text[length] = '\0';
    return length;
}

}  // namespace QX_KEL
