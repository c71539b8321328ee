// The platform log: one text file per process with a dated header and one
// line per record, written by the single logger that GetLogger hands out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform_logger.h"
#include "uLogWriteCheck.h"

class platform_logger_impl_t : public platform_logger_t {
public:
    platform_logger_impl_t() = default;
    ~platform_logger_impl_t() override;

    platform_logger_impl_t(const platform_logger_impl_t&) = delete;
    platform_logger_impl_t& operator=(const platform_logger_impl_t&) = delete;

    // Reads QX_TRACE_LOGGING and, when it is positive, opens the log file and
    // writes its header. Throws std::runtime_error when the file cannot be
    // named, its folder made or the file opened; the level then stays on and
    // nothing is written.
    void Initialize();

    void Log(uint32_t level, const char* file, int line, const char* function, const char* message) override;
    int32_t GetLevelMask() override;

private:
    void WriteHeader(uint64_t startTicks);

    int32_t level_ = 0;
    std::FILE* file_ = nullptr;
    std::string path_;
    int64_t startTime_ = 0;  // 100-ns ticks since 1970 (UTC); origin of the time column
    std::mutex recordLock_;
    QX_KEL::uLogWriteCheck writeCheck_{"Platform logger"};  // under the record lock
};
