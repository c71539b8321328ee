#include "session_wkbxml.h"

#include <fstream>
#include <stdexcept>

#include "device_numbers.h"
#include "platform_log.h"
#include "session_device.h"
#include "setup_manager_proxy.h"
#include "target_adapter_loader.h"

namespace EvxTrace {

namespace {

// Whether the adapter has a register of that name; fills its id.
bool FindRegister(Qx::Kel::Lumen::TargetAdapter& adapter, const char* name, uint32_t& id)
{
    return adapter.GetRegisterId(name, &id) == 0;
}

bool ReadRegister(Qx::Kel::Lumen::TargetAdapter& adapter, uint32_t registerId, uint32_t& value)
{
    return adapter.ReadRegister(registerId, &value) == 0;
}

// DEVICE_ID holds a usable id only on the SoCs that report their code there.
uint32_t DeviceIdFromRegister(uint32_t value)
{
    for (const uint32_t code : kDeviceIdRegisterCodes) {
        if ((value & kDeviceIdCodeMask) == code) {
            return value;
        }
    }
    return kUnknownDeviceId;
}

}  // namespace

SessionWkbxml_t* SessionWkbxml_t::Construct(SessionManagerImpl_t* manager, const std::string& connectionFile,
                                            std::string& error)
{
    try {
        return new SessionWkbxml_t(manager, connectionFile);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception occured in session constructor";
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::SessionWkbxml_t::Construct", "%s", error.c_str());
    return nullptr;
}

SessionWkbxml_t::SessionWkbxml_t(SessionManagerImpl_t* manager, const std::string& connectionFile)
    : SessionBase_t(manager, kLiveSession, connectionFile), connectionFile_(connectionFile)
{
    std::string error;
    if (!initialize(connectionFile, error)) {
        throw std::runtime_error(error);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionWkbxml_t::SessionWkbxml_t", "Live Sesion created %p",
                 static_cast<void*>(this));
}

SessionWkbxml_t::~SessionWkbxml_t()
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionWkbxml_t::~SessionWkbxml_t", "Live Sesion destroyed %p",
                 static_cast<void*>(this));
}

bool SessionWkbxml_t::initialize(const std::string& connectionFile, std::string& error)
{
    // Only to know that it is there: the setup manager reads it.
    std::ifstream file(connectionFile);
    if (!file.is_open()) {
        error = "The connection file " + connectionFile + " could not be opened";
        return false;
    }
    SetupManagerProxy_t setupManager;
    setupManager.Reset();

    const int32_t deviceCount = setupManager.GetDeviceCount();
    for (int32_t index = 0; index < deviceCount; ++index) {
        const char* name = setupManager.GetDeviceName(index);
        if (name == nullptr) {
            continue;
        }
        if (const SetupManager_t::Device_t* record = setupManager.GetDevice(name)) {
            deviceRecords_[name] = *record;
            SetProbeSettings(name, record->driver, record->probe, record->port, record->jtag_mode);
        }
    }
    const int32_t processorCount = setupManager.GetProcessorCount();
    for (int32_t index = 0; index < processorCount; ++index) {
        const char* name = setupManager.GetProcessorName(index);
        if (name == nullptr) {
            continue;
        }
        if (const SetupManager_t::Processor_t* record = setupManager.GetProcessor(name)) {
            AddCpu(name, record->device);
            processorRecords_[name] = *record;
        }
    }
    if (deviceCount <= 0) {
        error = "No devices found";
    }
    if (processorCount <= 0) {
        error = "No processors found";
    }
    const bool found = deviceCount > 0 && processorCount > 0;
    // A configuration that cannot be read has neither: the reason, with the
    // file and the line, says more.
    if (!found) {
        const std::string reason = setupManager.LastReadingError();
        if (!reason.empty()) {
            error = reason;
        }
    }
    return found;
}

bool SessionWkbxml_t::GetDeviceId(const std::string& deviceName, uint32_t& id, std::string& error)
{
    return read_device_id(deviceName, id, error);
}

bool SessionWkbxml_t::read_device_id(const std::string& deviceName, uint32_t& id, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::SessionWkbxml_t::read_device_id";
    const auto record = deviceRecords_.find(deviceName);
    if (record == deviceRecords_.end()) {
        error = "Device not found";
        return false;
    }
    TargetAdapterLoader loader;
    bool found = false;
    for (auto tap = record->second.taps.begin(); tap != record->second.taps.end() && !found; ++tap) {
        Qx::Kel::Lumen::TargetAdapter* adapter = loader.NewTargetAdapter(*tap);
        if (adapter == nullptr) {
            error = "No target adapter exists for " + *tap;
            continue;
        }
        uint32_t registerId = 0;
        uint32_t value = 0;
        if (FindRegister(*adapter, "TAPSEL_TAPID", registerId)) {
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kFunction, "TAPSEL device");
            found = ReadRegister(*adapter, registerId, value);
            if (found) {
                id = value;
            } else {
                error = "Failed to read TAPSEL_TAPID";
            }
            continue;
        }
        PLATFORM_LOG(PLATFORM_LOG_COMMON, kFunction, "Not an TAPSEL device");
        if (FindRegister(*adapter, "CFGAP_IDCODE", registerId)) {
            found = ReadRegister(*adapter, registerId, value);
            if (found) {
                id = value;
            }
        } else if (FindRegister(*adapter, "DEVICE_ID", registerId)) {
            found = ReadRegister(*adapter, registerId, value);
            if (found) {
                id = DeviceIdFromRegister(value);
            } else {
                error = "Failed to read DEVICE_ID";
            }
        } else {
            error += "Unable to determine type of TAP";
        }
    }
    if (!found) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
    }
    return found;
}

TargetOperations::IOperationServer* SessionWkbxml_t::GetEvxOperationServer(const std::string& cpu,
                                                                          std::string& error)
{
    IDeviceSession_t* device = GetDeviceSessionForCpu(cpu, error);
    return device != nullptr ? device->GetEvxOperationServer(cpu, error) : nullptr;
}

TargetOperations::IOperationServer* SessionWkbxml_t::GetCaptureOperationServer(const std::string& cpu,
                                                                              std::string& error)
{
    IDeviceSession_t* device = GetDeviceSessionForCpu(cpu, error);
    return device != nullptr ? device->GetCaptureOperationServer(cpu, error) : nullptr;
}

SyncSetup::ISyncMode* SessionWkbxml_t::GetSyncMode(const std::string& cpu, std::string& error)
{
    IDeviceSession_t* device = GetDeviceSessionForCpu(cpu, error);
    return device != nullptr ? device->GetSyncMode(cpu, error) : nullptr;
}

SyncSetup::IStepPastBp* SessionWkbxml_t::GetStepPastBp(const std::string& cpu, std::string& error)
{
    IDeviceSession_t* device = GetDeviceSessionForCpu(cpu, error);
    return device != nullptr ? device->GetStepPastBp(cpu, error) : nullptr;
}

void SessionWkbxml_t::RegisterGlobalComponent(const std::string& device, const std::string& component,
                                              const std::string& parent, uint32_t processorId, uint32_t instance,
                                              uint64_t address, uint32_t traceId)
{
    RegisterWithDevice(device, component, parent, processorId, instance, address, traceId);
}

void SessionWkbxml_t::NotifyDevices()
{
    for (IDeviceSession_t* device : CreatedDevices()) {
        device->OnSessionNotify();
    }
}

}  // namespace EvxTrace
