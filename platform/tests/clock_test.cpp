#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "qx_testing/fixed_clock.h"
#include "qx_testing/scoped_environment.h"

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;

// Runs the clock in a time zone written as a POSIX TZ text ("EST5"), which
// needs no zone files, and restores the zone afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        environment_.emplace();
        environment_->Set("TZ", zone);
        ::tzset();
    }
    ~TimeZone()
    {
        environment_.reset();
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<QxTesting::ScopedEnvironment> environment_;
};

std::string Shown(const Platform::LocalTime& time)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d day %d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond, time.weekday);
    return text;
}

// The seam's local time becomes the ticks since 1970 (UTC) of that instant in
// the zone, and those ticks become the same local time again.
TEST_F(FixedClock, SeamInstantsAreTicksSince1970InTheTimeZone)
{
    const struct {
        const char* zone;
        const char* instant;
        uint64_t ticks;
        const char* shown;
    } cases[] = {
        {"UTC0", "1970-01-01 00:00:01.500", 15000000, "1970-01-01 00:00:01.500 day 4"},
        {"EST5", "1970-01-01 00:00:00.000", 5 * 3600 * kTicksPerSecond, "1970-01-01 00:00:00.000 day 4"},
        {"IST-5:30", "1970-01-01 05:30:00.250", 2500000, "1970-01-01 05:30:00.250 day 4"},
        {"UTC0", "2026-12-15 16:45:37.042", 17973531370420000, "2026-12-15 16:45:37.042 day 2"},
        {"EST5", "2026-12-15 11:45:37.042", 17973531370420000, "2026-12-15 11:45:37.042 day 2"},
        {"UTC0", "2028-02-29 23:59:59.999", 18354815999990000, "2028-02-29 23:59:59.999 day 2"},
    };
    for (const auto& row : cases) {
        const TimeZone zone(row.zone);
        FixedClock::Set(row.instant);
        EXPECT_EQ(Platform::SystemTimeTicks(), row.ticks) << row.zone << " " << row.instant;
        EXPECT_EQ(Shown(Platform::LocalTimeNow()), row.shown) << row.zone;
        EXPECT_EQ(Shown(Platform::ToLocalTime(row.ticks)), row.shown) << row.zone;
    }
}

TEST(Clock, TicksOfAnInstantShowItsLocalTime)
{
    const TimeZone zone("EST5");
    EXPECT_EQ(Shown(Platform::ToLocalTime(0)), "1969-12-31 19:00:00.000 day 3");
    EXPECT_EQ(Shown(Platform::ToLocalTime(17973531370429999)), "2026-12-15 11:45:37.042 day 2")
        << "the millisecond is cut, not rounded";
}

TEST_F(FixedClock, WithoutTheSeamTheTicksAreTheSystemClocks)
{
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t ticks = Platform::SystemTimeTicks();
    const auto expected =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100);
    EXPECT_GE(ticks, expected);
    EXPECT_LT(ticks - expected, kTicksPerSecond);

    // A seam that does not read as an instant leaves the system clock.
    FixedClock::Set("next Tuesday");
    EXPECT_LT(Platform::SystemTimeTicks() - ticks, 60 * kTicksPerSecond);
}

}  // namespace
