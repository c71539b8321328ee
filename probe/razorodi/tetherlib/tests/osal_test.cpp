// The operating-system layer through TetherLib.so loaded by name: the text
// helpers, the lock and the semaphore across threads, the clock and the
// three messages of library loading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "TetherLib.h"
#include "qx_testing/eventually.h"
#include "qx_testing/fixed_clock.h"
#include "tetherlib_exports.h"

namespace {

using Clock = std::chrono::steady_clock;

class Osal : public ::testing::Test {
protected:
    const TetherLibTesting::Exports tether_;
};

TEST_F(Osal, TextHelpersStayInsideTheirBuffers)
{
    const std::string seventy(70, 'x');
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(0, tether_.OSALStrnCpy(buffer, 64, seventy.c_str()));
    EXPECT_EQ(std::string(63, 'x'), buffer);
    EXPECT_EQ('#', buffer[64]);

    EXPECT_EQ(0, tether_.OSALStrnCmp("COM5 port", "COM5 wire", 5));
    EXPECT_LT(tether_.OSALStrnCmp("COM5", "COM7", 4), 0);

    char text[] = "vodazi board";
    tether_.OSALToUpper(text, 6);
    EXPECT_STREQ("VODAZI board", text);

    EXPECT_EQ(11, tether_.OSALsnprintf(buffer, 16, "board %s %d", "QX", 42));
    EXPECT_STREQ("board QX 42", buffer);
    EXPECT_EQ(-1, tether_.OSALsnprintf(buffer, 8, "board %s %d", "QX", 42));
    EXPECT_STREQ("board Q", buffer);
}

TEST_F(Osal, TheLockIsRecursiveAndReleasedOnlyByItsOwner)
{
    OSAL_HANDLE lock = OSAL_INVALID_HANDLE;
    ASSERT_EQ(0, tether_.OSALCritSecInit(&lock));
    ASSERT_EQ(0, tether_.OSALCritSecEnter(&lock));
    ASSERT_EQ(0, tether_.OSALCritSecEnter(&lock));

    std::atomic<bool> entered{false};
    std::atomic<int> strangersLeave{-1};
    std::thread other([&] {
        strangersLeave = tether_.OSALCritSecLeave(&lock);
        tether_.OSALCritSecEnter(&lock);
        entered = true;
        tether_.OSALCritSecLeave(&lock);
    });
    ASSERT_TRUE(QxTesting::Eventually([&] { return strangersLeave != -1; }));
    EXPECT_EQ(0, strangersLeave);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    EXPECT_NE(0, tether_.OSALCritSecLeave(&lock));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    EXPECT_NE(0, tether_.OSALCritSecLeave(&lock));
    other.join();
    EXPECT_TRUE(entered);

    EXPECT_EQ(0, tether_.OSALCritSecDestroy(&lock));
    EXPECT_EQ(OSAL_INVALID_HANDLE, lock);
    EXPECT_EQ(-1, tether_.OSALCritSecEnter(&lock));
}

TEST_F(Osal, TheSemaphoreCountsToItsLimitAndWaitsNoLongerThanAsked)
{
    OSAL_HANDLE semaphore = nullptr;
    EXPECT_EQ(-1, tether_.OSALSemInit(&semaphore, 256));
    ASSERT_EQ(0, tether_.OSALSemInit(&semaphore, 254));
    EXPECT_EQ(0, tether_.OSALSemGive(&semaphore));
    EXPECT_EQ(0, tether_.OSALSemGive(&semaphore));  // at 255 already
    for (int taken = 0; taken < 255; ++taken) {
        ASSERT_EQ(0, tether_.OSALSemTake(&semaphore, 0)) << taken;
    }
    Clock::time_point start = Clock::now();
    EXPECT_EQ(-1, tether_.OSALSemTake(&semaphore, 0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));

    start = Clock::now();
    EXPECT_EQ(-1, tether_.OSALSemTake(&semaphore, 60));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));

    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tether_.OSALSemGive(&semaphore);
    });
    EXPECT_EQ(0, tether_.OSALSemTake(&semaphore, OSAL_WAIT_FOREVER));
    giver.join();

    EXPECT_EQ(0, tether_.OSALSemDestroy(&semaphore));
    EXPECT_EQ(OSAL_INVALID_HANDLE, semaphore);
    EXPECT_EQ(-1, tether_.OSALSemTake(&semaphore, 0));
}

std::atomic<int> routineRuns{0};
std::atomic<bool> routineArgumentWasNull{false};

uint32_t Routine(void* argument)
{
    routineArgumentWasNull = argument == nullptr;
    ++routineRuns;
    return 0;
}

TEST_F(Osal, AThreadRunsItsRoutineWithANullArgument)
{
    routineRuns = 0;
    routineArgumentWasNull = false;
    OSAL_HANDLE thread = OSAL_INVALID_HANDLE;
    int unused = 0;
    ASSERT_EQ(0, tether_.OSALThreadInit(&thread, Routine, &unused));
    EXPECT_TRUE(QxTesting::Eventually([] { return routineRuns == 1; }));
    EXPECT_TRUE(routineArgumentWasNull);
    EXPECT_EQ(0, tether_.OSALThreadDestroy(&thread));
    EXPECT_EQ(OSAL_INVALID_HANDLE, thread);
}

TEST_F(Osal, TheProcessAndSleeping)
{
    EXPECT_EQ(static_cast<uint32_t>(::getpid()), tether_.OSALGetPID());
    const Clock::time_point start = Clock::now();
    tether_.OSALSleepMs(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}

class OsalClock : public FixedClock {
protected:
    const TetherLibTesting::Exports tether_;
};

// 100-ns units since 1601 of the local time as it stands, times 10.
TEST_F(OsalClock, GivesTheLocalTimeAsAFileTimeTimesTen)
{
    Set("2024-03-05 12:34:56.789");
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 12;
    local.tm_min = 34;
    local.tm_sec = 56;
    constexpr uint64_t kFileTimeOf1970 = 116444736000000000u;
    const uint64_t expected = (kFileTimeOf1970 + static_cast<uint64_t>(::timegm(&local)) * 10000000u + 7890000u) * 10;
    uint64_t stored = 0;
    EXPECT_EQ(expected, tether_.OSALGetTime(&stored));
    EXPECT_EQ(expected, stored);
}

TEST_F(Osal, LibraryLoadingWritesItsThreeMessagesAndNothingElse)
{
    ::testing::internal::CaptureStderr();
    void* module = tether_.OSALDLoad("ftd2xx");
    EXPECT_NE(nullptr, module);
    EXPECT_NE(nullptr, tether_.OSALDFnLoad(module, "FT_OpenEx"));
    EXPECT_EQ(0, tether_.OSALDFree(module));
    EXPECT_EQ(nullptr, tether_.OSALDLoad(nullptr));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, tether_.OSALDLoad("qx_no_such_library.dll"));
    module = tether_.OSALDLoad("ftd2xx");
    EXPECT_EQ(nullptr, tether_.OSALDFnLoad(module, "FT_NoSuchFunction"));
    tether_.OSALDFree(module);
    EXPECT_EQ(0, tether_.OSALDFree(nullptr));
    EXPECT_EQ(
        "Failed to load dynamic library: 'qx_no_such_library.dll'\n"
        "Error while looking up symbol 'FT_NoSuchFunction'\n"
        "Error while unloading dynamic library",
        ::testing::internal::GetCapturedStderr());
}

}  // namespace
