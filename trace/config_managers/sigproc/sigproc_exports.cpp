// The exports of the SigprocDeviceConfigManager library.
#include "platform/export.h"
#include "q4x_device_cfg_mgr.h"

using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;

QX_EXPORT_C CDeviceConfigManager* CreateDeviceConfigManager(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    if (cpuRecord == nullptr) {
        return nullptr;
    }
    try {
        return new Qx::Kel::Trace::Q4xDeviceCfgMgr(cpuRecord, identifier);
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT_C void DestroyDeviceConfigManager(CDeviceConfigManager* manager)
{
    delete manager;
}
