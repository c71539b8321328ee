// The exports of the SigprocDeviceConfigManager library.
#include "config_manager_exports.h"
#include "platform/export.h"
#include "q4x_device_cfg_mgr.h"

using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;

QX_EXPORT_C CDeviceConfigManager* CreateDeviceConfigManager(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    return Qx::Kel::Trace::CreateManagerOrNull<Qx::Kel::Trace::Q4xDeviceCfgMgr>(cpuRecord, identifier);
}

QX_EXPORT_C void DestroyDeviceConfigManager(CDeviceConfigManager* manager)
{
    delete manager;
}
