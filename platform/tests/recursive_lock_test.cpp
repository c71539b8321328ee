#include "platform/recursive_lock.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/thread.h"

namespace {

TEST(RecursiveLock, OwnerEntersAgainAndReleasesEachLevel)
{
    Platform::RecursiveLock lock;
    EXPECT_EQ(lock.Owner(), 0u);
    lock.Lock();
    lock.Lock();
    EXPECT_EQ(lock.Owner(), Platform::CurrentThreadId());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(lock.Owner(), Platform::CurrentThreadId());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(lock.Owner(), 0u);
    EXPECT_FALSE(lock.Unlock());
}

TEST(RecursiveLock, AnotherThreadCannotReleaseIt)
{
    Platform::RecursiveLock lock;
    lock.Lock();
    bool released = true;
    std::thread([&] { released = lock.Unlock(); }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(lock.Owner(), Platform::CurrentThreadId());
    EXPECT_TRUE(lock.Unlock());

    // Free again: another thread takes and releases it.
    std::thread([&] {
        lock.Lock();
        released = lock.Unlock();
    }).join();
    EXPECT_TRUE(released);
}

}  // namespace
