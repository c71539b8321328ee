// What the device makes of the framework's operation side: the objects it
// hands out per CPU and its cross-trigger manager. Declared here so that the
// device compiles without any header of the operation side, which depends on
// the device and not the other way round; each function is defined beside
// its class in source/operation. Internal to the framework.
#pragma once

#include <string>

namespace EvxTrace {

class DeviceBase_t;
class OperationServerDevice_t;
class StepPastBpDevice_t;
class SyncModeDevice_t;
class XTriggerManager_t;

// A new object for the CPU's local name, owned by the caller; null when it
// cannot be made (the reason is in the platform log).
OperationServerDevice_t* CreateEvxOperationServer(DeviceBase_t* device, const std::string& cpuName);
OperationServerDevice_t* CreateCaptureOperationServer(DeviceBase_t* device, const std::string& cpuName);
// Also null for a null device or a CPU without a target.
StepPastBpDevice_t* CreateStepPastBp(DeviceBase_t* device, const std::string& cpuName);
SyncModeDevice_t* CreateSyncMode(DeviceBase_t* device, const std::string& cpuName);

// A new cross-trigger manager over the device's route table and targets,
// owned by the caller (XTriggerManagerDeleter); null with the reason when it
// cannot be made.
XTriggerManager_t* CreateXTriggerManager(DeviceBase_t* device, std::string& error);
// XTriggerManager_t::UpdateChannels.
void UpdateXTriggerChannels(XTriggerManager_t& manager);

}  // namespace EvxTrace
