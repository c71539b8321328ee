// The device a session keeps for a SoC that no platform library serves: it
// answers its name and id, and every other operation answers that nothing is
// available (empty texts, 0, null or false) without touching its
// out-arguments or the error text. It never reaches the target or a library.
#pragma once

#include <cstdint>
#include <string>

#include "session_device.h"

namespace EvxTrace {

class SessionBase_t;

class DeviceLegacy_t : public IDeviceSession_t {
public:
    // The new device, already stored in the session's device table; null
    // with the reason when it cannot be built.
    static DeviceLegacy_t* Construct(SessionBase_t* session, const std::string& name, uint32_t id,
                                     std::string& error);

    // Clears the device's entry in the session's table.
    ~DeviceLegacy_t() override;

    std::string GetName() override;
    uint32_t GetDeviceId() override;
    std::string GetComponentTypeName(ComponentType_t type) override;
    int GetNumChildComponents(const std::string& parentName) override;
    int GetNumComponentsOfType(const std::string& parentName, ComponentType_t type) override;
    int GetChildComponents(const std::string& parentName, std::string* names, int capacity) override;
    int GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                            int capacity) override;
    ComponentType_t GetComponentType(const std::string& name) override;
    std::string GetComponentGlobalName(const std::string& name) override;
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) override;
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                 std::string& error) override;
    SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) override;
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) override;
    void GetTraceRoutesForCpu(const std::string& cpu, RouteList& routes) override;
    void GetTraceRoutes(RouteList& routes) override;
    void RegisterGlobalComponent(const std::string& component, const std::string& parent, uint32_t processorId,
                                 uint32_t instance, uint64_t address, uint32_t traceId) override;
    void GetGlobalName(const std::string& local, std::string& global) override;
    void GetLocalName(const std::string& name, std::string& local) override;
    TraceRoute_t* GetTraceRoute(const std::string& cpu, const std::string& receiver, std::string& error) override;
    std::string GetProgramFile(const std::string& cpu) override;
    void SetProgramFile(const std::string& cpu, const std::string& file) override;

    Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup() override;
    Qx::Kel::Trace::CChannelServer* GetChannelServer() override;
    bool GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error) override;
    // False, also in a live session.
    bool IsLive() override;
    bool GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                           const std::string& attributeName, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool GetProbeConnection(std::string& driver, std::string& port) override;
    std::string GetSessionFile() override;
    Qx::Kel::Trace::CProgramDataSourceCoffIF* GetProgramDataSource(const std::string& cpu,
                                                                   std::string& error) override;
    void OnSessionNotify() override;
    void Disconnect() override;
    TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver, const std::string& receiver,
                                       const CpuInfo_t& cpuInfo, const std::string& programFile, void* reserved,
                                       std::string& error) override;
    // True for every feature.
    bool QueryFeature(const std::string& feature, int value) override;
    // False: the session asks a legacy device for no channel server.
    bool SupportsTrace() override;
    bool GetDebugInterface(std::string& debugInterface) override;

private:
    DeviceLegacy_t(SessionBase_t* session, const std::string& name, uint32_t id);

    SessionBase_t* session_;
    std::string name_;
    uint32_t id_;
};

}  // namespace EvxTrace
