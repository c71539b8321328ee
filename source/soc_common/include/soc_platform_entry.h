// The body of a platform library's GetDevice export, which each library
// compiles into itself (from inside an archive the export would be hidden).
#pragma once

#include <cstdint>
#include <string>

#include "device_platform.h"
#include "export_guard.h"

namespace EvxTrace {
namespace SocCommon {

// A new device of the library's one platform object (Platform::Instance,
// made on the first call), owned by the caller; null when the platform or
// the device cannot be made. Nothing escapes: the export's caller cannot
// catch an exception.
template <typename Platform>
IDevicePlatform_t* GetPlatformDevice(const std::string& deviceName, int32_t deviceId)
{
    return QX_KEL::GuardedExport("GetDevice", nullptr, [&]() -> IDevicePlatform_t* {
        Platform* platform = Platform::Instance();
        return platform != nullptr ? platform->GetDevice(deviceName, deviceId) : nullptr;
    });
}

}  // namespace SocCommon
}  // namespace EvxTrace
