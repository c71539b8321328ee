#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace Platform {

namespace {

// The id is asked of the system once per thread: every lock and unlock of a
// recursive lock needs it, and the system call costs more than the rest of
// the lock. A forked child's thread gets a new id, so a fork makes every
// cached id stale.
std::atomic<unsigned> forkGeneration{0};

void ForgetIdsAfterFork()
{
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] const int forkHandlerRegistered = ::pthread_atfork(nullptr, nullptr, ForgetIdsAfterFork);

struct CachedThreadId {
    uint32_t id = 0;
    unsigned generation = 0;
};

thread_local CachedThreadId cached;

}  // namespace

uint32_t CurrentThreadId()
{
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (cached.id == 0 || cached.generation != generation) {
        cached.id = static_cast<uint32_t>(::syscall(SYS_gettid));
        cached.generation = generation;
    }
    return cached.id;
}

}  // namespace Platform
