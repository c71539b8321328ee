// The base of every target: the object that stands for one component of a
// device (a core, a debug cell, a trace buffer) that the debug software acts
// on. The device creates a target on first use (DeviceBase_t::GetTarget)
// through its derived class, owns it and deletes it with itself.
//
// The base answers every capability question with its default; a target
// class overrides what it can do and hands out the faces it carries (its job
// manager, its trace faces). The members are declared in slot order.
#pragma once

#include <cstdint>
#include <string>

#include "device_platform.h"

namespace Qx {
namespace Kel {
namespace Lumen {
class TargetAdapter;
}
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

class DeviceBase_t;
class JobBase_t;
class TraceConfig_t;
class TraceModule_t;
class TraceSource_t;

class TargetBase_t {
public:
    // Throws std::runtime_error "null device pointer" without a device.
    TargetBase_t(DeviceBase_t* device, const std::string& name);
    // Tells the device, which forgets the target.
    virtual ~TargetBase_t();

    TargetBase_t(const TargetBase_t&) = delete;
    TargetBase_t& operator=(const TargetBase_t&) = delete;

    virtual bool IsModifiableWhileRunning();
    virtual bool IsModifiableRegardlessOfExecution();
    // The id of the target's event-triggering property database; -1 when it
    // has none.
    virtual int32_t LoadEvxDatabase();
    virtual JobBase_t* GetEvxJobManager();
    virtual bool SupportsDebug();
    virtual bool SupportsTrace();
    virtual bool ConnectTrace(std::string& error);
    virtual void DisconnectTrace();
    virtual TraceSource_t* GetTraceSource();
    virtual TraceModule_t* GetTraceModule();
    virtual TraceConfig_t* GetTraceConfig();
    virtual void _GetCpuInfo(CpuInfo_t& info);

    DeviceBase_t* GetDevice() const { return device_; }
    // The component's local name.
    const std::string& Name() const { return name_; }

    // A new adapter of the target-access library for this component, or null.
    Qx::Kel::Lumen::TargetAdapter* GetTargetAdapter();
    // The adapter's state; false without an adapter.
    bool GetAdapterState();
    void GetCpuInfo(CpuInfo_t& info) { _GetCpuInfo(info); }

private:
    DeviceBase_t* const device_;
    const std::string name_;
};

}  // namespace EvxTrace
