// Threads.
#pragma once

#include <cstdint>

namespace Platform {

// The calling thread's system-wide id (as the system's tools show it).
uint32_t CurrentThreadId();

}  // namespace Platform
