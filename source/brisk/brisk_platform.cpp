// The platform library's entry: GetDevice, and the platform object behind it.
// Compiled into the library itself, so that the export stays visible.
#include "brisk_platform.h"

#include "brisk_device.h"
#include "platform/export.h"
#include "platform_log.h"
#include "process_singleton.h"
#include "soc_platform_entry.h"

namespace EvxTrace {
namespace Brisk {

Platform_t* Platform_t::Instance()
{
    using Singleton = QX_KEL::ProcessSingleton<Platform_t>;
    return Singleton::Get("GetDevice", "platform", Singleton::AfterFailure::kTryAgain, [] { return new Platform_t(); });
}

IDevicePlatform_t* Platform_t::CreateDevice(const std::string& deviceName, int32_t deviceId)
{
    return BriskDevice_t::Construct(deviceName, this, deviceId);
}

}  // namespace Brisk
}  // namespace EvxTrace

// A new device for the session, or null when none can be built: nothing
// escapes to the caller.
QX_EXPORT_C EvxTrace::IDevicePlatform_t* GetDevice(const std::string& deviceName, int deviceId)
{
    PLATFORM_LOG_ENTRY("GetDevice");
    return EvxTrace::SocCommon::GetPlatformDevice<EvxTrace::Brisk::Platform_t>(deviceName, deviceId);
}
