// The device a session keeps for a SoC that a platform library serves: the
// platform database names the platform of the device's id, the library
// qx_evxt_<platform> is loaded by name and its GetDevice gives the platform
// device, which this object forwards to. It hands the host session-side
// operation servers, sync-mode and step-past-breakpoint objects over the
// platform's per-CPU objects (cached here, one per CPU and kind), keeps the
// CPUs' program files and program data sources, receives the target events
// of the target-access library, shows the platform's trace routes through
// wrappers of its own and serves one channel server until it disconnects.
//
// It also serves the device identifier its decoders ask (device_chip_id_lookup.h),
// made on first request and kept for the device's life.
//
// A device of a trace-file session (device_recorded.cpp) registers the
// recorded CPUs from the file and reads its decoder and configuration
// sections, which answer for the traced CPU before the platform does; the
// platform's per-CPU objects are not served there.
//
// Callers serialise their calls on one device, but for the target events,
// which arrive on the target-access library's thread: the program files,
// program data sources and the channel server they reach are guarded by the
// device's mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config_sections.h"
#include "program_data_source_coff.h"
#include "receiver_plugin.h"
#include "session_device.h"
#include "target_adapter_loader.h"
#include "trace_header.h"
#include "uDll.h"

namespace EvxTrace {

class IDevicePlatform_t;
class OperationServerDevice_t;
class SessionBase_t;
class StepPastBpDevice_t;
class SyncModeDevice_t;
class TraceModule_t;

class DeviceSupported_t : public DecoderDevice_t, public Qx::Kel::Trace::CTargetStateNotification {
public:
    // The host-facing objects over the platform's per-CPU objects
    // (device_operations.h, device_sync.h).
    class operation_server_t;
    class operation_t;
    class sync_mode_t;
    class step_past_bp_t;
    // The device's channel server (device_channel_server.h), the wrappers of
    // the platform's routes (device_trace_route.h) and the channel drivers
    // (device_channel_driver.h).
    class channel_server_t;
    class trace_route_t;
    class channel_driver_t;
    // The device identifier (device_chip_id_lookup.h).
    class chip_id_lookup_t;

    // What RegisterGlobalComponent received of a component.
    struct ComponentEntry_t {
        std::string parent;
        uint32_t processorId = 0;
        uint32_t instance = 0;
        uint64_t address = 0;
        uint32_t traceId = 0;
    };

    // The kinds of operation server.
    static constexpr int32_t kEvxServer = 0;
    static constexpr int32_t kCaptureServer = 3;

    // The new device, already stored in the session's device table; null
    // with "Failed to create platform device support: <reason>" (also
    // logged) when the id has no supported platform or the platform device
    // cannot be had.
    static DeviceSupported_t* Construct(SessionBase_t* session, const std::string& name, uint32_t id,
                                        std::string& error);

    // Stops the target events, leaves the session's table, ends the channel
    // server, the cached per-CPU objects and the platform device, then the
    // program data sources.
    ~DeviceSupported_t() override;

