// Records what the drivers write to the platform log. While a recorder
// lives, this program's platform log is bound to it with the given level
// mask; it unbinds when it goes. One recorder at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform_log.h"

namespace evx_testing {

class log_recorder : public platform_logger_t {
public:
    explicit log_recorder(std::int32_t mask = 0x7FFFFFFF);
    ~log_recorder() override;
    log_recorder(const log_recorder&) = delete;
    log_recorder& operator=(const log_recorder&) = delete;

    void Log(std::uint32_t level, const char* file, int line, const char* function, const char* message) override;
    std::int32_t GetLevelMask() override;

    // "<level> <function>: <message>" of each record at one of the levels,
    // in order; a record without message shows "(none)".
    std::vector<std::string> lines(std::uint32_t levels) const;

private:
    struct record {
        std::uint32_t level;
        std::string function;
        std::string message;
    };

    const std::int32_t mask_;
    std::vector<record> records_;
};

}  // namespace evx_testing
