#include "session_base.h"

#include <algorithm>
#include <stdexcept>

#include "channel_server.h"
#include "device_legacy.h"
#include "device_supported.h"
#include "platform_log.h"
#include "session_device.h"
#include "session_manager_impl.h"
#include "session_tdf.h"
#include "session_wkbxml.h"

namespace EvxTrace {

namespace {

// The channel server of a created device that traces; null otherwise.
Qx::Kel::Trace::CChannelServer* TraceChannelServer(IDeviceSession_t* device)
{
    return device != nullptr && device->SupportsTrace() ? device->GetChannelServer() : nullptr;
}

}  // namespace

SessionBase_t* SessionBase_t::Construct(SessionManagerImpl_t* manager, int32_t kind, const std::string& file,
                                        std::string& error)
{
    SessionBase_t* session = nullptr;
    if (file.empty()) {
        error = "Empty filename";
    } else if (kind == kLiveSession) {
        session = SessionWkbxml_t::Construct(manager, file, error);
    } else if (kind == kFileSession) {
        session = SessionTdf_t::Construct(manager, file, error);
    } else {
        error = "Connection type not supported";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, "EvxTrace::SessionBase_t::Construct", "Returning session %p",
                 static_cast<void*>(session));
    return session;
}

SessionBase_t::SessionBase_t(SessionManagerImpl_t* manager, int32_t kind, const std::string& file)
    : kind_(kind), sessionFile_(file), manager_(manager)
{
    if (manager == nullptr) {
        throw std::runtime_error("Null session manager");
    }
}

SessionBase_t::~SessionBase_t()
{
    // Each device clears its own entry as it goes.
    for (IDeviceSession_t* device : CreatedDevices()) {
        delete device;
    }
    manager_->remove_session(sessionFile_, this);
}

int SessionBase_t::GetNumDevices()
{
    return static_cast<int>(devices_.size());
}

void SessionBase_t::GetDevices(IDevice_t** devices, int count)
{
    if (devices == nullptr) {
        return;
    }
    int written = 0;
    for (auto entry = devices_.begin(); entry != devices_.end() && written < count; ++entry) {
        IDevice_t* device = entry->second;
        if (device == nullptr) {
            std::string error;
            device = CreateDevice(entry->first, error);
        }
        devices[written++] = device;
    }
    for (; written < count; ++written) {
        devices[written] = nullptr;
    }
}

IDevice_t* SessionBase_t::GetDevice(const std::string& name, std::string& error)
{
    const auto found = devices_.find(name);
    if (found == devices_.end()) {
        error = "Unknown device name: " + name;
        return nullptr;
    }
    return found->second != nullptr ? found->second : CreateDevice(name, error);
}

std::string SessionBase_t::GetDeviceName(const std::string& cpu)
{
    const auto found = cpus_.find(cpu);
    if (found != cpus_.end()) {
        return found->second;
    }
    // "<device>/<processor>"
    const std::size_t slash = cpu.find('/');
    if (slash != std::string::npos && cpu.find('/', slash + 1) == std::string::npos) {
        return cpu.substr(0, slash);
    }
    return std::string();
}

IDevice_t* SessionBase_t::GetDeviceForCpu(const std::string& cpu, std::string& error)
{
    const std::string deviceName = GetDeviceName(cpu);
    if (deviceName.empty()) {
        error = "Device not found";
        return nullptr;
    }
    return GetDevice(deviceName, error);
}

void SessionBase_t::RegisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionBase_t::RegisterForTraceEvents", "Registering %p for events",
                 static_cast<void*>(client));
    for (const auto& entry : devices_) {
        if (Qx::Kel::Trace::CChannelServer* server = TraceChannelServer(entry.second)) {
            server->RegisterForEvents(client);
        }
    }
    traceEventClients_.push_back(client);
}

void SessionBase_t::UnregisterForTraceEvents(Qx::Kel::Trace::ChannelClient* client)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionBase_t::UnregisterForTraceEvents",
                 "Unregistering %p for events", static_cast<void*>(client));
    for (const auto& entry : devices_) {
        if (Qx::Kel::Trace::CChannelServer* server = TraceChannelServer(entry.second)) {
            server->UnRegister(client);
        }
    }
    traceEventClients_.erase(std::remove(traceEventClients_.begin(), traceEventClients_.end(), client),
                             traceEventClients_.end());
}

