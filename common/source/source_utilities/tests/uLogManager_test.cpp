/*
 * Runs CreateLog under controlled environment variables and checks the level, loggers, files and
 * echoed lines that result. The fixture replaces the surroundings the manager depends on, from
 * profile folder and free disk space to debugger output and clock, so whole lines can be compared
 * exactly. Most tests use a local manager that ends with the test; the LogLineAt test needs the
 * module-wide instance, and the last one compares the instances of separately loaded libraries.
 */
#include "uLogManager.h"
#include "uLogLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/debugger.h"
#include "platform/dynamic_library.h"
#include "platform/filesystem.h"
#include "qx_testing/fixed_clock.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QX_KEL::uLogger;
using QX_KEL::uLogManager;
using QxTesting::ReadFile;
using QxTesting::ScopedEnvironment;
using QxTesting::TemporaryFolder;

// A temporary profile, the log folder below it named by QX_TRACE_LOGGING_DIR,
// a fixed clock, plenty of free space and the debugger output captured.
class uLogManagerTest : public FixedClock {
protected:
    // QX_TRACE_LOGGING is unset so that a value from the calling shell cannot change a result; a
    // test that wants logging sets it itself. The log folder is only named here, since CreateLog
    // has to make it.
    void SetUp() override
    {
        FixedClock::Set("2026-12-15 16:45:37.042");
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("QX_TRACE_LOGGING_DIR", logFolder_);
        environment_.Set(Platform::kFreeDiskBytesVariable, "1000000000");
        environment_.Set(Platform::kDebuggerOutputVariable, debugger_);
        environment_.Unset("QX_TRACE_LOGGING");
    }

    // Hands over the names of the variables, not their values, so a test must set them before this
    // call.
    bool Create(uLogManager& manager, const char* fileName, bool shared)
    {
        return manager.CreateLog(fileName, "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", shared);
    }

    // Must stay the first member: the paths below are built from it in declaration order, and it
    // is destroyed last, after the environment object.
    TemporaryFolder profile_;
    ScopedEnvironment environment_;
    const std::string logFolder_ = profile_ / "logs";
    const std::string logPath_ = profile_ / "logs/trace.txt";
    const std::string debugger_ = profile_ / "debugger.txt";
};

TEST_F(uLogManagerTest, LevelVariableSelectsLevelAndOutputs)
{
    // A value selects both a level and its outputs: "1" and "2" are both level 1, but only "2"
    // echoes to standard output, and "5" is level 2 with echo and debugger. "7" is kept as level 7
    // and yields a logger, yet enables no output, so no file appears.
    const struct {
        const char* value;  // null: unset
        int level;
        bool enabled;
        bool echo;
        bool debugger;
    } cases[] = {
        {nullptr, 0, false, false, false}, {"1", 1, true, false, false}, {"2", 1, true, true, false},
        {"3", 2, true, false, false},      {"4", 2, true, true, false},  {"5", 2, true, true, true},
        {"6", 3, true, true, true},        {"7", 7, false, false, false}, {"abc", 0, false, false, false},
        // Only a whole number counts; anything else is unset.
        {"1abc", 0, false, false, false},  {"99999999999", 0, false, false, false},
        {"-3", 0, false, false, false},
    };
    for (const auto& row : cases) {
        const std::string label = row.value != nullptr ? row.value : "unset";
        // Without this the file left by row "6" would still exist in row "7", which expects none,
        // and old debugger text would match in later rows.
        std::filesystem::remove_all(logFolder_);
        std::filesystem::remove(debugger_);
        if (row.value != nullptr) {
            environment_.Set("QX_TRACE_LOGGING", row.value);
        } else {
            environment_.Unset("QX_TRACE_LOGGING");
        }
        uLogManager manager;
        // Capturing has to begin before CreateLog, because the folder lines are written during
        // that call.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Create(manager, "trace.txt", true)) << label;
        const std::string echoed = testing::internal::GetCapturedStdout();

        EXPECT_EQ(manager.Level(), row.level) << label;
        // Logging that is switched off is no failure: for level 0 CreateLog returned true above,
        // although there is no logger.
        EXPECT_EQ(manager.CurrentLogger() != nullptr, row.level != 0) << label;
        EXPECT_EQ(std::filesystem::exists(logPath_), row.enabled) << label;
        EXPECT_TRUE(std::filesystem::is_directory(logFolder_)) << label << ": the log folder is made";
        // The / binds tighter than the +, so the path is joined first and then appended to the
        // text.
        const std::string settingsLine = "Logger : trace user settings directory is " + profile_ / ".QX-trace/settings";
        EXPECT_EQ(echoed.find(settingsLine) != std::string::npos, row.echo) << label << ": " << echoed;
        EXPECT_EQ(ReadFile(debugger_).find(settingsLine) != std::string::npos, row.debugger) << label;
    }
}

