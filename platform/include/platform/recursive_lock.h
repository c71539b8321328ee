// A recursive lock that knows its owner, so that a release by a thread that
// does not hold it can be refused instead of undoing another thread's hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Platform {

class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Waits while another thread holds the lock; the owner enters again.
    void Lock();

    // Releases one level. False, releasing nothing, when the calling thread
    // does not hold the lock.
    bool Unlock();

    // The owning thread's id (CurrentThreadId), 0 when free.
    uint32_t Owner() const { return owner_.load(std::memory_order_acquire); }

private:
    std::recursive_mutex mutex_;
    // Written only by the thread that holds the mutex; read by any thread to
    // tell whether the caller is the owner.
    std::atomic<uint32_t> owner_{0};
    // Touched only by the owner.
    int depth_ = 0;
};

}  // namespace Platform
