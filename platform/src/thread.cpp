#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

}  // namespace Platform
