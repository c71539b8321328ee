#include "evx_testing/log_recorder.h"

namespace evx_testing {

log_recorder::log_recorder(std::int32_t mask) : mask_(mask)
{
    platform_log_logger = this;
    platform_log_mask = mask;
    platform_log_bound.store(true);
}

log_recorder::~log_recorder()
{
    platform_log_bound.store(false);
    platform_log_logger = nullptr;
    platform_log_mask = 0;
}

void log_recorder::Log(std::uint32_t level, const char*, int, const char* function, const char* message)
{
    records_.push_back({level, function, message != nullptr ? message : "(none)"});
}

std::int32_t log_recorder::GetLevelMask()
{
    return mask_;
}

std::vector<std::string> log_recorder::lines(std::uint32_t levels) const
{
    std::vector<std::string> shown;
    for (const record& each : records_) {
        if ((each.level & levels) != 0) {
            shown.push_back(std::to_string(each.level) + " " + each.function + ": " + each.message);
        }
    }
    return shown;
}

}  // namespace evx_testing
