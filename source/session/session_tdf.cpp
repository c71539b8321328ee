#include "session_tdf.h"

#include <stdexcept>

#include "platform_log.h"

namespace EvxTrace {

SessionTdf_t* SessionTdf_t::Construct(SessionManagerImpl_t* manager, const std::string& file, std::string& error)
{
    try {
        return new SessionTdf_t(manager, file, error);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception occured in session constructor";
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::SessionTdf_t::Construct", "%s", error.c_str());
    return nullptr;
}

SessionTdf_t::SessionTdf_t(SessionManagerImpl_t* manager, const std::string& file, std::string& error)
    : SessionBase_t(manager, kFileSession, file), fileName_(file)
{
    // A file without devices fails with the caller's error text as it was.
    if (!initialize(error)) {
        throw std::runtime_error(error);
    }
}

bool SessionTdf_t::initialize(std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::SessionTdf_t::initialize";
    PLATFORM_LOG_ENTRY(kFunction);
    if (!ConfigFile::QxTrace_t(fileName_, ConfigFile::kFormattedCompressed).Load(traceHeader_, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return false;
    }
    if (!ConfigFile::ChipIdLookup_t(fileName_, ConfigFile::kFormattedCompressed).Load(deviceIds_, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return false;
    }
    if (deviceIds_.devices.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "No devices in TDF file");
        return false;
    }
    for (const ConfigFile::DeviceEntry_t& device : deviceIds_.devices) {
        device_data_t& data = deviceData_[device.deviceName];
        data.deviceId = device.deviceId;
        data.probeDriver = deviceIds_.emulator;
        data.probePort = deviceIds_.port;
        SetProbeSettings(device.deviceName, data.probeDriver, data.probeKind, data.probePort, data.debugInterface);
    }
    AddCpu(traceHeader_.cpuName, deviceIds_.devices.front().deviceName);
    for (const ConfigFile::ProcessorEntry_t& processor : deviceIds_.processors) {
        AddCpu(processor.processorName, processor.deviceName);
    }
    return true;
}

TargetOperations::IOperationServer* SessionTdf_t::GetEvxOperationServer(const std::string&, std::string&)
{
    return nullptr;
}

TargetOperations::IOperationServer* SessionTdf_t::GetCaptureOperationServer(const std::string&, std::string&)
{
    return nullptr;
}

SyncSetup::ISyncMode* SessionTdf_t::GetSyncMode(const std::string&, std::string&)
{
    return nullptr;
}

SyncSetup::IStepPastBp* SessionTdf_t::GetStepPastBp(const std::string&, std::string&)
{
    return nullptr;
}

void SessionTdf_t::RegisterGlobalComponent(const std::string& device, const std::string& component,
                                           const std::string& parent, uint32_t processorId, uint32_t instance,
                                           uint64_t address, uint32_t traceId)
{
    AddCpu(component, device);
    RegisterWithDevice(device, component, parent, processorId, instance, address, traceId);
}

void SessionTdf_t::NotifyDevices() {}

bool SessionTdf_t::GetDeviceId(const std::string& deviceName, uint32_t& id, std::string& error)
{
    const auto found = deviceData_.find(deviceName);
    if (found == deviceData_.end()) {
        error = "Device " + deviceName + " not found";
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::SessionTdf_t::GetDeviceId", "%s", error.c_str());
        return false;
    }
    id = found->second.deviceId;
    return true;
}

}  // namespace EvxTrace
