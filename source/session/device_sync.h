// The sync-mode and step-past-breakpoint objects a supported device hands
// the host: reference-counted objects that ask the device for the CPU's
// platform object on every call and forward to it. Without one they answer
// 0, false or null.
//
// Their texts share one buffer per thread: a text answer is valid until the
// next text answer of any of these objects on the same thread, so a host
// copies a text before its thread's next call. An empty answer (the
// platform's success) is null.
#pragma once

#include <string>

#include "ReferenceCount.h"
#include "SyncSetup.h"
#include "device_supported.h"

namespace EvxTrace {

class DeviceSupported_t::sync_mode_t : public SyncSetup::ISyncMode2,
                                       public virtual TargetOperations::ReferenceCount {
public:
    // Holds a reference of the device's session while it lives.
    sync_mode_t(DeviceSupported_t* device, const std::string& cpu);

    unsigned GetNumSyncGroups() override;
    unsigned GetSyncGroup(unsigned index) override;
    const char* SetSyncHalt(bool enable, unsigned group) override;
    bool QuerySyncFlag() override;
    const char* SetSyncRun() override;
    const char* QuerySyncText() override;
    const char* ClearSyncRun() override;
    const char* SetGlobalBreakpoint(unsigned flag) override;

protected:
    ~sync_mode_t() override;

private:
    SyncModeDevice_t* Platform();

    DeviceSupported_t* device_;
    std::string cpu_;
};

class DeviceSupported_t::step_past_bp_t : public SyncSetup::IStepPastBp,
                                          public virtual TargetOperations::ReferenceCount {
public:
    step_past_bp_t(DeviceSupported_t* device, const std::string& cpu);

    const char* BeginStepPastBp() override;
    const char* EndStepPastBp() override;

protected:
    ~step_past_bp_t() override;

private:
    StepPastBpDevice_t* Platform();

    DeviceSupported_t* device_;
    std::string cpu_;
};

}  // namespace EvxTrace
