// The test controls of the configuration-manager stand-ins
// CortexDeviceConfigManager and MtbStreamDeviceConfigManager (one source
// built under both names), bound in the instance of the library that a
// caller loaded by name. Each library records, one a line:
//   "Create <cpu name> <1 when a chip-id object was given, else 0>",
//   "Destroy", "LoadConfigurationLive", "LoadConfiguration <path> <kind>",
//   "GetProperty <key>".
// The seam CONFIGMANAGER_TEST_CREATE=null makes CreateDeviceConfigManager
// answer null, =throw makes it throw lumenToolsError "Config manager test
// failure".
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace CortexConfigManagerTesting {

using Calls_t = const char* (*)();
using Reset_t = void (*)();
using SetProperty_t = void (*)(const char* key, std::uint32_t kind, std::uint32_t number);
using Live_t = std::int32_t (*)();

template <typename Function>
Function Bind(const std::string& library, const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary(library), name));
}

// The calls recorded since the last Reset.
inline std::vector<std::string> Calls(const std::string& library)
{
    std::vector<std::string> calls;
    const auto bound = Bind<Calls_t>(library, "ConfigManagerTest_Calls");
    std::istringstream text(bound != nullptr ? bound() : "");
    for (std::string line; std::getline(text, line);) {
        calls.push_back(line);
    }
    return calls;
}

// Clears the calls and the properties.
inline void Reset(const std::string& library)
{
    if (const auto bound = Bind<Reset_t>(library, "ConfigManagerTest_Reset")) {
        bound();
    }
}

// What every manager of the library answers for the key from now on.
inline void SetProperty(const std::string& library, const char* key, std::uint32_t kind, std::uint32_t number)
{
    if (const auto bound = Bind<SetProperty_t>(library, "ConfigManagerTest_SetProperty")) {
        bound(key, kind, number);
    }
}

// Managers made and not yet destroyed; -1 when the library cannot be found.
inline std::int32_t Live(const std::string& library)
{
    const auto bound = Bind<Live_t>(library, "ConfigManagerTest_Live");
    return bound != nullptr ? bound() : -1;
}

}  // namespace CortexConfigManagerTesting
