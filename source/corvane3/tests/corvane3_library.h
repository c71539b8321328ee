// The platform library as the session binds it: loaded by name, its
// GetDevice found by name. The library stays loaded, as in the session: its
// platform object lives until the process ends.
#pragma once

#include <string>

#include "device_platform.h"
#include "platform/dynamic_library.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

using GetDevice_t = IDevicePlatform_t* (*)(const std::string& deviceName, int deviceId);

// The export; null with the reason.
inline GetDevice_t BindGetDevice(std::string& error)
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_corvane3");
    if (library == nullptr) {
        error = Platform::LastLibraryErrorText();
        return nullptr;
    }
    error = "GetDevice is not exported";
    return reinterpret_cast<GetDevice_t>(Platform::FindSymbol(library, "GetDevice"));
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