TEST_F(uLogManagerTest, NewLogStartsWithTheTwoFolderLines)
{
    environment_.Set("QX_TRACE_LOGGING", "1");
    uLogManager manager;
    ASSERT_TRUE(Create(manager, "trace.txt", true));
    // The whole file is compared, so an additional line would fail too; the stamp is the fixed
    // clock's 16:45:37.042, printed with a colon before the milliseconds.
    EXPECT_EQ(ReadFile(logPath_),
              "M     16:45:37:042 | Logger : trace user settings directory is " + profile_ / ".QX-trace/settings" +
                  "\n"
                  "M     16:45:37:042 | Logger : trace temporary data directory is " + profile_ / ".QX-trace/data" +
                  "\n");
    EXPECT_TRUE(std::filesystem::is_directory(profile_ / ".QX-trace/settings"));
    EXPECT_TRUE(std::filesystem::is_directory(profile_ / ".QX-trace/data"));
}

TEST_F(uLogManagerTest, LineAtLevelWrittenOnlyFromItsLevelOn)
{
    // "3" is level 2: lines of levels 1 and 2 go to the module's log, level 3 does not.
    environment_.Set("QX_TRACE_LOGGING", "3");
    // LogLineAt takes no manager, so the level and the log must be set up on the shared instance;
    // a local manager would not receive these lines.
    ASSERT_TRUE(Create(uLogManager::Instance(), "trace.txt", true));
    QX_KEL::LogLineAt(1, uLogger::kError, "level %d", 1);
    QX_KEL::LogLineAt(2, uLogger::kMessage, "level %d", 2);
    QX_KEL::LogLineAt(3, uLogger::kMessage, "level %d", 3);
    const std::string log = ReadFile(logPath_);
    EXPECT_NE(log.find("    E 16:45:37:042 | level 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("M     16:45:37:042 | level 2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("level 3"), std::string::npos) << log;
}

TEST_F(uLogManagerTest, SharingGivesOneLoggerPerFileName)
{
    environment_.Set("QX_TRACE_LOGGING", "1");
    uLogManager manager;
    ASSERT_TRUE(Create(manager, "trace.txt", true));
    uLogger* first = manager.CurrentLogger();
    ASSERT_TRUE(Create(manager, "trace.txt", true));
    EXPECT_EQ(manager.CurrentLogger(), first);
    EXPECT_EQ(manager.Count(), 1u);

    ASSERT_TRUE(Create(manager, "other.txt", true));
    EXPECT_NE(manager.CurrentLogger(), first);
    EXPECT_EQ(manager.Count(), 2u);
    EXPECT_TRUE(std::filesystem::exists(profile_ / "logs/other.txt"));

    ASSERT_TRUE(Create(manager, "trace.txt", true));
    EXPECT_EQ(manager.CurrentLogger(), first) << "found again by name";

    uLogManager unshared;
    ASSERT_TRUE(Create(unshared, "trace.txt", false));
    uLogger* kept = unshared.CurrentLogger();
    // Without sharing, the first logger stays: a second name still answers true, but it is ignored
    // and its file is never made.
    ASSERT_TRUE(Create(unshared, "third.txt", false));
    EXPECT_EQ(unshared.CurrentLogger(), kept);
    EXPECT_EQ(unshared.Count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(profile_ / "logs/third.txt"));
}

TEST_F(uLogManagerTest, TooLittleFreeSpaceMeansNoLogger)
{
    environment_.Set("QX_TRACE_LOGGING", "1");
    const struct {
        // The limit is inclusive: 5120000 free bytes are enough and one byte less is not. A size
        // that cannot be read as a number also refuses the log.
        const char* freeBytes;
        bool made;
    } cases[] = {{"5119999", false}, {"5120000", true}, {"not a number", false}};
    for (const auto& row : cases) {
        environment_.Set(Platform::kFreeDiskBytesVariable, row.freeBytes);
        uLogManager manager;
        EXPECT_EQ(Create(manager, "trace.txt", true), row.made) << row.freeBytes;
        EXPECT_EQ(manager.CurrentLogger() != nullptr, row.made) << row.freeBytes;
        // A refused log must leave no entry behind, so the count stays 0.
        EXPECT_EQ(manager.Count(), row.made ? 1u : 0u) << row.freeBytes;
    }
}

TEST_F(uLogManagerTest, NullNamesAndNoDirectoryVariable)
{
    environment_.Set("QX_TRACE_LOGGING", "1");
    uLogManager manager;
    EXPECT_FALSE(manager.CreateLog(nullptr, "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true));
    EXPECT_FALSE(manager.CreateLog("trace.txt", nullptr, "QX_TRACE_LOGGING_DIR", true));
    EXPECT_EQ(manager.Count(), 0u);

    // Without a directory variable the file lands in the working directory.
    const std::string saved = *Platform::CurrentDirectory();
    // The working directory belongs to the whole process. It is moved into the temporary folder so
    // that here.txt is deleted with it, and put back right after the call.
    ASSERT_TRUE(Platform::ChangeDirectory(profile_.Path().string()));
    // This is an EXPECT and not an ASSERT because a failing ASSERT would return before the working
    // directory is restored.
    EXPECT_TRUE(manager.CreateLog("here.txt", "QX_TRACE_LOGGING", nullptr, true));
    Platform::ChangeDirectory(saved);
    EXPECT_TRUE(std::filesystem::exists(profile_ / "here.txt"));
}

TEST(uLogManagerInstance, MadeOnceUnderConcurrentFirstCalls)
{
    using Probe = uLogManager* (*)();
    Platform::LibraryHandle moduleA = Platform::OpenLibrary("qx_test_module_state_a");
    Platform::LibraryHandle moduleB = Platform::OpenLibrary("qx_test_module_state_b");
    auto instanceA = reinterpret_cast<Probe>(Platform::FindSymbol(moduleA, "ProbeLogManager"));
    auto instanceB = reinterpret_cast<Probe>(Platform::FindSymbol(moduleB, "ProbeLogManager"));
    // Both symbols are checked before the threads start, since calling a null function pointer
    // would crash the test program instead of failing one test.
    ASSERT_TRUE(instanceA && instanceB) << Platform::LastLibraryErrorText();

    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    // Sized in advance so that each thread writes only its own element: no lock is needed and
    // nothing is reallocated. The results are read after the joins.
    std::vector<uLogManager*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // All threads make their first call together.
            waiting.fetch_sub(1);
            // The counter starts at 8, so the first seven threads spin here until the last one
            // takes it to 0, which makes their calls overlap as closely as possible.
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            seen[i] = instanceA();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (uLogManager* manager : seen) {
        EXPECT_EQ(manager, seen[0]);
    }
    EXPECT_NE(seen[0], nullptr);
    // No log was created through this instance, so its level is still 0.
    EXPECT_EQ(seen[0]->Level(), 0);
    EXPECT_NE(instanceB(), seen[0]) << "each module has its own manager";
    EXPECT_NE(&uLogManager::Instance(), seen[0]);
}

}  // namespace
