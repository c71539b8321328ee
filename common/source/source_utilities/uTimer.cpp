/*
 * Ticks registered callables from one background thread until each has used up its repeats or a
 * stop is asked for. Start hands this object to a uThread whose body is Run. Nothing locks
 * registrations_; instead SetInterval and Register throw while running_ is set, and Stop joins
 * before clearing. A run that ends by itself keeps its registrations and their call counts.
 */
#include "uTimer.h"

#include <chrono>
#include <exception>
#include <new>

#include "source_utilities_error.h"
#include "uLogManager.h"

namespace QX_KEL {

uTimer::uTimer() = default;

uTimer::~uTimer()
{
    // The thread uses this object's members, so it must be joined before they go.
    stopped_ = true;
    Wait();
}

bool uTimer::OnTimerThread() const
{
    return running_ && timerThread_.load() == std::this_thread::get_id();
}

void uTimer::SetInterval(double seconds)
{
    if (running_) {
        throw source_utilities_error("uTimer cannot change polling interval while running");
    }
    interval_ = seconds;
}

void uTimer::Register(Callable* callable, double delay, uint32_t repeatLimit)
{
    if (running_) {
        throw source_utilities_error("uTimer cannot register while running");
    }
    if (callable == nullptr) {
        throw source_utilities_error("uTimer cannot register a null callable");
    }
    if (delay < 0) {
        throw source_utilities_error("uTimer cannot register a negative delay");
    }
    registrations_.push_back({callable, delay, repeatLimit, 0, 0.0});
}

std::size_t uTimer::Count() const
{
    return registrations_.size();
}

bool uTimer::Start()
{
    if (running_) {
        return false;
    }
    // A thread runs its body once: each start takes a new one, after the
    // thread before it (which ended by itself or was stopped) is joined.
    Wait();
    try {
        thread_ = std::make_unique<uThread>(this);
    } catch (const std::bad_alloc&) {
        throw source_utilities_error("uTimer failed to allocate its thread");
    }
    // Set before the thread exists: Run tests stopped_ on entry and clears running_ at its end, so
    // setting them afterwards could undo a short run.
    stopRequested_ = false;
    stopped_ = false;
    running_ = true;
    if (!thread_->Start()) {
        running_ = false;
        stopped_ = true;
        return false;
    }
    return true;
}

void uTimer::Stop()
{
    stopped_ = true;
    stopRequested_ = true;
    // Joining its own thread would never return: the thread forgets the
    // registrations itself as it ends.
    if (OnTimerThread()) {
        return;
    }
    Wait();
    registrations_.clear();
}

bool uTimer::Wait()
{
    return thread_ != nullptr && thread_->Wait();
}

void uTimer::Run()
{
    timerThread_ = std::this_thread::get_id();
    const auto interval = std::chrono::milliseconds(static_cast<int64_t>(interval_ * 1000));
    auto mark = std::chrono::steady_clock::now();
    while (!stopped_) {
        std::this_thread::sleep_for(interval);
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - mark).count();
        mark = now;
        if (registrations_.empty()) {
            break;
        }
        bool active = false;
        for (Registration& registration : registrations_) {
            if (registration.repeatLimit == 0 || registration.calls >= registration.repeatLimit) {
                continue;
            }
            active = true;
            registration.accumulated += elapsed;
            // With an interval of 0.25 and a delay of 0.6 the sums are about 0.25, 0.5 and 0.75,
            // so the third round ticks. The reset below drops the excess, making the period about
            // 0.75 rather than 0.6.
            if (registration.accumulated <= registration.delay) {
                continue;
            }
            // Counted before the call, so a tick that throws uses up a repeat too.
            ++registration.calls;
            registration.accumulated = 0;
            // A tick that fails must not end the process nor starve the
            // registrations after it.
            try {
                registration.callable->Tick();
            } catch (const std::exception& error) {
                uLogManager::Instance().PrintLine(uLogger::kError, "uTimer: a tick failed: %s", error.what());
            } catch (...) {
                uLogManager::Instance().PrintLine(uLogger::kError, "uTimer: a tick failed: unknown exception");
            }
        }
        if (!active) {
            break;
        }
    }
    stopped_ = true;
    if (stopRequested_) {
        registrations_.clear();
    }
    timerThread_ = std::thread::id();
    // Cleared last, since from here another thread may register or start again.
    running_ = false;
}

}  // namespace QX_KEL
