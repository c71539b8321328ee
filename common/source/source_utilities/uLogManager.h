// The module's holder of its trace-side logger and of the log level that the
// level variable (QX_TRACE_LOGGING) selects. Code of the module writes a line
// only when Level() is above the line's threshold, through CurrentLogger():
// messages, warnings and errors at level 1 or more, extra detail at 2 or
// more, function entries at 3 or more.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uLogger.h"

namespace QX_KEL {

class uLogManager {
public:
    // The module's manager, made on the first call (also when several threads
    // make it at once) and never destroyed, so that code running at exit can
    // still log.
    static uLogManager& Instance();

    // No logger, level 0, sharing off, none counted. Only Instance and tests
    // make managers.
    uLogManager();
    ~uLogManager();

    uLogManager(const uLogManager&) = delete;
    uLogManager& operator=(const uLogManager&) = delete;

    int Level() const;

    // The current logger when the level is not 0, otherwise null.
    uLogger* CurrentLogger() const;

    // Writes a line stamped with the time of day through the current logger,
    // when there is one; nothing while the level is 0.
    void PrintLine(int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void VPrintLine(int flags, const char* format, va_list arguments);

    // The number of loggers made.
    uint32_t Count() const;

    // Makes the logger of the file named, in the folder that the directory
    // variable names (when named and set), at the level that the level
    // variable holds; see the .cpp for the steps. With sharing, a file name
    // seen before gives its logger back; without it, a current logger is
    // kept whatever the name. False for a null file name or level variable
    // name, or when fewer than 5,120,000 bytes are free at the folder.
    // Throws source_utilities_error when the trace folders cannot be found.
    bool CreateLog(const char* fileName, const char* levelVariable, const char* directoryVariable, bool shared);

private:
    std::atomic<uLogger*> current_{nullptr};
    std::atomic<int> level_{0};
    bool shared_ = false;
    uint32_t count_ = 0;
    std::map<std::string, uLogger*> names_;
    // Every logger made, kept for the life of the manager.
    std::vector<std::unique_ptr<uLogger>> loggers_;
};

}  // namespace QX_KEL
