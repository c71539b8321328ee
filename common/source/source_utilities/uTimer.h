// A polling timer: one thread that wakes at a fixed polling interval, measures
// the time that really passed, and calls each registered callable once its
// delay has accumulated, at most its repeat limit of times. The thread ends by
// itself once no registration has calls left (a limit of 0 is never called).
//
// Registrations and the interval change only while the thread is not
// running. Ticks run on the timer's thread; a tick that throws is logged to
// the trace log and the next registration goes on. Stop, also from inside a
// tick, ends the thread at its next wake-up and forgets the registrations.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "uThread.h"

namespace QX_KEL {

class uTimer : public uRunnable {
public:
    class Callable {
    public:
        virtual ~Callable() = default;
        // Called on the timer's thread.
        virtual void Tick() = 0;
    };

    // Stopped, with no registrations and an interval of 0.1 s.
    uTimer();
    uTimer(const uTimer&) = delete;
    uTimer& operator=(const uTimer&) = delete;
    // Stops the thread, waiting for it, and forgets the registrations.
    ~uTimer() override;

    // The thread's body.
    void Run() override;
    // Throws source_utilities_error while running.
    virtual void SetInterval(double seconds);
    // Adds a registration: the callable is called after the first wake-up at
    // which more than delay seconds have accumulated since its last call, at
    // most repeatLimit times. Throws source_utilities_error while running,
    // for a null callable or a negative delay, changing nothing.
    virtual void Register(Callable* callable, double delay, uint32_t repeatLimit);
    virtual std::size_t Count() const;
    // Starts a new thread; false while one runs or when none could start.
    virtual bool Start();
    // Tells the thread to end at its next wake-up. From any other thread,
    // also waits for it and forgets the registrations; from inside a tick it
    // only tells, and the thread forgets them as it ends.
    virtual void Stop();
    // Waits without limit for the thread to end; false when none was started.
    virtual bool Wait();

private:
    struct Registration {
        Callable* callable;
        double delay;
        uint32_t repeatLimit;
        uint32_t calls;
        double accumulated;
    };

    // Whether the calling thread is the timer's own.
    bool OnTimerThread() const;

    std::vector<Registration> registrations_;
    double interval_ = 0.1;
    // Read by the timer's thread once per wake-up.
    std::atomic<bool> stopped_{true};
    // From Start until the thread has left Run: registrations are its.
    std::atomic<bool> running_{false};
    // Stop was called: the thread forgets the registrations as it ends.
    std::atomic<bool> stopRequested_{false};
    std::unique_ptr<uThread> thread_;
    std::atomic<std::thread::id> timerThread_{};
};

}  // namespace QX_KEL
