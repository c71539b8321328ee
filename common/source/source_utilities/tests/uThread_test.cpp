#include "uThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts its runs, and waits for the test's go before it ends, so that the
// test can see the thread still running.
class CountingRunnable : public QX_KEL::uRunnable {
public:
    void Run() override
    {
        while (!release.load()) {
            std::this_thread::yield();
        }
        runs.fetch_add(1);
    }

    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
};

TEST(uThread, RunsTheBodyOnceAndTheDestructorJoins)
{
    CountingRunnable body;
    {
        QX_KEL::uThread thread(&body, 0, 256 * 1024);
        ASSERT_TRUE(thread.Start());
        EXPECT_EQ(body.runs.load(), 0);
        body.release = true;
    }
    // Joined: the run is over once the thread object is gone.
    EXPECT_EQ(body.runs.load(), 1);
}

TEST(uThread, StartsOnceOnly)
{
    CountingRunnable body;
    body.release = true;
    {
        QX_KEL::uThread thread(&body);
        ASSERT_TRUE(thread.Start());
        EXPECT_FALSE(thread.Start());
    }
    EXPECT_EQ(body.runs.load(), 1);
}

TEST(uThread, RefusesWhatCannotStart)
{
    QX_KEL::uThread noBody(nullptr);
    EXPECT_FALSE(noBody.Start());

    CountingRunnable body;
    // A stack below the system's minimum cannot be set.
    QX_KEL::uThread tinyStack(&body, 0, 16);
    EXPECT_FALSE(tinyStack.Start());
    EXPECT_EQ(body.runs.load(), 0);
}

}  // namespace

namespace {

// Wait joins without limit, once; without a started thread it is false.
TEST(uThread, WaitJoinsAStartedThread)
{
    CountingRunnable body;
    QX_KEL::uThread thread(&body);
    EXPECT_FALSE(thread.Wait());
    ASSERT_TRUE(thread.Start());
    body.release = true;
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_TRUE(thread.Wait());
}

// A timed wait is false while the thread runs, at the time asked or later,
// and true, the thread joined, once it has ended.
TEST(uThread, TimedWaitEndsAtTheTimeOrWithTheThread)
{
    CountingRunnable body;
    QX_KEL::uThread thread(&body);
    EXPECT_FALSE(thread.Wait(10));
    ASSERT_TRUE(thread.Start());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.Wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(body.runs.load(), 0);
    body.release = true;
    EXPECT_TRUE(thread.Wait(5000));
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_TRUE(thread.Wait(0));
}

}  // namespace

namespace {

TEST(uThread, SleepsAtLeastTheTimeAsked)
{
    const auto start = std::chrono::steady_clock::now();
    QX_KEL::uThread::Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
