// The controls of the test platform library qx_evxt_testsoc, bound by name
// the way the session binds the library, so that they reach the instance it
// loaded: the call log of its fakes and the script of its per-CPU objects
// (keys in scripted_cpu_objects.h).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace TestSocTesting {

using Script_t = void (*)(const char* key, const char* value);
using CallLog_t = const char* (*)();

template <typename Function>
Function BindExport(const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary("qx_evxt_testsoc"), name));
}

// False when the library cannot be found.
inline bool Script(const std::string& key, const std::string& value)
{
    const auto bound = BindExport<Script_t>("TestSoc_Script");
    if (bound != nullptr) {
        bound(key.c_str(), value.c_str());
    }
    return bound != nullptr;
}

// Every call the fakes received so far, one an entry.
inline std::vector<std::string> Calls()
{
    const auto bound = BindExport<CallLog_t>("TestSoc_CallLog");
    std::vector<std::string> calls;
    std::istringstream text(bound != nullptr ? bound() : "");
    for (std::string line; std::getline(text, line);) {
        calls.push_back(line);
    }
    return calls;
}

}  // namespace TestSocTesting
