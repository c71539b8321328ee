// The live session: the devices and processors of the target configuration
// that WKB_CONNECTION_FILE names, as the setup manager reads it, with each
// device's identification code read from its TAPs through the target-access
// library.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "session_base.h"
#include "setup_manager.h"

namespace EvxTrace {

class SessionWkbxml_t : public SessionBase_t {
public:
    // Null with the reason in the error text (also logged) when the session
    // cannot be built.
    static SessionWkbxml_t* Construct(SessionManagerImpl_t* manager, const std::string& connectionFile,
                                      std::string& error);

    // The CPU's device's objects; null when the CPU has no device or its
    // device serves none.
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) override;
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                 std::string& error) override;
    SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) override;
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) override;
    void RegisterGlobalComponent(const std::string& device, const std::string& component, const std::string& parent,
                                 uint32_t processorId, uint32_t instance, uint64_t address,
                                 uint32_t traceId) override;
    void NotifyDevices() override;
    // Read from the target on every call.
    bool GetDeviceId(const std::string& deviceName, uint32_t& id, std::string& error) override;

    // The id from the device's TAPs in their order: the router's TAP id, else
    // the configuration access port's id code, else DEVICE_ID.
    bool read_device_id(const std::string& deviceName, uint32_t& id, std::string& error);

protected:
    ~SessionWkbxml_t() override;

private:
    // Throws std::runtime_error with the reason when the connection file
    // cannot be opened or the configuration gives no devices or no
    // processors.
    SessionWkbxml_t(SessionManagerImpl_t* manager, const std::string& connectionFile);

    // Reads the target configuration again through the setup manager.
    bool initialize(const std::string& connectionFile, std::string& error);

    std::string connectionFile_;
    // Copies of the setup manager's records, read once by initialize.
    std::map<std::string, SetupManager_t::Device_t> deviceRecords_;
    std::map<std::string, SetupManager_t::Processor_t> processorRecords_;
};

}  // namespace EvxTrace
