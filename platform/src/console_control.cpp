#include "platform/console_control.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <exception>
#include <thread>

namespace Platform::ConsoleControl {

namespace {

std::atomic<bool> installed{false};

sigset_t InterruptOnly()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    return signals;
}

// The handler's thread lives as long as the process: it is detached and
// never told to end, and its handler is never destroyed, so an interrupt
// that comes while the process exits still finds both.
[[noreturn]] void TakeInterrupts(const Handler* handler)
{
    const sigset_t signals = InterruptOnly();
    for (;;) {
        int taken = 0;
        if (::sigwait(&signals, &taken) == 0 && taken == SIGINT) {
            try {
                (*handler)();
            } catch (...) {
                // The next interrupt is still taken.
            }
        }
    }
}

}  // namespace

bool Install(Handler handler)
{
    if (installed.exchange(true)) {
        return false;
    }
    const sigset_t signals = InterruptOnly();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    const Handler* kept = new Handler(std::move(handler));
    try {
        std::thread(TakeInterrupts, kept).detach();
    } catch (const std::exception&) {
        delete kept;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        installed = false;
        return false;
    }
    return true;
}

}  // namespace Platform::ConsoleControl
