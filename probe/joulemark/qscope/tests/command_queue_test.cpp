#include "command_queue.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/eventually.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the use-case doubles did, shared by the doubles of one test.
struct Record {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::atomic<int> destroyed{0};

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(event);
        changed.notify_all();
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> hold(lock);
        return events;
    }
};

// A use case that runs until it is stopped, or until its own end when it
// has one; its destruction may take a while.
class UsecaseDouble : public qscope::qscope_command {
public:
    UsecaseDouble(Record& record, std::string name, milliseconds endsAfter = milliseconds(0),
                  milliseconds destructionTakes = milliseconds(0))
        : record_(record), name_(std::move(name)), endsAfter_(endsAfter), destructionTakes_(destructionTakes)
    {
    }
    ~UsecaseDouble() override
    {
        record_.Add("destroying " + name_);
        std::this_thread::sleep_for(destructionTakes_);
        ++record_.destroyed;
    }

    int32_t Run() override
    {
        record_.Add("run " + name_);
        std::unique_lock<std::mutex> hold(record_.lock);
        const auto stopped = [this] { return stopped_; };
        if (endsAfter_.count() == 0) {
            record_.changed.wait(hold, stopped);
        } else {
            record_.changed.wait_for(hold, endsAfter_, stopped);
        }
        return 0;
    }

    int32_t Stop() override
    {
        record_.Add("stop " + name_);
        std::lock_guard<std::mutex> hold(record_.lock);
        stopped_ = true;
        record_.changed.notify_all();
        return 0;
    }

private:
    Record& record_;
    const std::string name_;
    const milliseconds endsAfter_;
    const milliseconds destructionTakes_;
    bool stopped_ = false;
};

std::unique_ptr<qscope::qscope_command> Double(Record& record, const std::string& name,
                                               milliseconds endsAfter = milliseconds(0),
                                               milliseconds destructionTakes = milliseconds(0))
{
    return std::make_unique<UsecaseDouble>(record, name, endsAfter, destructionTakes);
}

// The calling thread's CPU time: waits that poll without pause spend it.
double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The wait's elapsed time counts each wait's remaining time: the shorter
// limit's stop says 2000, the longer one's 3000, and the main thread sleeps
// meanwhile.
TEST(CommandQueue, StopsEachUseCaseAtItsLimit)
{
    Record record;
    qscope::command_queue queue;
    queue.Enqueue("first", Double(record, "first"), 3000);
    queue.Enqueue("second", Double(record, "second"), 2000);
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    testing::internal::CaptureStdout();
    queue.StartAll();
    queue.WaitAll();
    const std::string out = testing::internal::GetCapturedStdout();
    const auto took = Clock::now() - start;
    EXPECT_EQ(out, "Stopping second after 2000ms\nStopping first after 3000ms\n");
    EXPECT_GE(took, milliseconds(3000));
    EXPECT_LT(took, milliseconds(4500));
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.2);
    EXPECT_EQ(record.Events(), (std::vector<std::string>{"run first", "run second", "stop second", "stop first",
                                                         "destroying first", "destroying second"}));
    EXPECT_EQ(queue.Size(), 0u);
}

// Without a limit a use case runs until it ends by itself; the main thread
// waits on its thread, not in a busy loop.
TEST(CommandQueue, UseCaseWithoutLimitEndsByItself)
{
    Record record;
    qscope::command_queue queue;
    queue.Enqueue("endless", Double(record, "endless", milliseconds(5000)), 0);
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    queue.StartAll();
    queue.WaitAll();
    EXPECT_GE(Clock::now() - start, milliseconds(5000));
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.2);
    EXPECT_EQ(record.Events(), (std::vector<std::string>{"run endless", "destroying endless"}));
}

// Ctrl+C stops what runs, with or without a limit, and the wait notices
// within its step.
TEST(CommandQueue, StopRunningEndsTheWait)
{
    Record record;
    qscope::command_queue queue;
    queue.Enqueue("unlimited", Double(record, "unlimited"), 0);
    queue.Enqueue("limited", Double(record, "limited"), 60000);
    queue.StartAll();
    std::thread control([&] {
        std::this_thread::sleep_for(milliseconds(200));
        queue.StopRunning();
    });
    const auto start = Clock::now();
    testing::internal::CaptureStdout();
    queue.WaitAll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
    control.join();
    const std::vector<std::string> events = record.Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.begin() + 4),
              (std::vector<std::string>{"stop unlimited", "stop limited"}));
}

// A thread that cannot start (here: a stack no thread can have) is told and
// counts as ended, so the start and the wait go on.
TEST(CommandQueue, UseCaseWhoseThreadCannotStartCountsAsEnded)
{
    Record record;
    qscope::command_queue queue(16);
    queue.Enqueue("unstartable", Double(record, "unstartable"), 0);
    testing::internal::CaptureStderr();
    queue.StartAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not start unstartable\n");
    queue.WaitAll();
    EXPECT_EQ(record.Events(), (std::vector<std::string>{"destroying unstartable"}));
    EXPECT_EQ(queue.Size(), 0u);
}

// Ctrl+C stops only running use cases, and waits while the entries are
// destroyed instead of walking them.
TEST(CommandQueue, StopRunningLeavesWhatDoesNotRun)
{
    Record record;
    qscope::command_queue queue;
    queue.Enqueue("quick", Double(record, "quick", milliseconds(1), milliseconds(300)), 0);
    queue.StopRunning();
    queue.StartAll();
    std::atomic<int> destroyedWhenStopReturned{-1};
    std::thread control([&] {
        QxTesting::Eventually([&] {
            const std::vector<std::string> events = record.Events();
            return !events.empty() && events.back() == "destroying quick";
        });
        queue.StopRunning();
        destroyedWhenStopReturned = record.destroyed.load();
    });
    queue.WaitAll();
    control.join();
    EXPECT_EQ(destroyedWhenStopReturned, 1);
    EXPECT_EQ(record.Events(), (std::vector<std::string>{"run quick", "destroying quick"}));
}

// A result of 0 or 1 has a status of its own; any other is ENDED_OTHER.
TEST(CommandQueue, StatusFollowsTheResult)
{
    class Returning : public qscope::qscope_command {
    public:
        explicit Returning(int32_t result) : result_(result) {}
        int32_t Run() override { return result_; }
        int32_t Stop() override { return 0; }

    private:
        const int32_t result_;
    };
    const std::pair<int32_t, qscope::CommandStatus> cases[] = {
        {0, qscope::ENDED_ZERO}, {1, qscope::ENDED_ONE}, {-7003, qscope::ENDED_OTHER}, {2, qscope::ENDED_OTHER}};
    for (const auto& [result, status] : cases) {
        qscope::command_runnable runnable(std::make_unique<Returning>(result));
        EXPECT_EQ(runnable.Status(), qscope::NOT_STARTED);
        runnable.Run();
        EXPECT_EQ(runnable.Status(), status) << result;
    }
}

}  // namespace
