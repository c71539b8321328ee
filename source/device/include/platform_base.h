// The base of each platform library's one platform object, which makes the
// devices that the library's GetDevice export hands out.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "device_platform.h"

namespace EvxTrace {

class PlatformBase_t {
public:
    PlatformBase_t() = default;
    virtual ~PlatformBase_t() = default;

    PlatformBase_t(const PlatformBase_t&) = delete;
    PlatformBase_t& operator=(const PlatformBase_t&) = delete;

    // A new device, owned by the caller; null when it cannot be built (the
    // derived platform turns a throwing device constructor into null).
    virtual IDevicePlatform_t* CreateDevice(const std::string& deviceName, int32_t deviceId) = 0;

    // Every call makes a new device.
    IDevicePlatform_t* GetDevice(const std::string& deviceName, int32_t deviceId)
    {
        return CreateDevice(deviceName, deviceId);
    }

    // A device's destructor reports here: its entry becomes null. The one
    // platform object of a library serves devices released on any thread.
    void OnDeviceDestroyed(const std::string& deviceName)
    {
        std::lock_guard<std::mutex> guard(devicesLock_);
        devices_[deviceName] = nullptr;
    }

    std::map<std::string, IDevicePlatform_t*> Devices() const
    {
        std::lock_guard<std::mutex> guard(devicesLock_);
        return devices_;
    }

private:
    mutable std::mutex devicesLock_;
    std::map<std::string, IDevicePlatform_t*> devices_;
};

}  // namespace EvxTrace
