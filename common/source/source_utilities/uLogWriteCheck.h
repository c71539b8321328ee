// The check of a log file's writes. A log is appended to line by line and
// cannot report its own failure, so the first failed write after a good one
// is reported on standard error with the file and the system's reason; the
// failures after it are not, until a write succeeds again: a full disk costs
// one message, not one a line.
#pragma once

#include <string>

namespace QX_KEL {

class uLogWriteCheck {
public:
    // The log's name opens the report ("Logger", "Platform logger").
    explicit uLogWriteCheck(const char* logName);

    // Takes the result of writing one line to the file at the path; errno
    // holds the reason of a failure. The caller serialises the calls.
    void Check(bool written, const std::string& path);

private:
    const char* logName_;
    bool failing_ = false;
};

}  // namespace QX_KEL
