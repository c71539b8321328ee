#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
