// A recursive lock that only its owning thread can release.
#pragma once

#include <cstdint>

#include "platform/recursive_lock.h"

namespace QX_KEL {

class uMutex {
public:
    uMutex();
    // The lock must be free.
    virtual ~uMutex();

    uMutex(const uMutex&) = delete;
    uMutex& operator=(const uMutex&) = delete;

    // Waits while another thread holds the lock; the owner enters again.
    // Always true.
    bool Lock();

    // Releases one level. False, releasing nothing, when the calling thread
    // does not hold the lock.
    bool Unlock();

    // The owning thread's id, 0 when free.
    uint32_t GetOwner() const;

private:
    Platform::RecursiveLock lock_;
};

// Holds a uMutex for the life of the object.
class uMutexLock {
public:
    explicit uMutexLock(uMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~uMutexLock() { mutex_.Unlock(); }

    uMutexLock(const uMutexLock&) = delete;
    uMutexLock& operator=(const uMutexLock&) = delete;

private:
    uMutex& mutex_;
};

}  // namespace QX_KEL
