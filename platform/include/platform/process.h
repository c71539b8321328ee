// Process ids.
#pragma once

#include <cstdint>

namespace Platform {

uint32_t CurrentProcessId();

// Whether a live process has this id (a zombie does not count). False for 0.
bool ProcessExists(uint64_t processId);

}  // namespace Platform
