// The register-write log of the system-trace modules: the one text file
// "STM_LOG.txt" in the trace logging folder (QX_TRACE_LOGGING_DIR), opened
// for appending for one enable or disable sequence and closed at its end.
// A RegisterLog owns the open file; the objects that write into it during
// the sequence (the performance probes and their counters) hold a plain
// pointer, which they drop before the sequence ends.
#pragma once

#include <cstdio>

class RegisterLog {
public:
    static constexpr const char* kFileName = "STM_LOG.txt";

    RegisterLog() = default;
    RegisterLog(const RegisterLog&) = delete;
    RegisterLog& operator=(const RegisterLog&) = delete;
    ~RegisterLog() { Close(); }

    // Opens the file for appending; true when it is open, also when it was
    // open already. Without a logging folder (the variable unset or empty)
    // or when the file cannot be opened, nothing is opened and the answer is
    // false.
    bool Open();
    bool IsOpen() const { return file_ != nullptr; }
    // Closes the file; nothing when it is not open.
    void Close();

    // Appends the text as the format gives it; nothing when the file is not
    // open.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::FILE* file_ = nullptr;
};
