/*
 * Pins down the exact bytes uLogger writes and how it behaves when its file is disabled, cannot be
 * opened or cannot be written. Print takes flags, a time kind and a printf-style format, while
 * Message is the short form with the M flag and no stamp. The file is created by the first enabled
 * line and not by the constructor. The tests read it while the logger still exists, so a line has
 * to reach the file without waiting for a close.
 */
#include "uLogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_testing/file_size_limit.h"
#include "qx_testing/fixed_clock.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QX_KEL::uLogger;
using QxTesting::ReadFile;
using QxTesting::ReadLines;
using QxTesting::TemporaryFolder;

class uLoggerLines : public FixedClock {
protected:
    void SetUp() override { FixedClock::Set("2026-12-15 16:45:37.042"); }

    TemporaryFolder folder_;
    // Built from folder_, which therefore has to be declared before it.
    const std::string path_ = folder_ / "trace.txt";
};

TEST_F(uLoggerLines, ErrorLineWithTimeOfDayHasExactBytes)
{
    uLogger logger(path_.c_str(), false);
    logger.Print(uLogger::kError, uLogger::kTimeOfDay, "abc");
    EXPECT_EQ(ReadFile(path_), "    E 16:45:37:042 | abc\n");
}

TEST_F(uLoggerLines, FlagsAndTimeKinds)
{
    // Each flag bit owns one of five columns, M W F A E for 1, 2, 4, 8 and 16, so 17 = 1 + 16
    // gives "M   E". Kinds 1, 2 and 3 stamp date, time and both; 7 and -1 are out of range and
    // give no stamp, like 0. Without a flag nothing is written.
    const struct {
        int flags;
        int timeKind;
        const char* line;
    } cases[] = {
        {1, 0, "M      x\n"},
        {2, 1, " W    12/15/26 | x\n"},
        {4, 2, "  F   16:45:37:042 | x\n"},
        {8, 3, "   A  12/15/26 16:45:37:042 | x\n"},
        {16, 7, "    E  x\n"},
        {31, -1, "MWFAE  x\n"},
        {17, 2, "M   E 16:45:37:042 | x\n"},
        {0, 2, ""},
    };
    for (const auto& row : cases) {
        uLogger logger(path_.c_str(), false);
        logger.Print(row.flags, row.timeKind, "%s", "x");
        EXPECT_EQ(ReadFile(path_), row.line) << row.flags << " " << row.timeKind;
        // Loggers append, so the next row needs the old file gone, and a new logger that does not
        // hold the removed file open.
        std::filesystem::remove(path_);
    }
}

// The date and time of day are formatted once a second: one logger follows
// the clock from line to line, across seconds and days.
TEST_F(uLoggerLines, StampFollowsTheClockFromLineToLine)
{
    const struct {
        const char* instant;
        const char* line;
    } cases[] = {
        {"2026-12-31 23:59:59.998", "M     12/31/26 23:59:59:998 | x"},
        {"2026-12-31 23:59:59.999", "M     12/31/26 23:59:59:999 | x"},
        {"2027-01-01 00:00:00.000", "M     01/01/27 00:00:00:000 | x"},
        {"2027-01-01 00:00:00.007", "M     01/01/27 00:00:00:007 | x"},
        {"2027-01-01 09:05:03.070", "M     01/01/27 09:05:03:070 | x"},
        {"2026-12-31 23:59:59.500", "M     12/31/26 23:59:59:500 | x"},
    };
    // One logger serves all rows, so a stale stamp would show. The first two rows differ only in
    // milliseconds, and the last goes back across the new year, which a check for later times
    // alone would miss.
    uLogger logger(path_.c_str(), false);
    std::vector<std::string> expected;
    for (const auto& row : cases) {
        FixedClock::Set(row.instant);
        logger.Print(uLogger::kMessage, uLogger::kDateAndTime, "x");
        expected.push_back(row.line);
    }
    EXPECT_EQ(ReadLines(path_), expected);
}

TEST_F(uLoggerLines, MessageIsAnUnstampedMLine)
{
    uLogger logger(path_.c_str(), true);
    logger.Message("%s has %d lines", "file", 2);
    logger.Message("second\r\n");
    EXPECT_EQ(ReadFile(path_), "M      file has 2 lines\nM      second\n");
}

