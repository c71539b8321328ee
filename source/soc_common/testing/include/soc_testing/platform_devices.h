// Devices of a platform library in its tests: built in the test program, or
// handed out by the library's GetDevice bound by name as the session binds
// it. The library stays loaded, as in the session: its platform object lives
// until the process ends.
#pragma once

#include <memory>
#include <string>

#include "device_platform.h"
#include "platform/dynamic_library.h"

namespace EvxTrace {
namespace SocTesting {

struct ReleaseDevice {
    void operator()(IDevicePlatform_t* device) const { device->Release(); }
};

template <typename Device>
using DevicePtr = std::unique_ptr<Device, ReleaseDevice>;

using GetDevice_t = IDevicePlatform_t* (*)(const std::string& deviceName, int deviceId);

// The library's export; null with the reason.
inline GetDevice_t BindGetDevice(const char* library, std::string& error)
{
    Platform::LibraryHandle handle = Platform::OpenLibrary(library);
    if (handle == nullptr) {
        error = Platform::LastLibraryErrorText();
        return nullptr;
    }
    error = "GetDevice is not exported";
    return reinterpret_cast<GetDevice_t>(Platform::FindSymbol(handle, "GetDevice"));
}

}  // namespace SocTesting
}  // namespace EvxTrace
