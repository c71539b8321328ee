/*
 * Runs a uRunnable's body on a POSIX thread and joins it at most once. ThreadMain calls Run, then
 * sets ended_ under endLock_ and signals; a timed Wait sleeps on that signal before joining, an
 * unlimited one joins at once. started_ and joined_ have no lock, so Start and Wait belong to one
 * controlling thread.
 */
#include "uThread.h"

#include <chrono>
#include <thread>

namespace QX_KEL {

uThread::uThread(uRunnable* runnable, int priority, std::size_t stackSize)
    : runnable_(runnable), priority_(priority), stackSize_(stackSize)
{
}

uThread::~uThread()
{
    Wait();
}

bool uThread::Wait(unsigned milliseconds)
{
    if (!started_) {
        return false;
    }
    if (joined_) {
        return true;
    }
    if (milliseconds != kWaitForever) {
        std::unique_lock<std::mutex> hold(endLock_);
        if (!endSignal_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return ended_; })) {
            return false;
        }
    }
    ::pthread_join(thread_, nullptr);
    // Joining a pthread twice is undefined, so later calls return early on this flag.
    joined_ = true;
    return true;
}

bool uThread::Start()
{
    if (runnable_ == nullptr || started_) {
        return false;
    }
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    bool ready = true;
    if (stackSize_ != 0) {
        // A size the system refuses, such as one below its minimum, means no thread is started.
        ready = ::pthread_attr_setstacksize(&attributes, stackSize_) == 0;
    }
    if (ready) {
        started_ = ::pthread_create(&thread_, &attributes, &uThread::ThreadMain, this) == 0;
    }
    ::pthread_attr_destroy(&attributes);
    return started_;
}

void uThread::Sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void uThread::Yield()
{
    std::this_thread::yield();
}

void* uThread::ThreadMain(void* self)
{
    uThread& thread = *static_cast<uThread*>(self);
    thread.runnable_->Run();
    {
        std::lock_guard<std::mutex> hold(thread.endLock_);
        thread.ended_ = true;
    }
    thread.endSignal_.notify_all();
    return nullptr;
}

}  // namespace QX_KEL