TEST_F(uLoggerLines, LongMessageIsCutToTheLine)
{
    uLogger logger(path_.c_str(), false);
    const std::string message(5000, 'x');
    logger.Print(uLogger::kMessage, uLogger::kTimeOfDay, "%s", message.c_str());
    const std::string written = ReadFile(path_);
    const std::string prefix = "M     16:45:37:042 | ";
    // The line, its line end and the NUL fill the 4096-byte buffer.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(uLogger::kLineCapacity - 1));
    // The prefix has 21 characters, so 4096 - 2 - 21 = 4073 of the 5000 x remain; with the line
    // end that makes 4095 bytes in the file, as the NUL is not written.
    EXPECT_EQ(written, prefix + std::string(uLogger::kLineCapacity - 2 - prefix.size(), 'x') + "\n");
}

TEST(uLogger, TerminateLineLeavesOneLineEnd)
{
    // One \r and one \n at the end, in either order, count as a single line end. Of two \n only
    // the last is replaced, so the blank line stays.
    const struct {
        const char* text;
        const char* terminated;
    } cases[] = {
        {"abc", "abc\n"}, {"abc\r\n", "abc\n"}, {"abc\n\r", "abc\n"}, {"abc\r", "abc\n"},
        {"abc\n", "abc\n"}, {"abc\n\n", "abc\n\n"}, {"", "\n"},   {"\r\n", "\n"},
    };
    for (const auto& row : cases) {
        char buffer[16];
        std::strcpy(buffer, row.text);
        // Length 0 means that the text is measured up to its NUL. The result counts the line end
        // but not the NUL: "abc" gives 4.
        EXPECT_EQ(uLogger::TerminateLine(buffer, 0), static_cast<int>(std::strlen(row.terminated))) << row.text;
        EXPECT_STREQ(buffer, row.terminated);
    }
    char buffer[16] = "abcdef";
    // The line end replaces the d and the NUL replaces the e.
    EXPECT_EQ(uLogger::TerminateLine(buffer, 3), 4) << "only the given length counts";
    EXPECT_STREQ(buffer, "abc\n");
}

TEST_F(uLoggerLines, DisabledLoggerNeverCreatesItsFile)
{
    uLogger logger(path_.c_str(), true);
    // SetEnabled returns the state before the call, and a new logger starts enabled.
    EXPECT_TRUE(logger.SetEnabled(false));
    logger.Print(uLogger::kError, uLogger::kTimeOfDay, "dropped");
    char line[16] = "dropped";
    EXPECT_EQ(logger.WriteLine(line, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(path_));

    EXPECT_FALSE(logger.SetEnabled(true));
    logger.Message("one");
    EXPECT_TRUE(logger.SetEnabled(false)) << "closes the file";
    EXPECT_FALSE(logger.SetEnabled(true));
    logger.Message("two");
    EXPECT_EQ(ReadFile(path_), "M      one\nM      two\n") << "reopened for appending";
}

TEST_F(uLoggerLines, FileThatCannotBeOpenedIsTriedAgainAtEveryLine)
{
    // The folder does not exist yet, so the first line cannot be written; it is dropped and not
    // kept for later.
    const std::string later = folder_ / "later/trace.txt";
    uLogger logger(later.c_str(), true);
    logger.Message("lost");
    std::filesystem::create_directory(folder_ / "later");
    logger.Message("kept");
    EXPECT_EQ(ReadFile(later), "M      kept\n");
}

// A log cannot report a failed write through itself: it says so on standard
// error, once until a write succeeds again, and goes on with the next line.
TEST_F(uLoggerLines, AFailedWriteIsReportedOnceUntilWritingWorksAgain)
{
    uLogger logger(path_.c_str(), true);
    testing::internal::CaptureStderr();
    // The limit covers the file that captures standard error too: the log
    // starts longer than the reports.
    logger.Message("one %s", std::string(500, '.').c_str());
    {
        // With the limit at the file's present size, any further byte fails with "File too large".
        // The end of the block lifts the limit, so "four" can be written.
        const QxTesting::FileSizeLimit deviceFull(ReadFile(path_).size());
        logger.Message("two");
        logger.Message("three");
    }
    logger.Message("four");
    {
        const QxTesting::FileSizeLimit deviceFull(ReadFile(path_).size());
        // The success of "four" has armed the report again, so this failure gives the second copy,
        // while "three" added none.
        logger.Message("five");
    }
    const std::string report =
        "Logger : cannot write to \"" + path_ + "\": File too large; lines are lost until writing works again\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report + report);
    const std::vector<std::string> lines = ReadLines(path_);
    EXPECT_EQ(lines.front(), "M      one " + std::string(500, '.'));
    EXPECT_EQ(lines.back(), "M      four");

    uLogger full("/dev/full", true);
    testing::internal::CaptureStderr();
    full.Message("lost");
    full.Message("lost too");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Logger : cannot write to \"/dev/full\": No space left on device; lines are lost until writing works "
              "again\n");
}

}  // namespace
