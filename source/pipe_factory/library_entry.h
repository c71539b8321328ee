// Pointers as the older factory's log records show them.
#pragma once

#include <cstdint>

namespace EvxTrace {

inline unsigned long long Address(const void* pointer)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace EvxTrace
