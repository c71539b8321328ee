#include "process_singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/platform_log_capture.h"

namespace {

using QxTesting::ChildRequire;

// Each case has a type of its own, so that each starts without an object.
template <int Case>
struct Widget {
};

template <typename T>
constexpr auto kTryAgain = QX_KEL::ProcessSingleton<T>::AfterFailure::kTryAgain;
template <typename T>
constexpr auto kAnswerNull = QX_KEL::ProcessSingleton<T>::AfterFailure::kAnswerNull;

TEST(ProcessSingleton, FirstCallsThatMeetMakeOneObject)
{
    using Made = Widget<1>;
    constexpr int kThreads = 8;
    std::atomic<int> makes{0};
    std::atomic<int> notStarted{kThreads};
    std::vector<Made*> answers(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            // All threads call at once.
            notStarted.fetch_sub(1);
            while (notStarted.load() > 0) {
            }
            answers[thread] = QX_KEL::ProcessSingleton<Made>::Get("GetWidget", "widget", kTryAgain<Made>, [&] {
                ++makes;
                // The other threads arrive while the object is being made.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return new Made();
            });
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(makes.load(), 1);
    ASSERT_NE(answers.front(), nullptr);
    for (Made* answer : answers) {
        EXPECT_EQ(answer, answers.front());
    }
}

TEST(ProcessSingleton, AFailedCreationIsTriedAgainOnlyWhereAsked)
{
    using Retried = Widget<2>;
    int attempts = 0;
    const auto madeAtTheSecondAttempt = [&attempts]() -> Retried* {
        return ++attempts == 1 ? nullptr : new Retried();
    };
    using RetriedSingleton = QX_KEL::ProcessSingleton<Retried>;
    EXPECT_EQ(RetriedSingleton::Get("GetWidget", "widget", kTryAgain<Retried>, madeAtTheSecondAttempt), nullptr);
    Retried* made = RetriedSingleton::Get("GetWidget", "widget", kTryAgain<Retried>, madeAtTheSecondAttempt);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(RetriedSingleton::Get("GetWidget", "widget", kTryAgain<Retried>, madeAtTheSecondAttempt), made);
    EXPECT_EQ(attempts, 2);

    using NotRetried = Widget<3>;
    attempts = 0;
    const auto throwsAtTheFirstAttempt = [&attempts]() -> NotRetried* {
        if (++attempts == 1) {
            throw std::runtime_error("not yet");
        }
        return new NotRetried();
    };
    using NotRetriedSingleton = QX_KEL::ProcessSingleton<NotRetried>;
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(NotRetriedSingleton::Get("GetWidget", "widget", kAnswerNull<NotRetried>, throwsAtTheFirstAttempt),
                  nullptr);
    }
    EXPECT_EQ(attempts, 1);
}

TEST(ProcessSingleton, AnExceptionOfAnyTypeAnswersNullAndIsLogged)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        using Standard = Widget<4>;
        using Other = Widget<5>;
        ChildRequire(QX_KEL::ProcessSingleton<Standard>::Get("GetWidget", "widget", kTryAgain<Standard>,
                                                             []() -> Standard* { throw std::bad_alloc(); }) ==
                         nullptr,
                     "an object after a standard exception");
        ChildRequire(QX_KEL::ProcessSingleton<Other>::Get("GetGadget", "gadget", kTryAgain<Other>,
                                                          []() -> Other* { throw 42; }) == nullptr,
                     "an object after an exception of another type");
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E"});
        ChildRequire(records == std::vector<std::string>{"E GetWidget|Exception occurred when creating widget: "
                                                         "std::bad_alloc.",
                                                         "E GetGadget|Unknown exception occurred when creating "
                                                         "gadget."},
                     QxTesting::ReadFile(logFile));
    });
}

}  // namespace
