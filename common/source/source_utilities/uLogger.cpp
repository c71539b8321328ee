#include "uLogger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/debugger.h"

namespace QX_KEL {

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;   // 100-ns ticks
constexpr uint64_t kTicksPerMillisecond = 10000;

// Two decimal digits of a number below 100.
char* TwoDigits(char* position, int value)
{
    *position++ = static_cast<char>('0' + value / 10 % 10);
    *position++ = static_cast<char>('0' + value % 10);
    return position;
}

char* Append(char* position, const char* text, std::size_t length)
{
    std::memcpy(position, text, length);
    return position + length;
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
    char* position = line_;
    *position++ = (flags & kMessage) ? 'M' : ' ';
    *position++ = (flags & kWarning) ? 'W' : ' ';
    *position++ = (flags & kFunction) ? 'F' : ' ';
    *position++ = (flags & kFlagA) ? 'A' : ' ';
    *position++ = (flags & kError) ? 'E' : ' ';
    *position++ = ' ';
    position = WriteTimeStamp(position, timeKind);
    int length = static_cast<int>(position - line_);
    line_[length] = '\0';
    // Room for the message: the line end and the NUL come after it.
    const int room = kLineCapacity - length - 2;
    if (format != nullptr && room > 0) {
        const int formatted = std::vsnprintf(line_ + length, static_cast<std::size_t>(room) + 1, format, arguments);
        length += std::clamp(formatted, 0, room);
        line_[length] = '\0';
    }
    WriteLine(line_, length);
}

// "12/15/26 | ", "16:45:37:042 | ", "12/15/26 16:45:37:042 | ", or a blank
// for any other kind. A line can be written at every register access, so the
// date and time of day are formatted once a second and copied at every line;
// only the millisecond is written anew.
char* uLogger::WriteTimeStamp(char* position, int timeKind)
{
    if (timeKind != kDate && timeKind != kTimeOfDay && timeKind != kDateAndTime) {
        *position++ = ' ';
        return position;
    }
    const uint64_t ticks = Platform::SystemTimeTicks();
    const uint64_t second = ticks / kTicksPerSecond;
    if (second != stampedSecond_.second) {
        const Platform::LocalTime local = Platform::ToLocalTime(second * kTicksPerSecond);
        char* date = stampedSecond_.date;
        date = TwoDigits(date, local.month);
        *date++ = '/';
        date = TwoDigits(date, local.day);
        *date++ = '/';
        TwoDigits(date, local.year % 100);
        char* timeOfDay = stampedSecond_.timeOfDay;
        timeOfDay = TwoDigits(timeOfDay, local.hour);
        *timeOfDay++ = ':';
        timeOfDay = TwoDigits(timeOfDay, local.minute);
        *timeOfDay++ = ':';
        TwoDigits(timeOfDay, local.second);
        stampedSecond_.second = second;
    }
    if (timeKind != kTimeOfDay) {
        position = Append(position, stampedSecond_.date, sizeof(stampedSecond_.date));
    }
    if (timeKind == kDateAndTime) {
        *position++ = ' ';
    }
    if (timeKind != kDate) {
        position = Append(position, stampedSecond_.timeOfDay, sizeof(stampedSecond_.timeOfDay));
        const int millisecond = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMillisecond);
        *position++ = ':';
        *position++ = static_cast<char>('0' + millisecond / 100);
        position = TwoDigits(position, millisecond % 100);
    }
    return Append(position, " | ", 3);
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
    const auto size = static_cast<std::size_t>(length);
    // Flushed at every line, so that a crash loses no line written before it.
    const bool written = fileOpened_ && file_.Write(text, size) == size && file_.Flush();
    writeCheck_.Check(written, path_);
    if (echoToStdout_) {
        std::fwrite(text, 1, size, stdout);
        std::fflush(stdout);
    }
    if (debuggerOutput_) {
        Platform::OutputToDebugger(std::string(text, size));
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
