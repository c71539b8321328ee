#include "platform/clock.h"

#include <gtest/gtest.h>

#include "qx_testing/fixed_clock.h"

namespace {

TEST_F(FixedClock, SeamFixesLocalTimeAndTicks)
{
    FixedClock::Set("2026-12-15 16:45:37.042");
    const Platform::LocalTime now = Platform::LocalTimeNow();
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 12);
    EXPECT_EQ(now.day, 15);
    EXPECT_EQ(now.hour, 16);
    EXPECT_EQ(now.minute, 45);
    EXPECT_EQ(now.second, 37);
    EXPECT_EQ(now.millisecond, 42);
    EXPECT_EQ(now.weekday, 2);  // a Tuesday

    const uint64_t start = Platform::SystemTimeTicks();
    FixedClock::Set("2026-12-19 20:45:37.042");
    EXPECT_EQ(Platform::SystemTimeTicks() - start, 100ull * 3600 * 10000000);
}

TEST_F(FixedClock, SystemClockMovesForwardWithoutSeam)
{
    const uint64_t first = Platform::SystemTimeTicks();
    const uint64_t second = Platform::SystemTimeTicks();
    EXPECT_LE(first, second);
    const Platform::LocalTime now = Platform::ToLocalTime(second);
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
