#include "uTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "source_utilities_error.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using QX_KEL::uTimer;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr double kInterval = 0.010;

// A callable that counts its ticks and runs an action at each.
class Counter : public uTimer::Callable {
public:
    explicit Counter(std::function<void()> action = {}) : action_(std::move(action)) {}
    void Tick() override
    {
        ++ticks;
        if (action_) {
            action_();
        }
    }
    std::atomic<int> ticks{0};

private:
    std::function<void()> action_;
};

// Ticks with a delay of 2.5 intervals come every third wake-up, as counted by
// a registration of delay 0 that ticks at every wake-up; after the limit of
// three the thread ends by itself.
TEST(uTimerTest, TicksWhenTheDelayIsExceededUntilTheLimitThenEnds)
{
    uTimer timer;
    timer.SetInterval(kInterval);
    std::vector<std::chrono::steady_clock::time_point> wakeTimes;
    Counter wakeUps([&] { wakeTimes.push_back(std::chrono::steady_clock::now()); });
    std::vector<int> tickedAt;
    Counter delayed([&] { tickedAt.push_back(wakeUps.ticks.load()); });
    // Registered first, the wake-up count is current when the delayed one ticks.
    timer.Register(&wakeUps, 0, 100);
    timer.Register(&delayed, 2.5 * kInterval, 3);
    EXPECT_EQ(timer.Count(), 2u);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer.Start());
    // The delayed registration is spent after nine wake-ups; the counter
    // keeps the thread for its hundred. Stop ends it at the next wake-up.
    for (int wait = 0; wait < 500 && delayed.ticks < 3; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    timer.Stop();
    EXPECT_EQ(timer.Count(), 0u);
    ASSERT_EQ(tickedAt.size(), 3u);
    // A late wake-up (a loaded machine) brings a tick early, one that took
    // more than the delay at the next wake-up; never later than the third.
    // Ticks come exactly every third wake-up only while any two wake-ups in a
    // row stay within the delay: each under 12 ms, leaving 1 ms for the test
    // reading the clock apart from the timer.
    wakeTimes.insert(wakeTimes.begin(), started);
    bool onTime = true;
    for (std::size_t index = 1; index < wakeTimes.size() && index <= 9; ++index) {
        onTime = onTime && wakeTimes[index] - wakeTimes[index - 1] < std::chrono::milliseconds(12);
    }
    if (onTime) {
        EXPECT_EQ(tickedAt, (std::vector<int>{3, 6, 9}));
    }
    int previous = 0;
    for (int at : tickedAt) {
        EXPECT_GE(at - previous, 1);
        EXPECT_LE(at - previous, 3);
        previous = at;
    }
}

// Once the only registration has used its limit, the thread ends by itself.
TEST(uTimerTest, TheThreadEndsByItselfOnceNoRegistrationIsActive)
{
    uTimer timer;
    timer.SetInterval(kInterval);
    Counter once;
    Counter never;
    timer.Register(&once, 0, 1);
    timer.Register(&never, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(timer.Wait());
    EXPECT_EQ(once.ticks, 1);
    EXPECT_EQ(never.ticks, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Ending by itself keeps the registrations; a spent one keeps its count.
    EXPECT_EQ(timer.Count(), 2u);

    // A limit of 0 alone: no tick, the thread ends after one wake-up.
    uTimer idle;
    idle.SetInterval(kInterval);
    idle.Register(&never, 0, 0);
    ASSERT_TRUE(idle.Start());
    EXPECT_TRUE(idle.Wait());
    EXPECT_EQ(never.ticks, 0);

    // Stopped, the registrations are gone: started again, the thread ends
    // after one interval.
    idle.Stop();
    EXPECT_EQ(idle.Count(), 0u);
    const auto restart = std::chrono::steady_clock::now();
    ASSERT_TRUE(idle.Start());
    EXPECT_TRUE(idle.Wait());
    const auto took = std::chrono::steady_clock::now() - restart;
    EXPECT_GE(took, std::chrono::milliseconds(10));
    EXPECT_LT(took, std::chrono::seconds(2));

    uTimer neverStarted;
    EXPECT_FALSE(neverStarted.Wait());
}

// The call throws the utilities' error with the text.
void ExpectMisuse(const std::function<void()>& call, const char* text)
{
    try {
        call();
        ADD_FAILURE() << "no throw: " << text;
    } catch (const QX_KEL::source_utilities_error& error) {
        EXPECT_STREQ(error.what(), text);
    }
}

// Misuse throws its text and changes nothing.
TEST(uTimerTest, MisuseThrowsAndChangesNothing)
{
    uTimer timer;
    timer.SetInterval(kInterval);
    Counter counter;
    ExpectMisuse([&] { timer.Register(nullptr, 1, 1); }, "uTimer cannot register a null callable");
    ExpectMisuse([&] { timer.Register(&counter, -0.5, 1); }, "uTimer cannot register a negative delay");
    EXPECT_EQ(timer.Count(), 0u);

    timer.Register(&counter, 10, 1);
    ASSERT_TRUE(timer.Start());
    EXPECT_FALSE(timer.Start());
    ExpectMisuse([&] { timer.Register(&counter, 1, 1); }, "uTimer cannot register while running");
    ExpectMisuse([&] { timer.Register(nullptr, -1, 1); }, "uTimer cannot register while running");
    ExpectMisuse([&] { timer.SetInterval(1); }, "uTimer cannot change polling interval while running");
    EXPECT_EQ(timer.Count(), 1u);
    timer.Stop();
    EXPECT_EQ(counter.ticks, 0);
}

// A tick that throws is logged; the process lives and the next registration
// goes on ticking.
TEST(uTimerTest, AThrowingTickIsLoggedAndTheOthersGoOn)
{
    QxTesting::TraceLogCapture log;
    uTimer timer;
    timer.SetInterval(kInterval);
    Counter throwing([] { throw std::runtime_error("tick went wrong"); });
    Counter after;
    timer.Register(&throwing, 0, 3);
    timer.Register(&after, 0, 3);
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(timer.Wait());
    EXPECT_EQ(throwing.ticks, 3);
    EXPECT_EQ(after.ticks, 3);
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("uTimer: a tick failed: tick went wrong")));
}

// Stop from inside a tick ends the thread without waiting on itself; the
// registrations are forgotten as it ends.
TEST(uTimerTest, StopFromInsideATick)
{
    uTimer timer;
    timer.SetInterval(kInterval);
    Counter stopper([&] { timer.Stop(); });
    Counter other;
    timer.Register(&stopper, 0, 100);
    timer.Register(&other, 0, 100);
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(timer.Wait());
    EXPECT_EQ(stopper.ticks, 1);
    EXPECT_EQ(other.ticks, 1);
    EXPECT_EQ(timer.Count(), 0u);
}

}  // namespace
