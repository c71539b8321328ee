#include "platform/console_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/thread.h"
#include "qx_testing/eventually.h"

namespace {

// Inside the child: ends it with the reason on standard error.
void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::_Exit(1);
    }
}

bool BlocksInterrupt()
{
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
}

// The handler runs on a thread of its own for every interrupt, the process
// lives on, threads made later block the interrupt, and a terminate signal
// still ends the process by its default action.
TEST(ConsoleControl, InterruptsReachTheHandlerOnItsThreadAndOtherSignalsKeepTheirAction)
{
    EXPECT_EXIT(
        {
            std::atomic<int> interrupts{0};
            std::atomic<uint32_t> handlerThread{0};
            Require(Platform::ConsoleControl::Install([&] {
                        handlerThread = Platform::CurrentThreadId();
                        ++interrupts;
                    }),
                    "install");
            Require(!Platform::ConsoleControl::Install([] {}), "a second install is refused");
            Require(BlocksInterrupt(), "the installing thread blocks SIGINT");
            bool laterThreadBlocks = false;
            std::thread([&] { laterThreadBlocks = BlocksInterrupt(); }).join();
            Require(laterThreadBlocks, "a later thread blocks SIGINT");
            for (int sent = 1; sent <= 2; ++sent) {
                ::kill(::getpid(), SIGINT);
                Require(QxTesting::Eventually([&] { return interrupts == sent; }), "the handler takes each SIGINT");
            }
            Require(handlerThread != 0 && handlerThread != Platform::CurrentThreadId(),
                    "the handler runs on a thread of its own");
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
