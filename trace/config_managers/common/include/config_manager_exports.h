// What a configuration-manager library's CreateDeviceConfigManager does with
// its manager class: null for a null CPU record, and null rather than an
// exception (its reason on the platform log) when the manager cannot be made.
#pragma once

#include "device_config_manager.h"
#include "export_guard.h"

namespace Qx {
namespace Kel {
namespace Trace {

template <class Manager>
CDeviceConfigManager* CreateManagerOrNull(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    if (cpuRecord == nullptr) {
        return nullptr;
    }
    return QX_KEL::GuardedExport("CreateDeviceConfigManager", nullptr, [&]() -> CDeviceConfigManager* {
        return new Manager(cpuRecord, identifier);
    });
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
