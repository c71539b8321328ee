#include "uEnvironment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace QX_KEL;
using QxTesting::ScopedEnvironment;
using QxTesting::TemporaryFolder;

std::string RunShell(const char* command)
{
    FILE* pipe = ::popen(command, "r");
    std::string output;
    char chunk[256];
    while (pipe != nullptr && std::fgets(chunk, sizeof(chunk), pipe) != nullptr) {
        output += chunk;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return output;
}

TEST(Paths, AppendAndNormalizeUseTheNativeSeparator)
{
    const struct {
        const char* path;
        const char* component;
        const char* expected;
    } appended[] = {
        {"C:\\Users\\me", "data", "C:/Users/me/data"},
        {"C:\\Users\\me\\", "data", "C:/Users/me/data"},
        {"/home/me/", "data", "/home/me/data"},
        {"", "data", "data"},
        {"/a", "b//c\\d", "/a/b/c/d"},
    };
    for (const auto& row : appended) {
        std::string path = row.path;
        uEnvironment::AppendPath(path, row.component);
        EXPECT_EQ(path, row.expected) << row.path << " + " << row.component;
    }
    const struct {
        const char* path;
        const char* expected;
    } normalized[] = {
        {"C:/a//b\\\\\\c", "C:/a/b/c"},
        {"/a/b/", "/a/b/"},
        {"", ""},
        {"\\\\server\\share", "/server/share"},
    };
    for (const auto& row : normalized) {
        std::string path = row.path;
        uEnvironment::NormalizePath(path);
        EXPECT_EQ(path, row.expected) << row.path;
    }
}

TEST(CreateDirectories, MakesTheChainThenReportsItExists)
{
    TemporaryFolder folder;
    const std::string chain = folder / "a/b";
    EXPECT_EQ(uEnvironment::CreateDirectories(chain.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(chain));
    EXPECT_EQ(uEnvironment::CreateDirectories(chain.c_str()), -1);
    EXPECT_EQ(uEnvironment::CreateDirectories(nullptr), -1);
}

TEST(ScopedDirectoryChanger, RestoresAndRefusesASecondChange)
{
    TemporaryFolder folder;
    std::string before;
    uEnvironment::GetWorkingDirectory(before);
    {
        uEnvironment::ScopedDirectoryChanger changer(folder.Path().c_str());
        std::string inside;
        EXPECT_EQ(std::filesystem::path(uEnvironment::GetWorkingDirectory(inside)),
                  std::filesystem::canonical(folder.Path()));
        try {
            changer.Change("/");
            FAIL();
        } catch (const source_utilities_error& e) {
            EXPECT_STREQ(e.what(), "can't temporarily change the working directory again until its restored");
        }
        EXPECT_EQ(std::filesystem::path(uEnvironment::GetWorkingDirectory(inside)),
                  std::filesystem::canonical(folder.Path()));
    }
    std::string after;
    EXPECT_EQ(uEnvironment::GetWorkingDirectory(after), before);

    const std::string missing = folder / "missing";
    try {
        uEnvironment::ScopedDirectoryChanger failing(missing.c_str());
        FAIL();
    } catch (const source_utilities_error& e) {
        EXPECT_EQ(std::string(e.what()), "failed to temporarily change the working directory to \"" + missing + "\"");
    }
    EXPECT_EQ(uEnvironment::GetWorkingDirectory(after), before);
}

TEST(Variables, SetVariableIsInheritedByChildProcesses)
{
    ScopedEnvironment environment;
    environment.Unset("QX_CHILD_SEES");
    uEnvironment::SetVariable("QX_CHILD_SEES", "value seen");
    EXPECT_EQ(RunShell("sh -c 'printf %s \"$QX_CHILD_SEES\"'"), "value seen");
    EXPECT_STREQ(uEnvironment::GetVariable("QX_CHILD_SEES"), "value seen");
    uEnvironment::SetVariable("QX_CHILD_SEES", "");
    EXPECT_STREQ(uEnvironment::GetVariable("QX_CHILD_SEES"), "");
    EXPECT_STREQ(uEnvironment::GetVariable("QX_NEVER_SET_ANYWHERE"), "");
}

TEST(Variables, NullNameOrValueThrows)
{
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {nullptr, "v", "failed set an environment variable name to null"},
        {"QX_X", nullptr, "failed set an environment variable value to null"},
    };
    for (const auto& row : cases) {
        try {
            uEnvironment::SetVariable(row.name, row.value);
            ADD_FAILURE();
        } catch (const source_utilities_error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
    try {
        uEnvironment::GetVariable(nullptr);
        ADD_FAILURE();
    } catch (const source_utilities_error& e) {
        EXPECT_STREQ(e.what(), "failed set an environment variable name to null");
    }
}

TEST(Variables, UnsignedVariableReadsTheWholeValueOrCountsAsUnset)
{
    const struct {
        const char* value;  // null: unset
        std::optional<uint32_t> number;
    } cases[] = {
        {nullptr, std::nullopt}, {"", std::nullopt},         {"0", 0u},
        {"6", 6u},               {"0012", 12u},              {"2147483647", 2147483647u},
        {"12abc", std::nullopt}, {"99999999999", std::nullopt}, {"2147483648", std::nullopt},
        {"-1", std::nullopt},    {" 1", std::nullopt},       {"0x10", std::nullopt},
    };
    ScopedEnvironment environment;
    for (const auto& row : cases) {
        if (row.value != nullptr) {
            environment.Set("QX_NUMBER", row.value);
        } else {
            environment.Unset("QX_NUMBER");
        }
        EXPECT_EQ(uEnvironment::GetUnsignedVariable("QX_NUMBER", 2147483647u), row.number)
            << (row.value != nullptr ? row.value : "unset");
    }
    environment.Set("QX_NUMBER", "4294967295");
    EXPECT_EQ(uEnvironment::GetUnsignedVariable("QX_NUMBER"), 4294967295u) << "the full range without a maximum";
}

TEST(Variables, AnUnreadableNumberIsReportedOnce)
{
    ScopedEnvironment environment;
    environment.Set("QX_REPORTED_NUMBER", "7 lines");
    testing::internal::CaptureStderr();
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(uEnvironment::GetUnsignedVariable("QX_REPORTED_NUMBER", 100u), std::nullopt);
    }
    environment.Set("QX_REPORTED_NUMBER", "7");
    EXPECT_EQ(uEnvironment::GetUnsignedVariable("QX_REPORTED_NUMBER", 100u), 7u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QX_REPORTED_NUMBER=\"7 lines\" is not an unsigned number up to 100; it counts as unset\n");
}

TEST(Variables, EachThreadKeepsItsOwnValue)
{
    ScopedEnvironment environment;
    environment.Set("QX_MAIN_THREAD_VALUE", "main value");
    for (int i = 0; i < 8; ++i) {
        environment.Set("QX_WORKER_VALUE_" + std::to_string(i), "worker " + std::to_string(i));
    }
    const char* mine = uEnvironment::GetVariable("QX_MAIN_THREAD_VALUE");
    std::vector<std::thread> workers;
    std::vector<int> mismatches(8, 0);
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([i, &mismatches] {
            const std::string name = "QX_WORKER_VALUE_" + std::to_string(i);
            const std::string expected = "worker " + std::to_string(i);
            for (int round = 0; round < 500; ++round) {
                if (expected != uEnvironment::GetVariable(name.c_str())) {
                    ++mismatches[i];
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_STREQ(mine, "main value");
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(Processes, IsProcessRunningAgreesWithPs)
{
    const unsigned own = uEnvironment::GetProcessId();
    EXPECT_EQ(own, static_cast<unsigned>(::getpid()));
    EXPECT_EQ(uEnvironment::IsProcessRunning(own), own);
    EXPECT_EQ(uEnvironment::IsProcessRunning(0), 0u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(uEnvironment::IsProcessRunning(static_cast<unsigned>(child)), 0u);

    for (unsigned pid : {own, static_cast<unsigned>(child)}) {
        const std::string command = "ps -p " + std::to_string(pid) + " >/dev/null 2>&1 && echo yes || echo no";
        const bool psSeesIt = RunShell(command.c_str()) == "yes\n";
        EXPECT_EQ(psSeesIt, uEnvironment::IsProcessRunning(pid) != 0) << pid;
    }
}

// A program named as on Windows is started from PATH, found by name and id,
// and ended and reaped; an id we did not start is refused.
TEST(Processes, StartFindAndTerminateAChild)
{
    const unsigned child = uEnvironment::StartProcess("sleep.exe", " 5  ", false);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(uEnvironment::FindProcess("SLEEP.exe", child), child);
    EXPECT_EQ(uEnvironment::FindProcess("sleep", 0) != 0, true);
    EXPECT_EQ(uEnvironment::FindProcess("sleep_not", child), 0u);
    EXPECT_TRUE(uEnvironment::TerminateProcessById(child));
    EXPECT_EQ(::waitpid(static_cast<pid_t>(child), nullptr, WNOHANG), -1);
    EXPECT_EQ(uEnvironment::FindProcess("sleep", child), 0u);
    EXPECT_FALSE(uEnvironment::TerminateProcessById(1));
    EXPECT_EQ(uEnvironment::StartProcess("no_such_program.exe", "", false), 0u);
}

TEST(TraceFolders, CreatedUnderTheUserProfile)
{
    TemporaryFolder profile;
    ScopedEnvironment environment;
    environment.Set("USERPROFILE", profile.Path().string());
    std::string path;
    EXPECT_EQ(uEnvironment::GetTraceUserPath(path), profile / ".QX-trace");
    EXPECT_FALSE(std::filesystem::exists(path)) << "the user path is not created";
    EXPECT_EQ(uEnvironment::GetTraceDataDirectory(path), profile / ".QX-trace/data");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(uEnvironment::GetTraceSettingsDirectory(path), profile / ".QX-trace/settings");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(uEnvironment::GetTraceLoggingDirectory(path), profile / ".QX-trace");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(TraceFolders, FallBackToHomeAndFailWithoutEither)
{
    TemporaryFolder home;
    ScopedEnvironment environment;
    environment.Unset("USERPROFILE");
    environment.Set("HOME", home.Path().string());
    std::string path;
    EXPECT_EQ(uEnvironment::GetTraceSettingsDirectory(path), home / ".QX-trace/settings");
    EXPECT_TRUE(std::filesystem::is_directory(path));

    environment.Unset("HOME");
    try {
        uEnvironment::GetTraceDataDirectory(path);
        FAIL();
    } catch (const source_utilities_error& e) {
        EXPECT_STREQ(e.what(), "failed to read environment variable \"USERPROFILE\"");
    }
}

}  // namespace
