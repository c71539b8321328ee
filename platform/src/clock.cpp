/*
 * Counts time in ticks of 100 ns since the Unix epoch and splits such a count into local calendar
 * fields. A time given in an environment variable, read anew at each call, takes the place of the
 * system clock; LocalTimeNow follows it too, since it goes through SystemTimeTicks.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/environment.h"

namespace Platform {

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerMillisecond = 10000;

std::optional<uint64_t> FixedTicks()
{
    const std::optional<std::string> fixed = GetEnvironmentVariable(kFixedClockVariable);
    if (!fixed || fixed->empty()) {
        return std::nullopt;
    }
    std::tm local{};
    int millisecond = 0;
    // Six fields are enough, and the milliseconds then stay 0. The last field is a count of
    // milliseconds: ".250" adds 2500000 ticks.
    if (std::sscanf(fixed->c_str(), "%d-%d-%d %d:%d:%d.%d", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &millisecond) < 6) {
        return std::nullopt;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applies at that local
    // time.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(seconds) * kTicksPerSecond + static_cast<uint64_t>(millisecond) * kTicksPerMillisecond;
}

}  // namespace

uint64_t SystemTimeTicks()
{
    if (const std::optional<uint64_t> fixed = FixedTicks()) {
        return *fixed;
    }
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(now.tv_nsec) / 100;
}

LocalTime ToLocalTime(uint64_t ticks)
{
    const std::time_t seconds = static_cast<std::time_t>(ticks / kTicksPerSecond);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    // For 15000000 ticks the seconds are 1 and the rest is 5000000, which gives 500 ms.
    time.millisecond = static_cast<int>((ticks % kTicksPerSecond) / kTicksPerMillisecond);
    time.weekday = local.tm_wday;
    return time;
}

LocalTime LocalTimeNow()
{
    return ToLocalTime(SystemTimeTicks());
}

}  // namespace Platform
