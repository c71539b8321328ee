/*
 * Tests the exported logger from outside, through its library, its environment variables and the
 * file it writes. A scenario runs in a child process: it sets variables, calls GetLogger, logs,
 * and returns a report string, which the parent compares along with the files left behind. Inside
 * the child, ChildRequire guards what the scenario cannot go on without; the gtest checks stay in
 * the parent. Where times matter, a variable sets the clock, so that whole lines can be compared.
 * Variables have to be set before the first GetLogger, because the logger reads its settings just
 * once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/thread.h"
#include "platform_logger.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using ::testing::MatchesRegex;
using QxTesting::ChildRequire;
using QxTesting::ReadFile;
using QxTesting::ReadLines;
using QxTesting::WriteFile;
namespace fs = std::filesystem;

// Repeated here because the logger's own constant is local to its source file.
constexpr int32_t kAllLevels = 0x7FFFFFFF;

// Nine lines of key and a blank one. With the date line before them and the three records that
// Initialize sends, a new log has 14 lines, the number that the tests below add their own records
// to.
const char kHeaderKey[] =
    "key - 1st column Mn | Fx | W | E: Record type [Message, Function, Warning or Error]\n"
    "    - Where n indicates message level: C - Common, U - Usecase, P - Platform, D - Driver, T - Target\n"
    "    - Where x indicates function entry/exit: E- Entry, X - eXit\n"
    "    - 2nd column timestamp: HH:MM:SS.USEC\n"
    "    - 3rd column source file\n"
    "    - 4th column source line number\n"
    "    - 5th column function name\n"
    "    - 6th column thread id\n"
    "    - 7th column message\n\n";

// Inside a child: the environment the logger reads, cleared of what the test
// run brought along.
void ClearLoggerEnvironment()
{
    // USERPROFILE and HOME both go, since either one can supply the profile folder; a HOME left
    // over from the test run would make the case without a profile succeed.
    for (const char* name : {"QX_TRACE_LOGGING", "QX_TRACE_LOGFILE", "USERPROFILE", "HOME", Platform::kFixedClockVariable}) {
        Platform::UnsetEnvironmentVariable(name);
    }
}

// No value removes the variable, so a table row can stand for the unset case.
void SetOrUnset(const char* name, const std::optional<std::string>& value)
{
    if (value) {
        Platform::SetEnvironmentVariable(name, *value);
    } else {
        Platform::UnsetEnvironmentVariable(name);
    }
}

// Inside a child: the process-wide logger, found the way every module finds it.
platform_logger_t* GetLogger(std::string& error)
{
    // The library is never closed: the logger's code lives in it, and the scenario goes on calling
    // the logger.
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_logger");
    ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
    auto getLogger = reinterpret_cast<GetLogger_t>(Platform::FindSymbol(library, "GetLogger"));
    ChildRequire(getLogger != nullptr, "GetLogger is not exported");
    platform_logger_t* logger = getLogger(&error);
    ChildRequire(logger != nullptr, "GetLogger returned null");
    return logger;
}

// The thread column: the id right-aligned in ten characters.
std::string ThreadColumn(const std::string& threadId)
{
    // An id of ten characters or more gets no blanks, as with the logger's %10s; the test on the
    // size also keeps the unsigned subtraction from wrapping. An id of "4242" gets six blanks in
    // front.
    return std::string(threadId.size() < 10 ? 10 - threadId.size() : 0, ' ') + threadId;
}

// The logger is one per process, so every case runs in a child process that
// loads the library afresh.
class PlatformLogger : public ::testing::Test {
protected:
    // Runs the scenario in a child process with the logger's variables cleared.
    std::string InChild(const std::function<std::string()>& scenario)
    {
        // The clearing comes first, so that what the scenario sets itself stays in force. Changes
        // to the environment end with the child and do not reach the next case.
        return QxTesting::InChildProcess(folder_, [&] {
            ClearLoggerEnvironment();
            return scenario();
        });
    }

    // A fresh profile folder.
    std::string Profile(const std::string& name)
    {
        // All profiles of a test share its temporary folder, so cases that must not see each
        // other's logs need different names.
        const std::string profile = folder_ / name;
        fs::create_directories(profile);
        return profile;
    }

    // gtest makes a new fixture object for each test, and so a new folder.
    QxTesting::TemporaryFolder folder_;
};

// Each row takes its own child and its own profile, as the level cannot change once the logger is
// made.
TEST_F(PlatformLogger, LevelMaskFollowsQxTraceLogging)
{
    // Any positive number gives the full mask, so "6" counts the same as "1". 2147483647 is the
    // largest value accepted. 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32
    // bits; the expected 0 shows that it is refused instead.
    const struct {
        std::optional<std::string> logging;
        int32_t mask;
    } cases[] = {
        {std::nullopt, 0}, {"0", 0},           {"abc", 0},           {"1", kAllLevels},
        {"6", kAllLevels},  {"2147483647", kAllLevels},
        // Only a whole number counts; anything else is unset.
        {"12abc", 0},       {"99999999999", 0}, {"4294967297", 0},    {"-1", 0},
    };
    int row = 0;
    for (const auto& testCase : cases) {
        const std::string profile = Profile("profile" + std::to_string(row++));
        const std::string report = InChild([&] {
            Platform::SetEnvironmentVariable("USERPROFILE", profile);
            SetOrUnset("QX_TRACE_LOGGING", testCase.logging);
            std::string error;
            platform_logger_t* logger = GetLogger(error);
            // Also sent when logging is off, where it must do nothing and create nothing.
            logger->Log(PLATFORM_LOG_ERROR, "unit.cpp", 1, "F", "after start");
            return std::to_string(logger->GetLevelMask()) + "|" + error;
        });
        const std::string shown = testCase.logging.value_or("unset");
        // Nothing after the bar: switched off or on, these starts leave the error text empty.
        EXPECT_EQ(report, std::to_string(testCase.mask) + "|") << shown;

        const fs::path logFolder = fs::path(profile) / ".QX-trace";
        if (testCase.mask > 0) {
            // The two ASSERTs come before the iterator is used: opening it on an absent folder
            // throws, and the end iterator must not be dereferenced.
            ASSERT_TRUE(fs::is_directory(logFolder)) << shown;
            const fs::directory_iterator file(logFolder);
            ASSERT_NE(file, fs::directory_iterator()) << shown;
            // The final period is added by the logger to each message.
            EXPECT_NE(ReadFile(file->path()).find("after start."), std::string::npos) << shown;
        } else {
            EXPECT_FALSE(fs::exists(logFolder)) << shown << ": logging is off, nothing may be created";
        }
    }
}

TEST_F(PlatformLogger, LogFileVariableNamesTheExactFile)
{
    // Without a profile, the variable alone has to be enough. With one, the default folder could
    // be made, and its absence shows that it was not even tried.
    for (const bool withProfile : {true, false}) {
        const std::string profile = Profile(withProfile ? "with-profile" : "without-profile");
        const std::string logFile = folder_ / "exact.log";
        // Opening for writing must drop this text, so that a log holds one run only.
        WriteFile(logFile, "stale content of an earlier run\n");
        const std::string error = InChild([&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
            if (withProfile) {
                Platform::SetEnvironmentVariable("USERPROFILE", profile);
            }
            std::string text;
            GetLogger(text);
            return text;
        });
        EXPECT_EQ(error, "");
        const std::string log = ReadFile(logFile);
        EXPECT_EQ(log.find("stale"), std::string::npos) << "the file is truncated";
        EXPECT_NE(log.find(kHeaderKey), std::string::npos);
        EXPECT_FALSE(fs::exists(fs::path(profile) / ".QX-trace"));
    }
}

// The expected name and header are written out in the table, so the missing padding is checked
// literally.
TEST_F(PlatformLogger, DefaultFileIsDatedNamedAfterTheThreadAndStartsWithTheHeader)
{
    // The first row has a two-digit month and day. In the second, 5 March becomes 352026 in the
    // name and 2026-3-5 in the header. The third checks that midnight shows as hour 0 with padded
    // minutes and seconds, and that HOME serves when USERPROFILE is unset.
    const struct {
        const char* profileVariable;
        const char* clock;
        const char* date;
        const char* dateLine;
    } cases[] = {
        {"USERPROFILE", "2026-12-15 09:05:07.000", "12152026", "2026-12-15 9:05:07"},
        {"USERPROFILE", "2026-03-05 23:59:59.999", "352026", "2026-3-5 23:59:59"},
        {"HOME", "2026-03-05 00:00:00.000", "352026", "2026-3-5 0:00:00"},
    };
    int row = 0;
    for (const auto& testCase : cases) {
        const std::string profile = Profile("profile" + std::to_string(row++));
        // The file is named after the thread that made the logger, so the child reports the id of
        // that same thread.
        const std::string threadId = InChild([&] {
            Platform::SetEnvironmentVariable(testCase.profileVariable, profile);
            Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, testCase.clock);
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            std::string error;
            GetLogger(error);
            ChildRequire(error.empty(), error);
            return std::to_string(Platform::CurrentThreadId());
        });
        const fs::path logFile =
            fs::path(profile) / ".QX-trace" / ("quillscope_log_" + std::string(testCase.date) + "_" + threadId + ".txt");
        ASSERT_TRUE(fs::is_regular_file(logFile)) << logFile;

        const std::string log = ReadFile(logFile);
        // The header holds no " FE", so the first one found is the tag that opens the first
        // record, and everything before it must be the header.
        EXPECT_EQ(log.substr(0, log.find(" FE")), std::string(testCase.dateLine) + "\n" + kHeaderKey);
        const std::vector<std::string> lines = ReadLines(logFile);
        // Eleven header lines and three records; an ASSERT, since the lines are indexed below.
        ASSERT_EQ(lines.size(), 14u);
        // The clock stands still, so the time is zero. The line number is left open, so edits to
        // the logger's source do not break the test. Entry and exit carry a null message, so their
        // lines end with the two blanks after the thread id, without a period.
        const std::string prefix = " 00:00:00\\.000000 platform_logger_impl\\.cpp +[0-9]+ Initialize +" + threadId + "  ";
        EXPECT_THAT(lines[11], MatchesRegex(" FE" + prefix));
        EXPECT_THAT(lines[12], MatchesRegex(" MC" + prefix + "Log level 0x7fffffff\\."));
        EXPECT_THAT(lines[13], MatchesRegex(" FX" + prefix));
    }
}

// Compares whole lines, so a changed column width, separator or order shows up here.
TEST_F(PlatformLogger, RecordLines)
{
    const std::string logFile = folder_ / "records.log";
    const std::string threadId = InChild([&] {
        Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, "2026-01-05 10:00:00.000");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        std::string error;
        platform_logger_t* logger = GetLogger(error);
        // Both kinds of separator in one path: the cut after the last backslash leaves "x/y.cpp",
        // the cut after the slash "y.cpp". The function "A::B::Run" is cut to "Run".
        logger->Log(PLATFORM_LOG_ERROR, "..\\..\\source\\device\\x/y.cpp", 42, "A::B::Run", "boom");
        logger->Log(PLATFORM_LOG_FUNCTION_ENTRY, "plain.cpp", 7, "TBR_open", nullptr);
        // An empty message is not the same as a null one: it still gets its period.
        logger->Log(PLATFORM_LOG_COMMON, "source\\device\\unit.cpp", 12345, "EvxTrace::DeviceBase_t::GetTraceRoute", "");
        // The nine defined levels come first, then a combination (3), an undefined bit (512) and
        // 0, which all get the blank tag.
        for (uint32_t level : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 3u, 512u, 0u}) {
            logger->Log(level, "tags.cpp", 1, "Tag", "tag");
        }
        return std::to_string(Platform::CurrentThreadId());
    });
    const std::string thread = ThreadColumn(threadId);
    const std::vector<std::string> lines = ReadLines(logFile);
    ASSERT_EQ(lines.size(), 14u + 3u + 12u);

    EXPECT_EQ(lines[14], " E  00:00:00.000000 y.cpp                            42 Run                            " +
                             thread + "  boom.");
    EXPECT_EQ(lines[15], " FE 00:00:00.000000 plain.cpp                         7 TBR_open                       " +
                             thread + "  ");
    // The line number 12345 is wider than its four places and is not cut; it moves the rest of the
    // line one place to the right.
    EXPECT_EQ(lines[16], " MC 00:00:00.000000 unit.cpp                       12345 GetTraceRoute                  " +
                             thread + "  .");

    // In the order in which the levels were logged above.
    const char* tags[] = {" E ", " W ", " FE", " FX", " MC", " MU", " MP", " MD", " MT", "   ", "   ", "   "};
    // The tagged records start at 17, after the 14 lines of the start and the three records
    // compared above.
    for (std::size_t i = 0; i < std::size(tags); ++i) {
        EXPECT_EQ(lines[17 + i].substr(0, 3), tags[i]) << lines[17 + i];
    }
}

TEST_F(PlatformLogger, AFailedWriteIsReportedOnStandardErrorOnce)
{
    const std::string standardError = folder_ / "stderr.txt";
    const std::string report = InChild([&] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        // This Linux device can be opened, but writing to it fails for lack of space. So
        // Initialize succeeds and the error text stays empty, while the flush at the end of each
        // record fails.
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", "/dev/full");
        // Redirected before GetLogger, because the records that Initialize sends are the first to
        // fail.
        ChildRequire(std::freopen(standardError.c_str(), "w", stderr) != nullptr, "no standard error file");
        std::string error;
        platform_logger_t* logger = GetLogger(error);
        logger->Log(PLATFORM_LOG_ERROR, "unit.cpp", 1, "F", "lost");
        logger->Log(PLATFORM_LOG_ERROR, "unit.cpp", 2, "F", "lost too");
        // The report is read back through the file, so it must have left the stream's buffer.
        std::fflush(stderr);
        return error + "|" + ReadFile(standardError);
    });
    // The three records of the start and the two sent above fail alike, yet there is a single
    // line. Nothing stands before the bar, since a failed write is no failed start.
    EXPECT_EQ(report,
              "|Platform logger : cannot write to \"/dev/full\": No space left on device; lines are lost until "
              "writing works again\n");
}

TEST_F(PlatformLogger, TimeColumnCountsFromTheStart)
{
    // The last row lies four days and four hours after the start: 4 * 24 + 4 = 100 hours, which
    // neither wrap at a day nor lose a digit.
    const struct {
        const char* clock;
        const char* column;
    } cases[] = {
        {"2026-01-05 00:00:01.250", "00:00:01.250000"},
        {"2026-01-05 01:02:03.004", "01:02:03.004000"},
        {"2026-01-09 04:00:00.000", "100:00:00.000000"},
    };
    const std::string logFile = folder_ / "time.log";
    InChild([&] {
        // This is the origin of the column, so it has to be set before GetLogger; the loop then
        // moves the clock for each record.
        Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, "2026-01-05 00:00:00.000");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        std::string error;
        platform_logger_t* logger = GetLogger(error);
        for (const auto& testCase : cases) {
            Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, testCase.clock);
            logger->Log(PLATFORM_LOG_COMMON, "time.cpp", 1, "Tick", nullptr);
        }
        return std::string();
    });
    const std::vector<std::string> lines = ReadLines(logFile);
    ASSERT_EQ(lines.size(), 14u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& line = lines[14 + i];
        // The tag and a blank fill places 0 to 3. The column is read up to the next blank instead
        // of by a set length, because 100 hours make it one character longer.
        EXPECT_EQ(line.substr(4, line.find(' ', 4) - 4), cases[i].column) << line;
    }
}

TEST_F(PlatformLogger, ConcurrentRecordsStayWhole)
{
    // With at most ten threads the number is one digit, which the pattern t[0-9] below relies on.
    constexpr int kThreads = 8;
    constexpr int kRecords = 1000;
    const std::string logFile = folder_ / "threads.log";
    InChild([&] {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        std::string error;
        platform_logger_t* logger = GetLogger(error);
        std::vector<std::thread> writers;
        for (int thread = 0; thread < kThreads; ++thread) {
            writers.emplace_back([logger, thread] {
                // Makes each record long, and its first "-x" marks the end of the part that
                // identifies the record.
                const std::string padding(200, 'x');
                for (int record = 0; record < kRecords; ++record) {
                    const std::string message = "t" + std::to_string(thread) + "-r" + std::to_string(record) + "-" + padding;
                    logger->Log(PLATFORM_LOG_COMMON, "writer.cpp", 9, "Writer::Write", message.c_str());
                }
            });
        }
        // Log flushes before it returns, so once the writers are joined the file is complete for
        // the parent to read.
        for (std::thread& writer : writers) {
            writer.join();
        }
        return std::string();
    });

    // MatchesRegex has to match the entire line, so a line with a piece of another record in it,
    // or one cut short, does not pass.
    const auto whole =
        MatchesRegex(" MC [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} writer\\.cpp +9 Write +[0-9]+  t[0-9]-r[0-9]+-x{200}\\.");
    std::set<std::string> seen;
    const std::vector<std::string> lines = ReadLines(logFile);
    // Catches lost or extra lines; the set below catches a record that stands twice in place of
    // another.
    ASSERT_EQ(lines.size(), 14u + kThreads * kRecords);
    for (std::size_t i = 14; i < lines.size(); ++i) {
        ASSERT_THAT(lines[i], whole) << "line " << i + 1;
        // The two blanks before the message are skipped, and the text up to the padding is kept,
        // such as "t3-r17".
        const std::size_t message = lines[i].find("  t") + 2;
        seen.insert(lines[i].substr(message, lines[i].find("-x") - message));
    }
    // All 8 * 1000 thread and record pairs are there, each different.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecords));
}

TEST_F(PlatformLogger, LaterCallsShareTheLoggerAndLeaveTheirTextAlone)
{
    // In the second round no profile is set, so the first call fails to open a log. The second
    // call must still return the same logger, without another try and without an error of its own.
    for (const bool firstSucceeds : {true, false}) {
        const std::string profile = Profile(firstSucceeds ? "good" : "bad");
        const std::string report = InChild([&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            if (firstSucceeds) {
                Platform::SetEnvironmentVariable("USERPROFILE", profile);
            }
            std::string firstError;
            std::string secondError;
            platform_logger_t* first = GetLogger(firstError);
            platform_logger_t* second = GetLogger(secondError);
            return std::string(first == second ? "same" : "different") + "|" + secondError + "|" +
                   std::to_string(firstError.empty());
        });
        // The last field is 1 when the first call left its text empty and 0 when it reported the
        // failure; the empty middle field is the second call's text.
        EXPECT_EQ(report, firstSucceeds ? "same||1" : "same||0");
        if (firstSucceeds) {
            const fs::path logFolder = fs::path(profile) / ".QX-trace";
            EXPECT_EQ(std::distance(fs::directory_iterator(logFolder), fs::directory_iterator()), 1)
                << "a second call opens no second file";
        }
    }
}

TEST_F(PlatformLogger, FailuresLeaveEveryLevelOnAndWriteNothing)
{
    const std::string profile = Profile("profile");
    const std::string blockedFolder = profile + "/.QX-trace";
    // A plain file under the folder's name: it is no directory, and none can be created in its
    // place.
    WriteFile(blockedFolder, "a plain file where the folder belongs");
    // The parent folder does not exist, and the logger makes no folders for a path given in
    // QX_TRACE_LOGFILE.
    const std::string unopenable = folder_ / "missing-folder/log.txt";

    // The last row also has the blocked profile, yet expects the error about the file: a given log
    // file is used before the profile folder is looked at.
    const struct {
        const char* name;
        std::optional<std::string> userProfile;
        std::optional<std::string> logFile;
        std::string error;
    } cases[] = {
        {"no profile", std::nullopt, std::nullopt,
         "Environment variable USERPROFILE not defined - required to form pathname for log file if QX_TRACE_LOGFILE "
         "not set"},
        {"folder blocked", profile, std::nullopt,
         "Could not create directory at " + blockedFolder + " Error: File exists"},
        {"file unopenable", profile, unopenable, "Error trying to open " + unopenable + " for logging"},
    };
    for (const auto& testCase : cases) {
        const std::string report = InChild([&] {
            Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
            SetOrUnset("USERPROFILE", testCase.userProfile);
            SetOrUnset("QX_TRACE_LOGFILE", testCase.logFile);
            std::string error;
            platform_logger_t* logger = GetLogger(error);
            // Without an open file this call must simply return.
            logger->Log(PLATFORM_LOG_ERROR, "unit.cpp", 1, "F", "lost");
            return std::to_string(logger->GetLevelMask()) + "|" + error;
        });
        // The mask stays full after a failure, so callers that look at it go on sending records,
        // which are dropped in Log.
        EXPECT_EQ(report, std::to_string(kAllLevels) + "|Exception occurred when creating logger: " + testCase.error)
            << testCase.name;
    }
    // A failed start must neither replace the file in its way nor create the folder it lacked.
    EXPECT_EQ(ReadFile(blockedFolder), "a plain file where the folder belongs");
    EXPECT_FALSE(fs::exists(fs::path(unopenable).parent_path()));
}

}  // namespace
