// The system-trace configuration manager: the settings the system-trace
// decoder asks for by key, and the three use-case records that the bus-
// traffic and statistics decode units read.
//
// Every member is pure or inline, so each module that includes this header
// has the class's type information and can dynamic_cast a CDeviceConfigManager
// made by the SystraceDeviceConfigManager library to this class. Slots 10 to
// 14 follow the interface's nine slots and its SetTraceProperty (slot 9); never
// reorder, insert or remove one.
#pragma once

#include <string>

#include "device_config_manager.h"
#include "usecase_records.h"

namespace Qx {
namespace Kel {
namespace Trace {

class SystraceDeviceConfigManager : public CDeviceConfigManager {
public:
    // 9: sets one setting by key; false for "CycleModeDelta" and for a key
    // the manager does not have. Nothing is saved.
    bool SetTraceProperty(const std::string& key, const TracePropertyValue& value) override = 0;
    bool SetProperty(const std::string& key, const TracePropertyValue& value) { return SetTraceProperty(key, value); }

    // 10: writes the settings and use cases to the CPU's live settings file.
    virtual void SaveLiveConfiguration() = 0;
    // 11: reads the live settings file again, unless the settings came from a
    // trace data file or an explicit configuration file.
    virtual void ReloadLiveConfiguration() = 0;

    // 12 to 14: the manager's own records; valid while it lives, never freed
    // by the caller.
    virtual UsecaseRecord* GetStatisticsUsecases() = 0;
    virtual BWUsecaseRecord* GetBusWatchUsecases() = 0;
    virtual PMIUsecaseRecord* GetPowerClockUsecases() = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
