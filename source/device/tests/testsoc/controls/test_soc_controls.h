// The controls of the test platform library qx_evxt_testsoc, bound by name
// the way the session binds the library, so that they reach the instance it
// loaded: the call log of its fakes, the script of its per-CPU objects (keys
// in scripted_cpu_objects.h) and routes (FakeRouteScript::Set), and the
// status its routes publish.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "trace_status.h"

namespace TestSocTesting {

using Script_t = void (*)(const char* key, const char* value);
using CallLog_t = const char* (*)();

template <typename Function>
Function BindExport(const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary("qx_evxt_testsoc"), name));
}

// A route's whole status record, published by the device of that name
// from a thread of the library's own (the CPU by its local name). False
// when the library or the device cannot be found.
inline bool PublishStatus(const std::string& device, const std::string& cpuLocalName,
                          const std::string& receiver, const EvxTrace::TraceStatus_t& status)
{
    using Publish_t = bool (*)(const char*, const char*, const char*, const EvxTrace::TraceStatus_t*);
    const auto bound = BindExport<Publish_t>("TestSoc_PublishStatus");
    return bound != nullptr && bound(device.c_str(), cpuLocalName.c_str(), receiver.c_str(), &status);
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
