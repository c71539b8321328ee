// A session: the devices of one debug session (live) or of one saved trace
// data file, as the session manager hands it out. Devices are named as the
// target configuration names its boards, CPUs by their full names
// ("<device>/<processor>"). A device is created on its first request and
// lives as long as the session; one that cannot be created is answered null
// and tried again on its next request.
//
// The session has no lock of its own: callers serialise their calls on one
// session. The members are declared in slot order.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "session_device.h"

namespace Qx {
namespace Kel {
namespace Trace {
class ChannelClient;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

class QX_EXPORT ISession_t {
protected:
    // A session ends through the session manager's DisconnectSession.
    virtual ~ISession_t() = default;

public:
    // Devices known, created or not.
    virtual int GetNumDevices() = 0;
    // Fills count entries in device-name order, creating devices as it goes
    // (null for a device that cannot be created); entries past the last
    // device are null.
    virtual void GetDevices(IDevice_t** devices, int count) = 0;

    // The per-CPU objects of the CPU's device; null with the reason in the
    // error text, or without one when the device or the session kind has
    // none.
    virtual TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) = 0;
    virtual TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                         std::string& error) = 0;
    virtual SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) = 0;
    virtual SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) = 0;

    // The device of that name; null with "Unknown device name: <name>" for a
    // name the session does not know.
    virtual IDevice_t* GetDevice(const std::string& name, std::string& error) = 0;
    // The device a CPU belongs to: from the target configuration, else the
    // part before the '/' of a "<device>/<processor>" name, else "".
    virtual std::string GetDeviceName(const std::string& cpu) = 0;
    // Null with "Device not found" when the CPU has no device name.
    virtual IDevice_t* GetDeviceForCpu(const std::string& cpu, std::string& error) = 0;

    // Clients of the channel events of every device that traces, those
    // created later included. A client registered twice is held twice;
    // unregistering removes every entry of it.
    virtual void RegisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client) = 0;
    virtual void UnregisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client) = 0;

    // Ties a component of the target configuration to the device's own
    // component of that kind.
    virtual void RegisterGlobalComponent(const std::string& device, const std::string& component,
                                         const std::string& parent, uint32_t processorId, uint32_t instance,
                                         uint64_t address, uint32_t traceId) = 0;
};

}  // namespace EvxTrace
