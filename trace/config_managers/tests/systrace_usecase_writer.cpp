// A test module that uses a configuration manager another library made, as a
// bus-watch operation does: it sees the manager only as a
// CDeviceConfigManager, casts it to the system-trace interface, adds a
// bus-watch use case and saves the live settings file.
#include "platform/export.h"
#include "systrace_device_config_manager.h"

using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::SystraceDeviceConfigManager;

// False when the manager is no system-trace manager.
QX_EXPORT_C bool SystraceUsecaseWriter_AddBusWatch(CDeviceConfigManager* manager, const char* name)
{
    auto* systrace = dynamic_cast<SystraceDeviceConfigManager*>(manager);
    if (systrace == nullptr) {
        return false;
    }
    BWUsecaseRecord* record = systrace->GetBusWatchUsecases();
    BWUsecaseInfo* info = record->GetTemplate();
    info->SetId(5);
    info->SetName(name);
    record->Add(info);
    systrace->SaveLiveConfiguration();
    return true;
}
