/*
 * Checks that uMutex counts the nested locks of one thread, reports that thread as owner, or 0
 * when free, and refuses an unlock that no lock of the caller matches.
 */
#include "uMutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/thread.h"

namespace {

using QX_KEL::uMutex;

TEST(uMutex, RecursiveLockNeedsAsManyUnlocks)
{
    uMutex mutex;
    EXPECT_EQ(mutex.GetOwner(), 0u);
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.GetOwner(), Platform::CurrentThreadId());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetOwner(), 0u);
    EXPECT_FALSE(mutex.Unlock());
}

TEST(uMutex, UnlockByAnotherThreadIsRefusedAndReleasesNothing)
{
    uMutex mutex;
    mutex.Lock();
    mutex.Lock();
    bool refused = false;
    // Joining at once ends the attempt before the checks below, so the flag needs no lock of its
    // own.
    std::thread([&] { refused = !mutex.Unlock(); }).join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(mutex.GetOwner(), Platform::CurrentThreadId());
    // Both levels are still held: two unlocks succeed, a third does not.
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetOwner(), Platform::CurrentThreadId());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
}

}  // namespace
