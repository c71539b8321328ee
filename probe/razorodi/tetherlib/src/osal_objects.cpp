// Threads, recursive locks and counting semaphores behind opaque handles.
// Every handle is looked up in the registry of its kind, so that a wrong one
// is refused instead of followed; a lookup holds the object, so that one
// destroyed while another thread waits on it stays valid until that wait
// ends.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "osal.h"
#include "platform/recursive_lock.h"

namespace TetherLib {

namespace {

template <typename Object>
class Registry {
public:
    OSAL_HANDLE Add(std::shared_ptr<Object> object)
    {
        std::lock_guard<std::mutex> hold(lock_);
        OSAL_HANDLE handle = object.get();
        objects_[handle] = std::move(object);
        return handle;
    }

    std::shared_ptr<Object> Find(const OSAL_HANDLE* handle)
    {
        if (handle == nullptr) {
            return nullptr;
        }
        std::lock_guard<std::mutex> hold(lock_);
        const auto found = objects_.find(*handle);
        return found != objects_.end() ? found->second : nullptr;
    }

    // Forgets the object and sets the caller's handle invalid.
    void Remove(OSAL_HANDLE* handle)
    {
        if (handle == nullptr) {
            return;
        }
        std::shared_ptr<Object> removed;
        {
            std::lock_guard<std::mutex> hold(lock_);
            const auto found = objects_.find(*handle);
            if (found != objects_.end()) {
                removed = std::move(found->second);
                objects_.erase(found);
            }
        }
        *handle = OSAL_INVALID_HANDLE;
    }

private:
    std::mutex lock_;
    std::map<OSAL_HANDLE, std::shared_ptr<Object>> objects_;
};

// A started thread; the thread itself runs detached.
struct ThreadRecord {};

class Semaphore {
public:
    static constexpr uint32_t kMaximum = 255;

    explicit Semaphore(uint32_t count) : count_(count) {}

    bool Take(uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> hold(lock_);
        const auto available = [this] { return count_ > 0; };
        if (timeoutMs == OSAL_WAIT_FOREVER) {
            changed_.wait(hold, available);
        } else if (!changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), available)) {
            return false;
        }
        --count_;
        return true;
    }

    void Give()
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (count_ < kMaximum) {
            ++count_;
            changed_.notify_one();
        }
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    uint32_t count_;
};

// Never destroyed: a thread of a host may use a handle at exit.
Registry<ThreadRecord>& Threads()
{
    static Registry<ThreadRecord>& registry = *new Registry<ThreadRecord>;
    return registry;
}

Registry<Platform::RecursiveLock>& Locks()
{
    static Registry<Platform::RecursiveLock>& registry = *new Registry<Platform::RecursiveLock>;
    return registry;
}

Registry<Semaphore>& Semaphores()
{
    static Registry<Semaphore>& registry = *new Registry<Semaphore>;
    return registry;
}

}  // namespace

int32_t OSALThreadInit(OSAL_HANDLE* thread, OSAL_THREAD_ROUTINE routine)
{
    if (thread == nullptr || routine == nullptr) {
        return -1;
    }
    // Listed before it starts, so that no thread runs behind a failure.
    OSAL_HANDLE handle = Threads().Add(std::make_shared<ThreadRecord>());
    try {
        std::thread([routine] { routine(nullptr); }).detach();
    } catch (const std::system_error&) {
        Threads().Remove(&handle);
        return -1;
    }
    *thread = handle;
    return 0;
}

int32_t OSALThreadDestroy(OSAL_HANDLE* thread)
{
    Threads().Remove(thread);
    return 0;
}

int32_t OSALCritSecInit(OSAL_HANDLE* lock)
{
    if (lock == nullptr) {
        return -1;
    }
    *lock = Locks().Add(std::make_shared<Platform::RecursiveLock>());
    return 0;
}

int32_t OSALCritSecDestroy(OSAL_HANDLE* lock)
{
    Locks().Remove(lock);
    return 0;
}

int32_t OSALCritSecEnter(OSAL_HANDLE* lock)
{
    const std::shared_ptr<Platform::RecursiveLock> found = Locks().Find(lock);
    if (found == nullptr) {
        return -1;
    }
    found->Lock();
    return 0;
}

int32_t OSALCritSecLeave(OSAL_HANDLE* lock)
{
    const std::shared_ptr<Platform::RecursiveLock> found = Locks().Find(lock);
    return found != nullptr && found->Unlock() ? 1 : 0;
}

int32_t OSALSemInit(OSAL_HANDLE* semaphore, uint32_t initialCount)
{
    if (semaphore == nullptr) {
        return -1;
    }
    if (initialCount > Semaphore::kMaximum) {
        *semaphore = OSAL_INVALID_HANDLE;
        return -1;
    }
    *semaphore = Semaphores().Add(std::make_shared<Semaphore>(initialCount));
    return 0;
}

int32_t OSALSemDestroy(OSAL_HANDLE* semaphore)
{
    Semaphores().Remove(semaphore);
    return 0;
}

int32_t OSALSemTake(OSAL_HANDLE* semaphore, uint32_t timeoutMs)
{
    const std::shared_ptr<Semaphore> found = Semaphores().Find(semaphore);
    return found != nullptr && found->Take(timeoutMs) ? 0 : -1;
}

int32_t OSALSemGive(OSAL_HANDLE* semaphore)
{
    if (const std::shared_ptr<Semaphore> found = Semaphores().Find(semaphore)) {
        found->Give();
    }
    return 0;
}

}  // namespace TetherLib
