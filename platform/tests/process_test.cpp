#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"

namespace {

TEST(Process, OwnProcessExistsAndZeroDoesNot)
{
    EXPECT_EQ(Platform::CurrentProcessId(), static_cast<uint32_t>(::getpid()));
    EXPECT_TRUE(Platform::ProcessExists(Platform::CurrentProcessId()));
    EXPECT_FALSE(Platform::ProcessExists(0));
    EXPECT_FALSE(Platform::ProcessExists(0x100000000ull));
}

TEST(Process, ExitedChildDoesNotExist)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(Platform::ProcessExists(static_cast<uint64_t>(child)));
}

TEST(Process, ZombieChildDoesNotCountAsRunning)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    // Wait until it has exited without reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(Platform::ProcessExists(static_cast<uint64_t>(child)));
    ::waitpid(child, nullptr, 0);
}

// What a started program sees: the script reports its working directory,
// whether the descriptor it is given is open, where its standard output
// goes and its session, then says it is done.
constexpr const char* kReportScript =
    "#!/bin/sh\n"
    "pwd > where\n"
    "if [ -e /proc/$$/fd/$1 ]; then echo open; else echo closed; fi > descriptor\n"
    "echo \"$(readlink /proc/$$/fd/1)\" > stdout\n"
    "ps -o sid= -p $$ | tr -d ' ' > session\n"
    "touch done\n";

// A program found in a search folder runs there detached: no inherited
// descriptor, standard streams on /dev/null, a session of its own.
TEST(Process, AStartedProgramInheritsNoDescriptorAndRunsDetachedWhereAsked)
{
    QxTesting::TemporaryFolder folder;
    const std::string script = folder / "report_start";
    QxTesting::WriteFile(script, kReportScript);
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);

    Platform::ProcessStart how;
    how.searchFolders = {folder.Path().string()};
    how.workingDirectory = folder.Path().string();
    how.detached = true;
    const uint64_t child = Platform::StartProcess("report_start", {std::to_string(inheritable)}, how);
    ::close(inheritable);
    ASSERT_NE(child, 0u);
    ASSERT_TRUE(QxTesting::Eventually([&] { return std::filesystem::exists(folder / "done"); }));
    EXPECT_TRUE(Platform::TerminateStartedProcess(child));

    EXPECT_EQ(QxTesting::ReadFile(folder / "where"), folder.Path().string() + "\n");
    EXPECT_EQ(QxTesting::ReadFile(folder / "descriptor"), "closed\n");
    EXPECT_EQ(QxTesting::ReadFile(folder / "stdout"), "/dev/null\n");
    EXPECT_EQ(QxTesting::ReadFile(folder / "session"), std::to_string(child) + "\n");
}

// Never the working directory: a program that only it holds is not found.
TEST(Process, TheWorkingDirectoryIsNotSearched)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "only_here", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((folder / "only_here").c_str(), 0755), 0);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const uint64_t child = Platform::StartProcess("only_here", {}, Platform::ProcessStart{});
    std::filesystem::current_path(before);
    EXPECT_EQ(child, 0u);
    EXPECT_EQ(Platform::StartProcess("no_such_program_here", {}, Platform::ProcessStart{}), 0u);
}

// A child that ignores SIGTERM is killed after the wait and reaped; an id
// ended once, or never started by us, is refused.
TEST(Process, AChildIgnoringTerminationIsKilled)
{
    const uint64_t child =
        Platform::StartProcess("sh", {"-c", "trap '' TERM; exec sleep 30"}, Platform::ProcessStart{});
    ASSERT_NE(child, 0u);
    ASSERT_TRUE(QxTesting::Eventually([&] { return Platform::FindProcess("sleep", child) == child; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Platform::TerminateStartedProcess(child));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(::waitpid(static_cast<pid_t>(child), nullptr, WNOHANG), -1);
    EXPECT_FALSE(Platform::TerminateStartedProcess(child));
    EXPECT_FALSE(Platform::TerminateStartedProcess(Platform::CurrentProcessId()));
}

// The descriptors handed over are the child's 3, 4, ... in order, whatever
// their numbers here; any other stays closed there.
TEST(Process, AStartedChildGetsTheDescriptorsHandedToIt)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const int nullDevice = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nullDevice, 0);
    // Inheritable, and above what the shell opens for itself.
    const int other = ::fcntl(nullDevice, F_DUPFD, 50);
    ASSERT_GE(other, 50);
    Platform::ProcessStart how;
    // The pipe's end goes to 4 and /dev/null to 3, whatever their numbers.
    how.descriptors = {nullDevice, pipeEnds[1]};
    const std::string script = "if [ -e /proc/$$/fd/" + std::to_string(other) +
                               " ]; then s=open; else s=closed; fi; echo \"$(readlink /proc/$$/fd/3) $s\" >&4";
    const uint64_t child = Platform::StartProcess("sh", {"-c", script}, how);
    ::close(pipeEnds[1]);
    ::close(nullDevice);
    ::close(other);
    ASSERT_NE(child, 0u);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    ::close(pipeEnds[0]);
    EXPECT_EQ(said, "/dev/null closed\n");
    const std::optional<Platform::ProcessEnd> end = Platform::WaitForStartedProcess(child, std::chrono::seconds(10));
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->bySignal);
    EXPECT_EQ(end->value, 0);
}

// How a child ended, once it has; nothing while it runs or for a process this
// one did not start.
TEST(Process, WaitingForAStartedChildTellsHowItEnded)
{
    const struct {
        const char* script;
        bool bySignal;
        int value;
        const char* text;
    } cases[] = {{"exit 3", false, 3, "exit status 3"}, {"kill -SEGV $$", true, 11, "signal 11 (Segmentation fault)"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.script);
        const uint64_t child = Platform::StartProcess("sh", {"-c", test.script}, Platform::ProcessStart{});
        ASSERT_NE(child, 0u);
        const std::optional<Platform::ProcessEnd> end =
            Platform::WaitForStartedProcess(child, std::chrono::seconds(10));
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->bySignal, test.bySignal);
        EXPECT_EQ(end->value, test.value);
        EXPECT_EQ(Platform::DescribeProcessEnd(*end), test.text);
        EXPECT_FALSE(Platform::WaitForStartedProcess(child, std::chrono::milliseconds(0)).has_value());
    }
    const uint64_t sleeper = Platform::StartProcess("sleep", {"30"}, Platform::ProcessStart{});
    ASSERT_NE(sleeper, 0u);
    EXPECT_FALSE(Platform::WaitForStartedProcess(sleeper, std::chrono::milliseconds(50)).has_value());
    EXPECT_TRUE(Platform::TerminateStartedProcess(sleeper));
    EXPECT_FALSE(Platform::WaitForStartedProcess(Platform::CurrentProcessId(), std::chrono::milliseconds(0)));
}

}  // namespace

#include <thread>

#include "platform/thread.h"

namespace {

TEST(Thread, IdsDifferPerThreadAndTheMainThreadHasTheProcessId)
{
    EXPECT_EQ(Platform::CurrentThreadId(), static_cast<uint32_t>(::getpid()));
    uint32_t other = 0;
    std::thread([&other] { other = Platform::CurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, Platform::CurrentThreadId());
}

TEST(Thread, ForkedChildHasItsOwnId)
{
    const uint32_t parent = Platform::CurrentThreadId();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint32_t id = Platform::CurrentThreadId();
        const bool ownId = id == static_cast<uint32_t>(::getpid()) && id != parent;
        ::_exit(ownId ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The descriptors handed over are the child's 3, 4, ... in order, whatever
}  // namespace
