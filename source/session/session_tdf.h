// The session over a saved trace data file: the devices, their ids and the
// probe recorded in its device identifier, the traced CPU of its header. Its
// devices read the file's other sections themselves; the platform's per-CPU
// objects, which need a target, are not served.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "device_id_section.h"
#include "session_base.h"
#include "trace_header.h"

namespace EvxTrace {

class SessionTdf_t : public SessionBase_t {
public:
    // What the file records of a device.
    class device_data_t {
    public:
        virtual ~device_data_t() = default;

        uint32_t deviceId = 0;
        std::string probeDriver;
        std::string probeKind;
        std::string probePort;
        std::string debugInterface;
    };

    // Null with the reason in the error text (also logged) when the file
    // cannot be read as a trace data file with recorded devices.
    static SessionTdf_t* Construct(SessionManagerImpl_t* manager, const std::string& file, std::string& error);

    // Null, the error text as it was: a recorded trace has no target.
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) override;
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                 std::string& error) override;
    SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) override;
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) override;
    // Ties the component to the device first.
    void RegisterGlobalComponent(const std::string& device, const std::string& component, const std::string& parent,
                                 uint32_t processorId, uint32_t instance, uint64_t address,
                                 uint32_t traceId) override;
    void NotifyDevices() override;
    // The recorded id; false with "Device <name> not found" for a device the
    // file does not record.
    bool GetDeviceId(const std::string& deviceName, uint32_t& id, std::string& error) override;

protected:
    ~SessionTdf_t() override = default;

private:
    // Throws std::runtime_error with the reason, which initialize writes
    // into the error text.
    SessionTdf_t(SessionManagerImpl_t* manager, const std::string& file, std::string& error);

    bool initialize(std::string& error);

    std::string fileName_;
    ConfigFile::DeviceIdRecord_t deviceIds_;
    ConfigFile::TraceHeader_t traceHeader_;
    std::map<std::string, device_data_t> deviceData_;
};

}  // namespace EvxTrace
