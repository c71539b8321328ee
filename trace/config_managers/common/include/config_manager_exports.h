// What a configuration-manager library's CreateDeviceConfigManager does with
// its manager class: null for a null CPU record, and null rather than an
// exception when the manager cannot be made.
#pragma once

#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

template <class Manager>
CDeviceConfigManager* CreateManagerOrNull(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    if (cpuRecord == nullptr) {
        return nullptr;
    }
    try {
        return new Manager(cpuRecord, identifier);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