unsigned SessionBase_t::AddRef()
{
    const int32_t count = references_.fetch_add(1) + 1;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionBase_t::AddRef", "Added reference to sesson %p (%d)",
                 static_cast<void*>(this), count);
    return static_cast<unsigned>(count);
}

unsigned SessionBase_t::Release()
{
    int32_t count = references_.load();
    do {
        if (count == 0) {
            return 0;
        }
    } while (!references_.compare_exchange_weak(count, count - 1));
    const int32_t left = count - 1;
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionBase_t::Release", "Released reference to sesson %p (%d)",
                 static_cast<void*>(this), left);
    if (left == 0) {
        delete this;
    }
    return static_cast<unsigned>(left);
}

IDeviceSession_t* SessionBase_t::CreateDevice(const std::string& deviceName, std::string& error)
{
    uint32_t id = 0;
    if (!GetDeviceId(deviceName, id, error)) {
        return nullptr;
    }
    if (IDeviceSession_t* supported = DeviceSupported_t::Construct(this, deviceName, id, error)) {
        return supported;
    }
    return DeviceLegacy_t::Construct(this, deviceName, id, error);
}

void SessionBase_t::OnDeviceAdded(const std::string& deviceName, IDeviceSession_t* device)
{
    if (device == nullptr) {
        return;
    }
    devices_[deviceName] = device;
    if (traceEventClients_.empty()) {
        return;
    }
    if (Qx::Kel::Trace::CChannelServer* server = TraceChannelServer(device)) {
        for (Qx::Kel::Trace::ChannelClient* client : traceEventClients_) {
            server->RegisterForEvents(client);
        }
    }
}

void SessionBase_t::OnDeviceDestroyed(const std::string& deviceName, IDeviceSession_t* device)
{
    const auto found = devices_.find(deviceName);
    if (found == devices_.end()) {
        return;
    }
    if (found->second != device) {
        PLATFORM_LOG(PLATFORM_LOG_WARNING, "EvxTrace::SessionBase_t::OnDeviceDestroyed",
                     "Warning the device that was destroyed does not match the object stored in the device map");
    }
    found->second = nullptr;
}

void SessionBase_t::AddCpu(const std::string& cpu, const std::string& deviceName)
{
    cpus_[cpu] = deviceName;
    devices_.emplace(deviceName, nullptr);
}

void SessionBase_t::SetProbeSettings(const std::string& deviceName, const std::string& driver,
                                     const std::string& probe, const std::string& port,
                                     const std::string& debugInterface)
{
    probeSettings_[deviceName] = ProbeSettings_t{driver, probe, port, debugInterface};
}

bool SessionBase_t::GetProbeConnection(const std::string& deviceName, std::string& driver, std::string& port) const
{
    const auto found = probeSettings_.find(deviceName);
    if (found == probeSettings_.end()) {
        return false;
    }
    driver = found->second.driver;
    port = found->second.port;
    return true;
}

bool SessionBase_t::GetDebugInterface(const std::string& deviceName, std::string& debugInterface) const
{
    const auto found = probeSettings_.find(deviceName);
    if (found == probeSettings_.end()) {
        return false;
    }
    debugInterface = found->second.debugInterface;
    return true;
}

void SessionBase_t::RegisterWithDevice(const std::string& device, const std::string& component,
                                       const std::string& parent, uint32_t processorId, uint32_t instance,
                                       uint64_t address, uint32_t traceId)
{
    std::string error;
    if (auto* deviceSession = dynamic_cast<IDeviceSession_t*>(GetDevice(device, error))) {
        deviceSession->RegisterGlobalComponent(component, parent, processorId, instance, address, traceId);
    }
}

IDeviceSession_t* SessionBase_t::GetDeviceSessionForCpu(const std::string& cpu, std::string& error)
{
    return dynamic_cast<IDeviceSession_t*>(GetDeviceForCpu(cpu, error));
}

std::vector<IDeviceSession_t*> SessionBase_t::CreatedDevices() const
{
    std::vector<IDeviceSession_t*> created;
    for (const auto& entry : devices_) {
        if (entry.second != nullptr) {
            created.push_back(entry.second);
        }
    }
    return created;
}

}  // namespace EvxTrace