    DeviceSupported_t(const DeviceSupported_t&) = delete;
    DeviceSupported_t& operator=(const DeviceSupported_t&) = delete;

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
    // A new server for each request; null with "EVX not supported for <CPU>:
    // <reason>" (or "Trace not supported for CPU <CPU>: <reason>").
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) override;
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                 std::string& error) override;
    // A new object for each request while the platform has one for the CPU;
    // null otherwise.
    SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) override;
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) override;
    // Append the wrappers of the routes (of the CPU, by its session name).
    void GetTraceRoutesForCpu(const std::string& cpu, RouteList& routes) override;
    void GetTraceRoutes(RouteList& routes) override;
    void RegisterGlobalComponent(const std::string& component, const std::string& parent, uint32_t processorId,
                                 uint32_t instance, uint64_t address, uint32_t traceId) override;
    // The last registered name (in name order) whose local name this is,
    // else the platform's answer.
    void GetGlobalName(const std::string& local, std::string& global) override;
    // The registered local name, else the platform's (kept when not empty),
    // else the name itself.
    void GetLocalName(const std::string& name, std::string& local) override;
    // Null with "Route does not exist" when the platform has no such route.
    TraceRoute_t* GetTraceRoute(const std::string& cpu, const std::string& receiver, std::string& error) override;
    std::string GetProgramFile(const std::string& cpu) override;
    void SetProgramFile(const std::string& cpu, const std::string& file) override;

    Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup() override;
    // Made on first request and handed to the platform device as its status
    // sink; null once the device is disconnected.
    Qx::Kel::Trace::CChannelServer* GetChannelServer() override;
    bool GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error) override;
    bool IsLive() override;
    // The platform's answer for the CPU's route to the receiver; in a
    // trace-file session the recorded setting of the traced CPU's recorded
    // receiver overrides it.
    bool GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                           const std::string& attributeName, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool GetProbeConnection(std::string& driver, std::string& port) override;
    std::string GetSessionFile() override;
    // The CPU's source, made on first request and given the CPU's program
    // file; null with the reason when it cannot be made.
    Qx::Kel::Trace::CProgramDataSourceCoffIF* GetProgramDataSource(const std::string& cpu,
                                                                   std::string& error) override;
    void OnSessionNotify() override;
    // The channel server's clients hear the shutdown, the platform device
    // loses its status sink and the server goes; no new one is made.
    void Disconnect() override;
    TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver, const std::string& receiver,
                                       const CpuInfo_t& cpuInfo, const std::string& programFile, void* reserved,
                                       std::string& error) override;
    bool QueryFeature(const std::string& feature, int value) override;
    bool SupportsTrace() override;
    bool GetDebugInterface(std::string& debugInterface) override;

    // Target events, on the target-access library's thread.
    void OnTargetStateChange(const char* cpuName, uint32_t state) override;
    void OnTraceSystemStateChange(const char* cpuName, uint32_t state) override;
    // The CPU's program file becomes the file; its program data source
    // starts again with it, and the channel clients hear of the file and its
    // folder.
    void OnProgramLoaded(const char* cpuName, const char* file) override;

    // For the objects the device hands out, which hold a reference of the
    // session while they live.
    void AddRefSession() override;
    void ReleaseSession() override;
    // The platform's object of the CPU, cached per CPU; null with the reason
    // (also logged) when there is none.
    OperationServerDevice_t* GetOperationServerDevice(const std::string& cpu, int32_t kind, std::string& error);
    SyncModeDevice_t* GetSyncModeDevice(const std::string& cpu, std::string& error);
    StepPastBpDevice_t* GetStepPastBpDevice(const std::string& cpu, std::string& error);

    // The wrappers of the platform's routes, made once when there are none.
    void BuildTraceRoutes();

    // Whether Disconnect ended the device's trace side.
    bool IsDisconnected();
    // In a trace-file session: whether the CPU is the one the file's header
    // names (by name, or by an equal non-empty local name).
    bool is_tracing_cpu(const std::string& cpu);
    // The configuration section of a file recorded on a CPU of that family
    // and subfamily.
    static ConfigFile::ConfigType ConfigSectionFor(uint32_t cpuFamily, uint32_t cpuSubfamily);
    // For the device identifier, each the platform's answer for the CPU's or
    // component's local name. The traced CPU of a trace file takes its ATB id
    // from the file's decoder settings, "STM_ATB_Id" or "ATBID" first.
    bool IsStmMaster(const std::string& cpu, std::string& error);
    bool GetAtId(const std::string& cpu, uint32_t& atbId, std::string& error);
    // "DEV_CHAR_ATB_ID" gives the ATB id in lower-case hexadecimal; any other
    // key the platform's characteristic.
    bool GetCharacteristicValue(const std::string& component, const std::string& key, std::string& value,
                                std::string& error);
    void GetModuleCharacteristics(const std::string& component, std::vector<std::string>& modules);
    void GetModuleMapping(const std::string& component, const std::string& module, std::vector<std::string>& keys);
    void GetModuleMappingValue(const std::string& component, const std::string& module, const std::string& key,
                               std::vector<std::pair<std::string, std::string>>& values);
    // The registered components in name order.
    void GetRegisteredComponents(std::vector<std::string>& names);
    // False when the name was never registered.
    bool GetRegisteredComponent(const std::string& name, ComponentEntry_t& entry);
    // The trace-module face of the component's target; null without one.
    TraceModule_t* GetTraceModule(const std::string& component);

private:
    // Throws std::runtime_error with the reason.
    DeviceSupported_t(SessionBase_t* session, const std::string& name, uint32_t id);

    bool load_platform(std::string& error);
    // Throws std::runtime_error when the platform device cannot be had.
    void bind_platform_device();
    bool initialize(std::string& error);
    // The processors of the setup manager's configuration on this device.
    bool initialize_live(std::string& error);
    // The traced CPU and the recorded processors of this device, the
    // decoder settings and the configuration section of the session's file.
    bool initialize_from_file(std::string& error);
    // The traced CPU's ATB id as the file records it; false when it does not.
    bool RecordedAtId(uint32_t& atbId) const;
    // Ends the platform device and the target events of a device that
    // failed after binding.
    void unbind_platform_device();
    // The platform's local name of the CPU ("" when it has none).
    std::string PlatformLocalName(const std::string& cpu);

    // The platform object of the CPU in the cache, asked for with make when
    // there is none yet (a null answer is kept and asked again next time).
    template <typename Object, typename Make>
    Object* CachedPlatformObject(std::map<std::string, std::unique_ptr<Object>>& cache, const std::string& cpu,
                                 std::string& error, const char* function, Make make);

    SessionBase_t* session_;
    std::string name_;
    uint32_t id_;
    bool live_ = false;
    IDevicePlatform_t* platform_ = nullptr;
    QX_KEL::uDll platformLibrary_;
    TargetAdapterLoader targetAdapters_;
    // Session name -> platform local name.
    std::map<std::string, std::string> nameCache_;
    std::map<std::string, ComponentEntry_t> components_;
    std::map<std::string, std::unique_ptr<OperationServerDevice_t>> evxServers_;
    std::map<std::string, std::unique_ptr<OperationServerDevice_t>> captureServers_;
    std::map<std::string, std::unique_ptr<SyncModeDevice_t>> syncModes_;
    std::map<std::string, std::unique_ptr<StepPastBpDevice_t>> stepPastBps_;
    // (platform CPU name, receiver) -> the wrapper of the platform's route.
    std::map<std::pair<std::string, std::string>, std::unique_ptr<trace_route_t>> routes_;

    // Guards the program files and sources, which target events change, and
    // the channel server they tell.
    std::mutex programMutex_;
    std::map<std::string, std::string> programFiles_;
    std::map<std::string, std::unique_ptr<ProgramDataSourceCoff_t>> programSources_;
    std::unique_ptr<channel_server_t> channelServer_;
    bool disconnected_ = false;
    std::unique_ptr<chip_id_lookup_t> chipIdLookup_;

    // Read from the file of a trace-file session; empty otherwise.
    ConfigFile::TraceHeader_t traceHeader_;
    ConfigFile::TraceDecodeInfo_t decodeSettings_;
    bool decodeSettingsLoaded_ = false;
    ConfigFile::DeviceConfigSettings_t configSettings_;
};

}  // namespace EvxTrace
