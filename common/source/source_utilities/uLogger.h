// The trace-side line logger: each line carries a record-type field and an
// optional time stamp and goes to a file, and optionally to standard output
// and the debugger.
//
// Line format: five record letters M W F A E (a blank for each flag not set)
// and a blank, the time-stamp field of the kind, the message, one line end.
// Outside text (paths, names, error texts) goes through "%s", never as the
// format.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "uFile.h"
#include "uLogWriteCheck.h"
#include "uMutex.h"

namespace QX_KEL {

class uLogManager;

class uLogger {
public:
    // Record flags, any combination.
    static constexpr int kMessage = 1;      // M
    static constexpr int kWarning = 2;      // W
    static constexpr int kFunction = 4;     // F, function entry
    static constexpr int kFlagA = 8;        // A, not used by the package
    static constexpr int kError = 16;       // E

    // Time-stamp kinds; any other kind writes a single blank.
    static constexpr int kNoTime = 0;
    static constexpr int kDate = 1;         // "12/15/26 | "
    static constexpr int kTimeOfDay = 2;    // "16:45:37:042 | "
    static constexpr int kDateAndTime = 3;  // "12/15/26 16:45:37:042 | "

    static constexpr int kLineCapacity = 4096;

    // The file is opened by the first line written: appended to, or
    // truncated when append is false.
    explicit uLogger(const char* path = nullptr, bool append = false);
    virtual ~uLogger();

    uLogger(const uLogger&) = delete;
    uLogger& operator=(const uLogger&) = delete;

    // Writes one line. Flags 0 write nothing. The message is cut so that the
    // line, its line end and a NUL fit kLineCapacity bytes.
    void Print(int flags, int timeKind, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void VPrint(int flags, int timeKind, const char* format, va_list arguments)
        __attribute__((format(printf, 4, 0)));

    // A line with flag M and no time stamp.
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Returns the previous setting. Switching off closes the file; switching
    // on again reopens it at the next line.
    bool SetEnabled(bool on);

    // Ends the text with one line end and writes it wherever this logger
    // writes; returns the new length. The text needs room for one more
    // character and its NUL. A length of 0 means the text's own length.
    int WriteLine(char* text, int length);

    // Replaces a trailing LF, CR, CR LF or LF CR with one "\n"; returns the
    // new length. A length of 0 means the text's own length. The text needs
    // room for one more character and its NUL.
    static int TerminateLine(char* text, int length);

private:
    friend class uLogManager;

    // Writes the time-stamp field of the kind at the position and returns
    // the position behind it.
    char* WriteTimeStamp(char* position, int timeKind);

    // The local date and time of day of the second that the last stamped
    // line fell in: formatted once a second, not at every line.
    struct StampedSecond {
        uint64_t second = UINT64_MAX;  // since 1970 (UTC); none yet
        char date[8];                  // "12/15/26", no NUL
        char timeOfDay[8];             // "16:45:37", no NUL
    };

    uFile file_;
    std::string path_;
    std::atomic<bool> enabled_{true};
    bool echoToStdout_ = false;
    bool debuggerOutput_ = false;
    bool append_;
    bool fileOpened_ = false;
    uLogWriteCheck writeCheck_{"Logger"};
    uMutex lock_;
    StampedSecond stampedSecond_;  // under the lock
    char line_[kLineCapacity];
};

}  // namespace QX_KEL
