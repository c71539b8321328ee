// What the live session and the trace-file session share: the device table
// (devices created on first request), the CPU table, the probe settings of
// each device, the clients of trace events and the reference count through
// which the manager shares the session. Sessions are made, shared and ended
// under the manager's mutex; they have no lock of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ReferenceCount.h"
#include "session.h"

namespace EvxTrace {

class IDeviceSession_t;
class SessionManagerImpl_t;

class SessionBase_t : public ISession_t,
                      public virtual ReferenceCounting::IReferenceCount,
                      public virtual TargetOperations::ReferenceCount {
public:
    enum Kind : int32_t {
        kLiveSession = 0,
        kFileSession = 1,
    };

    // A new session of the kind over the file (the connection file or the
    // trace data file), with one reference; null with the reason in the
    // error text when it cannot be built.
    static SessionBase_t* Construct(SessionManagerImpl_t* manager, int32_t kind, const std::string& file,
                                    std::string& error);

    int GetNumDevices() override;
    void GetDevices(IDevice_t** devices, int count) override;
    IDevice_t* GetDevice(const std::string& name, std::string& error) override;
    std::string GetDeviceName(const std::string& cpu) override;
    IDevice_t* GetDeviceForCpu(const std::string& cpu, std::string& error) override;
    void RegisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client) override;
    void UnregisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client) override;

    // What each kind does its own way.
    virtual void NotifyDevices() = 0;
    // The identification code of the device; false with the reason when it
    // cannot be had.
    virtual bool GetDeviceId(const std::string& deviceName, uint32_t& id, std::string& error) = 0;

    // The session's own count (the kit's answers QueryInterface only).
    unsigned AddRef() override;
    // At 0 the session deletes itself; a count already at 0 stays there.
    unsigned Release() override;

    // For the session kinds and the devices.
    // A new device of that name, which stores itself through OnDeviceAdded;
    // null with the reason when its id cannot be read.
    IDeviceSession_t* CreateDevice(const std::string& deviceName, std::string& error);
    void OnDeviceAdded(const std::string& deviceName, IDeviceSession_t* device);
    // The entry stays, empty, so the device is created again on its next use.
    void OnDeviceDestroyed(const std::string& deviceName, IDeviceSession_t* device);
    // Ties the CPU to the device, which joins the table when it is new.
    void AddCpu(const std::string& cpu, const std::string& deviceName);
    void SetProbeSettings(const std::string& deviceName, const std::string& driver, const std::string& probe,
                          const std::string& port, const std::string& debugInterface);
    // False when the device has no probe settings.
    bool GetProbeConnection(const std::string& deviceName, std::string& driver, std::string& port) const;
    bool GetDebugInterface(const std::string& deviceName, std::string& debugInterface) const;
    bool IsLive() const { return kind_ == kLiveSession; }
    // The clients of trace events, in registration order.
    const std::vector<Qx::Kel::Trace::ChannelClient*>& TraceEventClients() const { return traceEventClients_; }
    std::string GetSessionFile() const { return sessionFile_; }

protected:
    // Throws std::runtime_error("Null session manager") without a manager.
    SessionBase_t(SessionManagerImpl_t* manager, int32_t kind, const std::string& file);
    // Destroys the devices in name order, then leaves the manager.
    ~SessionBase_t() override;

    // The device of the CPU as the session's own devices see it; null when
    // there is none.
    IDeviceSession_t* GetDeviceSessionForCpu(const std::string& cpu, std::string& error);
    // Registers the component with the named device, made when needed.
    void RegisterWithDevice(const std::string& device, const std::string& component, const std::string& parent,
                            uint32_t processorId, uint32_t instance, uint64_t address, uint32_t traceId);
    // The devices created so far, in name order.
    std::vector<IDeviceSession_t*> CreatedDevices() const;

private:
    struct ProbeSettings_t {
        std::string driver;
        std::string probe;
        std::string port;
        std::string debugInterface;
    };

    // Null entries: known devices not created yet.
    std::map<std::string, IDeviceSession_t*> devices_;
    std::map<std::string, std::string> cpus_;
    int32_t kind_;
    std::string sessionFile_;
    SessionManagerImpl_t* manager_;
    // Taken and given back from the connections' threads and the host's.
    std::atomic<int32_t> references_{1};
    std::vector<Qx::Kel::Trace::ChannelClient*> traceEventClients_;
    std::map<std::string, ProbeSettings_t> probeSettings_;
};

}  // namespace EvxTrace
