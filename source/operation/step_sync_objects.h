// The per-CPU step-past-breakpoint and sync-mode objects that the device
// hands out (DeviceBase_t::GetStepPastBp, GetSyncMode). Both carry out the
// host's requests through the device's cross-trigger manager and keep no
// state beyond the device and the CPU's local name: each call looks the
// target and the manager up afresh.
//
// Each object keeps its own result text; calls on one object must not
// overlap. No exception leaves an operation: a failure becomes the text.
#pragma once

#include <functional>
#include <string>

#include "step_past_bp_device.h"
#include "sync_mode_device.h"

namespace EvxTrace {

class DeviceBase_t;
class XTrigger_t;
class XTriggerManager_t;

class StepPastBpBase_t : public StepPastBpDevice_t {
public:
    // Throws std::runtime_error "No Target for this CPU." when the device
    // has no target for the CPU.
    StepPastBpBase_t(DeviceBase_t* device, const std::string& cpuName);

    // Switch the CPU's active routes off, and on again.
    const char* PrepareStepPastBp() override;
    const char* FinishStepPastBp() override;

private:
    const char* EnableRoutes(bool enable);

    DeviceBase_t* const device_;
    const std::string cpuName_;
    std::string text_;
};

class SyncModeBase_t : public SyncModeDevice_t {
public:
    // Throws std::runtime_error "No Target for this CPU." when the device
    // has no target for the CPU.
    SyncModeBase_t(DeviceBase_t* device, const std::string& cpuName);

    unsigned int GetChannelCount() override;
    unsigned int GetChannel(unsigned int index) override;
    const char* SetSyncHalt(bool enable, unsigned int group) override;
    bool GetSyncState() override;
    const char* ConfigureSyncRunRoutes(bool enable) override;
    const char* ConfigureSyncRun() override;
    const char* GetSyncErrorText() override;
    const char* DeconfigureSyncRun() override;

private:
    using ManagerCall = std::function<void(XTriggerManager_t& manager, XTrigger_t* source)>;
    // Finds the CPU's cross-trigger source and the manager, then makes the
    // call; what is missing is said in the text.
    const char* WithSourceAndManager(const ManagerCall& call);

    DeviceBase_t* const device_;
    const std::string cpuName_;
    std::string text_;
};

// The device makes them through CreateStepPastBp and CreateSyncMode
// (operation_side.h).

}  // namespace EvxTrace
