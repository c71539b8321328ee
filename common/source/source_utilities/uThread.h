// A thread that runs one body once. The body is a uRunnable that the caller
// owns and keeps alive until the thread object is gone.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace QX_KEL {

class uRunnable {
public:
    virtual ~uRunnable() = default;
    // The thread body; runs on the thread that uThread::Start made.
    virtual void Run() = 0;
};

class uThread {
public:
    // Keeps the body, the priority (0 normal) and the stack size (0 the
    // system's default); starts nothing. Threads run at the normal
    // priority: raising it needs privileges a debug session does not have.
    explicit uThread(uRunnable* runnable, int priority = 0, std::size_t stackSize = 0);
    uThread(const uThread&) = delete;
    uThread& operator=(const uThread&) = delete;
    // Waits for a started thread to end, so that the body is never used
    // after its owner deletes it.
    ~uThread();

    // Starts the thread, which calls the body's Run once. False without a
    // body, when a thread was started already, or when none could start.
    bool Start();
    // Whether Start started a thread (which may have ended since).
    bool IsStarted() const { return started_; }

    // The wait of Wait that has no limit.
    static constexpr unsigned kWaitForever = 0xFFFFFFFF;

    // Waits up to that many milliseconds for the started thread to end: true
    // once it has ended, false on time-out or when no thread was started. Not
    // from the thread itself.
    bool Wait(unsigned milliseconds = kWaitForever);

    // The calling thread sleeps that many milliseconds.
    static void Sleep(unsigned milliseconds);
    // The calling thread gives up the rest of its time slice.
    static void Yield();

private:
    static void* ThreadMain(void* self);

    uRunnable* const runnable_;
    const int priority_;
    const std::size_t stackSize_;
    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
    // Set by the thread as its body returns, so that a timed wait need not
    // join a thread that still runs.
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool ended_ = false;
};

}  // namespace QX_KEL
