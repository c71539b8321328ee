/*
 * Checks how uTime formats dates and replaces tokens in a buffer. The FixedClock tests pin the
 * clock to an instant before they make a uTime, so their results do not depend on the day of the
 * run. The last test reads the real clock and compares it with the system's date command.
 */
#include "uTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qx_testing/fixed_clock.h"

namespace {

using QX_KEL::uTime;

// The clock is set before the uTime is made, so that it sees the pinned instant. The result is
// copied into a string before the local buffer ends.
std::string FormatAt(const char* instant, const char* pattern)
{
    FixedClock::Set(instant);
    uTime now;
    char buffer[64];
    return now.Format(buffer, sizeof(buffer), pattern);
}

// 2100 is divisible by 100 but not by 400, so it has no leap day and March 1 is day 31 + 28 + 1 =
// 60. In 2000 and 2024 it is day 61.
TEST_F(FixedClock, DayOfYearUsesTheGregorianLeapYearRule)
{
    const struct {
        const char* instant;
        const char* dayOfYear;  // strftime's %j counts from 1
    } cases[] = {
        {"2026-01-01 00:00:00.000", "001"},
        {"2024-03-01 12:00:00.000", "061"},
        {"2026-03-01 12:00:00.000", "060"},
        {"2100-03-01 12:00:00.000", "060"},
        {"2000-03-01 12:00:00.000", "061"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FormatAt(row.instant, "%j"), row.dayOfYear) << row.instant;
    }
}

TEST_F(FixedClock, FormatsDateAndMilliseconds)
{
    EXPECT_EQ(FormatAt("2026-12-15 16:45:37.042", "%m/%d/%y | "), "12/15/26 | ");
    EXPECT_EQ(FormatAt("2026-12-15 16:45:37.042", "%H:%M:%S:%s | "), "16:45:37:042 | ");
    // Here %s stands for the milliseconds, padded to three digits, and %#s drops the zeros.
    EXPECT_EQ(FormatAt("2026-12-15 16:45:37.007", "%s and %#s"), "007 and 7");
    // The clock still holds the instant set by the last FormatAt.
    uTime now;
    EXPECT_EQ(now.GetDay(), 15);
    EXPECT_EQ(now.GetMonth(), 12);
    EXPECT_EQ(now.GetYear(), 2026);
}

TEST_F(FixedClock, FormatRefusesNullBufferAndNoCapacity)
{
    FixedClock::Set("2026-12-15 16:45:37.042");
    uTime now;
    char buffer[8];
    EXPECT_EQ(now.Format(nullptr, 8, "%H"), nullptr);
    EXPECT_EQ(now.Format(buffer, 0, "%H"), nullptr);
    EXPECT_EQ(now.Format(buffer, -1, "%H"), nullptr);
}

// The result is the number of replacements. It is 0 both when the token is absent and when the new
// text with its terminator would not fit, in which case the buffer stays unchanged.
TEST(SubstituteToken, GrowsShrinksAndRefusesOverflow)
{
    char buffer[16];
    std::strcpy(buffer, "a%sb%s");
    EXPECT_EQ(uTime::SubstituteToken(buffer, sizeof(buffer), "%s", "123"), 2);
    EXPECT_STREQ(buffer, "a123b123");
    EXPECT_EQ(uTime::SubstituteToken(buffer, sizeof(buffer), "123", "x"), 2);
    EXPECT_STREQ(buffer, "axbx");
    EXPECT_EQ(uTime::SubstituteToken(buffer, sizeof(buffer), "none", "x"), 0);

    // "axbx" with each x made six characters long needs 14 + 1 bytes.
    EXPECT_EQ(uTime::SubstituteToken(buffer, 14, "x", "123456"), 0);
    EXPECT_STREQ(buffer, "axbx");
    EXPECT_EQ(uTime::SubstituteToken(buffer, 15, "x", "123456"), 2);
    EXPECT_STREQ(buffer, "a123456b123456");
}

TEST(TimeExternalCheck, DateAgreesWithTheSystemDateCommand)
{
    // Retried once in case the two readings straddle midnight.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uTime now;
        char formatted[32];
        now.Format(formatted, sizeof(formatted), "%m/%d/%y");
        FILE* date = ::popen("date +'%m/%d/%y'", "r");
        ASSERT_NE(date, nullptr);
        char printed[32] = {};
        ASSERT_NE(std::fgets(printed, sizeof(printed), date), nullptr);
        ::pclose(date);
        std::string printedDate(printed);
        printedDate.erase(printedDate.find_last_not_of("\r\n") + 1);
        // A mismatch on the first attempt may be midnight passing between the readings, so only
        // the second attempt can fail.
        if (printedDate == formatted || attempt == 1) {
            EXPECT_EQ(printedDate, formatted);
            return;
        }
    }
}

}  // namespace
