// The exports of the SystraceDeviceConfigManager library.
#include "config_manager_exports.h"
#include "platform/export.h"
#include "systrace_device_config_manager_impl.h"

using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;

QX_EXPORT_C CDeviceConfigManager* CreateDeviceConfigManager(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    return Qx::Kel::Trace::CreateManagerOrNull<Qx::Kel::Trace::SystraceDeviceConfigManagerImpl>(cpuRecord, identifier);
}

QX_EXPORT_C void DestroyDeviceConfigManager(CDeviceConfigManager* manager)
{
    delete manager;
}
