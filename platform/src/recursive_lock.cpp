#include "platform/recursive_lock.h"

#include "platform/thread.h"

namespace Platform {

void RecursiveLock::Lock()
{
    mutex_.lock();
    owner_.store(CurrentThreadId(), std::memory_order_release);
    ++depth_;
}

bool RecursiveLock::Unlock()
{
    // Only the owner can see its own id here; any other thread sees another
    // id or 0, whatever the owner is doing.
    if (owner_.load(std::memory_order_acquire) != CurrentThreadId() || depth_ <= 0) {
        return false;
    }
    if (--depth_ == 0) {
        owner_.store(0, std::memory_order_release);
    }
    mutex_.unlock();
    return true;
}

}  // namespace Platform
