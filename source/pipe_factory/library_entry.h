// Small helpers the older factory's units share: an entry point of a loaded
// library bound as its function type, and pointers as the records show them.
#pragma once

#include <cstdint>

#include "uDll.h"

namespace EvxTrace {

// Null when the library does not export the name.
template <typename Function>
Function EntryPoint(QX_KEL::uDll& library, const char* name)
{
    return reinterpret_cast<Function>(library.GetSymbol(name));
}

inline unsigned long long Address(const void* pointer)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace EvxTrace
