// The scripted double of the session library (session_double.h).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "channel_server.h"
#include "device_config_manager.h"
#include "program_data_source.h"
#include "session.h"
#include "session_device.h"
#include "session_double.h"
#include "session_manager.h"
#include "trace_decoder.h"
#include "trace_property_value.h"
#include "trace_route.h"

namespace {

using EvxTrace::CpuInfo_t;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::ChannelClient;
using Qx::Kel::Trace::CpuDescriptor;
using Texts = std::vector<std::string>;

std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

using Hold = std::lock_guard<std::recursive_mutex>;

std::string& Log()
{
    static std::string& log = *new std::string;
    return log;
}

std::string Field(const std::string& text)
{
    return text.empty() ? "\"\"" : text;
}

// One line of the call log: the call and its arguments.
void Record(const std::string& call, const Texts& arguments = {})
{
    const Hold hold(Lock());
    std::string line = call;
    for (const std::string& argument : arguments) {
        line += " " + Field(argument);
    }
    Log() += line + "\n";
}

// A device's channel server: records every call; its CPU lists are the
// device's CPUs.
class DeviceServer : public CChannelServer {
public:
    DeviceServer(std::string device, const Texts& cpus) : device_(std::move(device)), cpus_(cpus) {}

    void RegisterForEvents(ChannelClient*) override { Call("RegisterForEvents"); }
    void UnRegister(ChannelClient*) override { Call("UnRegister"); }
    int GetNumRcvrs() override
    {
        Call("GetNumRcvrs");
        return 0;
    }
    void GetRcvrInfo(int index, std::string&, std::string&, Texts&) override
    {
        Call("GetRcvrInfo", {std::to_string(index)});
    }
    void RegisterCPUForTrace(const char* cpu) override { Call("RegisterCPUForTrace", {cpu}); }
    void SelectRcvr(const char* cpu, std::uint32_t index) override
    {
        Call("SelectRcvr", {cpu, std::to_string(index)});
    }
    void PrepCPUForTrace(const char* cpu, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                         std::uintptr_t third) override
    {
        Call("PrepCPUForTrace", {cpu, std::to_string(value), std::to_string(first), std::to_string(second),
                                 std::to_string(third)});
    }
    void PrepCPUForTraceAsync(const char* cpu, std::uint32_t value, std::uintptr_t first, std::uintptr_t second,
                              std::uintptr_t third) override
    {
        Call("PrepCPUForTraceAsync", {cpu, std::to_string(value), std::to_string(first), std::to_string(second),
                                      std::to_string(third)});
    }
    void KillJob(const char* cpu, std::uint32_t job, bool mode) override
    {
        Call("KillJob", {cpu, std::to_string(job), std::to_string(mode)});
    }
    void ConfigureChannel(const char* cpu, const char* settings) override
    {
        Call("ConfigureChannel", {cpu, settings});
    }
    void GetPinListForFunction(const char* cpu, std::uint32_t function, std::uintptr_t further) override
    {
        Call("GetPinListForFunction", {cpu, std::to_string(function), std::to_string(further)});
    }
    void StopTrace(const char* cpu) override { Call("StopTrace", {cpu}); }
    void GetOutFile(const char* cpu, std::string& path) override
    {
        Call("GetOutFile", {cpu});
        path = device_ + ".out";
    }
    void GetSourcePaths(const char* cpu, std::string& folder) override
    {
        Call("GetSourcePaths", {cpu});
        folder = device_;
    }
    void NotifyCpu(const char* cpu) override { Call("NotifyCpu", {cpu}); }
    void NotifyServers() override { Call("NotifyServers"); }
    void GetTracingCpus(Texts& cpus) override
    {
        Call("GetTracingCpus");
        cpus = cpus_;
    }
    void GetTracingCpuInfo(const char* cpu, CpuDescriptor*) override { Call("GetTracingCpuInfo", {cpu}); }
    void GetChannelDriver(const char* cpu, CChannelDriver**) override { Call("GetChannelDriver", {cpu}); }
    void NotifyAllServers() override { Call("NotifyAllServers"); }
    void GetAttachedCores(Texts& cpus) override
    {
        Call("GetAttachedCores");
        cpus = cpus_;
    }

private:
    void Call(const char* operation, const Texts& arguments = {}) { Record(device_ + "." + operation, arguments); }

    std::string device_;
    const Texts& cpus_;
};

class Route : public EvxTrace::TraceRoute_t {
public:
    Route(std::string cpu, std::string receiver, std::int32_t dataType, bool connected)
        : cpu_(std::move(cpu)), receiver_(std::move(receiver)), dataType_(dataType), connected_(connected)
    {
    }

    std::string GetSettingsFileName() override { return ""; }
    bool GetStatus(EvxTrace::TraceStatus_t&) override { return false; }
    bool Connect(std::string&) override { return connected_; }
    void Disconnect() override {}
    bool IsConnected() override { return connected_; }
    bool IsEnabled() override { return false; }
    std::string GetName() override { return cpu_; }
    bool Calibrate(std::string&) override { return false; }
    bool Enable(bool, std::string&) override { return false; }
    bool Disable(std::string&) override { return false; }
    bool Reset(bool, std::string&) override { return false; }
    std::string GetReceiverType() override { return receiver_; }
    bool SetConfiguration(const std::string&, std::string&) override { return false; }
    bool GetTraceAttribute(const std::string&, std::string&, std::int32_t&, std::string&) override { return false; }
    bool SetTraceAttribute(const std::string&, const std::string&, std::string&) override { return false; }
    std::uint64_t DataAvailable() override { return 0; }
    bool ReadData(std::uint64_t, std::uint64_t, std::uint64_t*, std::uint64_t& read, std::string&) override
    {
        read = 0;
        return false;
    }
    bool GetDspStreamDecoderInfo(std::int32_t&, std::int32_t&, std::string&, std::string&) override { return false; }
    bool RefreshTraceProperties(TargetOperations::IProperty*) override { return false; }
    void GetModules(std::int32_t, std::vector<EvxTrace::TraceModule_t*>& modules) override { modules.clear(); }
    int GetDataType() override { return dataType_; }
    EvxTrace::TraceDecoder_t* CreateTraceDecoder(CChannelDriver*, const CpuInfo_t&, const std::string&, void*,
                                                 std::string&) override
    {
        return nullptr;
    }

private:
    std::string cpu_;
    std::string receiver_;
    std::int32_t dataType_;
    bool connected_;
};

class ConfigManager : public Qx::Kel::Trace::CDeviceConfigManager {
public:
    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents*) override {}
    bool GetCpuInfo(std::uint32_t*, std::uint32_t*, std::string&) override { return false; }
    bool LoadConfigurationLive() override { return false; }
    bool LoadConfiguration(const std::string&, std::int32_t) override { return false; }
    bool SaveConfiguration(const std::string&, std::int32_t) override { return false; }
    bool GetProperty(const std::string&, TracePropertyValue&) override { return false; }
    bool GetOutFile(const std::string&, std::string&) override { return false; }
    std::string GetLastError() override { return ""; }
};

std::int32_t& LiveDecoders()
{
    static std::int32_t live = 0;
    return live;
}

// The session's decoder: decodes nothing; holds its own parts.
class Decoder : public EvxTrace::TraceDecoder_t {
public:
    Decoder(std::string cpu, bool withManager)
        : cpu_(std::move(cpu)), manager_(withManager ? std::make_unique<ConfigManager>() : nullptr)
    {
        const Hold hold(Lock());
        ++LiveDecoders();
    }
    ~Decoder() override
    {
        const Hold hold(Lock());
        --LiveDecoders();
    }

    void PreprocessTraceData() override {}
    void PreprocessTraceDataGetTimeStampRange(std::uint64_t*, std::uint64_t*) override {}
    void GetNumberOfColumns(int* count) override { *count = 0; }
    void GetColumnInfo(int, int*, int*, bool*, std::string&, std::string&, std::string&) override {}
    void GetColumnByteSize(unsigned, int*) override {}
    void AddColumn(int, bool) override {}
    void GetAddedColumnIndexes(int* count, int*) override { *count = 0; }
    void SeekRead(Qx::Kel::Trace::eTraceSeek, unsigned, const Qx::Kel::Trace::TracePosition*, unsigned,
                  unsigned* returned, std::uint8_t*, Qx::Kel::Trace::TracePosition*, std::uint8_t*,
                  std::string&) override
    {
        *returned = 0;
    }
    void GetValueTextAndDescription(int, const void*, std::string&, std::string&) override {}
    void GetValueText(int, const void*, std::string&) override {}
    void GetValueDescription(int, const void*, std::string&) override {}
    void ForwardToSampleManager(std::string&) override {}
    void TposCompare(const Qx::Kel::Trace::TracePosition*, const Qx::Kel::Trace::TracePosition*,
                     int* result) override
    {
        *result = 0;
    }
    void DataSourceReset() override {}
    void LoadFile(const std::string&, std::uint64_t, std::uint32_t) override {}
    void SaveFile(const std::string&, std::uint32_t) override {}
    Qx::Kel::Trace::CFileCompanion* GetOverlayInfo() override { return nullptr; }
    void GetProgress(int* progress) override { *progress = -1; }
    void* GetPreprocessedData() override { return nullptr; }
    void GetEventBitNames(std::string&) override {}
    void ReservedOperation() override {}
    void GetColumnMask(int, bool* needsMask, std::uint64_t*) override { *needsMask = false; }
    void Init(const CpuDescriptor*, Qx::Kel::Trace::CDataSourceBillow*, Qx::Kel::Trace::CProgramDataSource*,
              bool) override
    {
    }
    void InitConfiguration(const unsigned*) override {}
    void InitDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager*) override {}
    void SetChipIdLookup(Qx::Kel::Trace::CChipIdLookup*) override {}

    void Release() override
    {
        Record("Release", {cpu_});
        delete this;
    }
    Qx::Kel::Trace::CDeviceConfigManager* GetDeviceConfigManager() override { return manager_.get(); }
    Qx::Kel::Trace::CProgramDataSource* GetProgramDataSource() override { return &programSource_; }

private:
    std::string cpu_;
    std::unique_ptr<ConfigManager> manager_;
    Qx::Kel::Trace::CProgramDataSource programSource_;
};

// What the devices answer as scripted.
struct DeviceScript {
    bool disconnectThrows = false;
    bool made = true;
    bool withManager = true;
    void* lastManager = nullptr;
    void* lastProgramSource = nullptr;
};

DeviceScript& Script()
{
    static DeviceScript& script = *new DeviceScript;
    return script;
}

// The per-CPU objects that a session and its devices hand out: none here.
template <typename Interface>
class WithoutPerCpuObjects : public Interface {
public:
    TargetOperations::IOperationServer* GetEvxOperationServer(const std::string&, std::string&) override
    {
        return nullptr;
    }
    TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string&, std::string&) override
    {
        return nullptr;
    }
    SyncSetup::ISyncMode* GetSyncMode(const std::string&, std::string&) override { return nullptr; }
    SyncSetup::IStepPastBp* GetStepPastBp(const std::string&, std::string&) override { return nullptr; }
};

class Device : public WithoutPerCpuObjects<EvxTrace::IDeviceSession_t> {
public:
    Device(std::string name, bool supported) : name_(std::move(name)), supported_(supported) {}

    bool Holds(const std::string& cpu) const { return std::find(cpus_.begin(), cpus_.end(), cpu) != cpus_.end(); }
    void AddCpu(const std::string& cpu)
    {
        if (!Holds(cpu)) {
            cpus_.push_back(cpu);
        }
    }
    void AddRoute(const std::string& cpu, const std::string& receiver, std::int32_t dataType, bool connected)
    {
        routes_[{cpu, receiver}] = std::make_unique<Route>(cpu, receiver, dataType, connected);
    }

    std::string GetName() override { return name_; }
    std::uint32_t GetDeviceId() override { return 0; }
    std::string GetComponentTypeName(EvxTrace::ComponentType_t) override { return ""; }
    int GetNumChildComponents(const std::string&) override { return 0; }
    int GetNumComponentsOfType(const std::string&, EvxTrace::ComponentType_t) override { return 0; }
    int GetChildComponents(const std::string&, std::string*, int) override { return 0; }
    int GetComponentsOfType(const std::string&, EvxTrace::ComponentType_t, std::string*, int) override { return 0; }
    EvxTrace::ComponentType_t GetComponentType(const std::string&) override
    {
        return static_cast<EvxTrace::ComponentType_t>(0);
    }
    std::string GetComponentGlobalName(const std::string&) override { return ""; }
    void GetTraceRoutesForCpu(const std::string&, RouteList&) override {}
    void GetTraceRoutes(RouteList&) override {}
    void RegisterGlobalComponent(const std::string&, const std::string&, std::uint32_t, std::uint32_t,
                                 std::uint64_t, std::uint32_t) override
    {
    }
    void GetGlobalName(const std::string& local, std::string& global) override { global = local; }
    void GetLocalName(const std::string& name, std::string& local) override { local = name; }
    EvxTrace::TraceRoute_t* GetTraceRoute(const std::string& cpu, const std::string& receiver,
                                          std::string& error) override
    {
        const Hold hold(Lock());
        const auto route = routes_.find({cpu, receiver});
        if (route == routes_.end()) {
            error = "No route from " + cpu + " to " + receiver;
            return nullptr;
        }
        return route->second.get();
    }
    std::string GetProgramFile(const std::string&) override { return ""; }
    void SetProgramFile(const std::string& cpu, const std::string& file) override
    {
        Record("SetProgramFile", {name_, cpu, file});
    }

    Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup() override { return nullptr; }
    CChannelServer* GetChannelServer() override
    {
        const Hold hold(Lock());
        if (supported_ && server_ == nullptr) {
            server_ = std::make_unique<DeviceServer>(name_, cpus_);
        }
        return server_.get();
    }
    bool GetCpuInfo(const std::string&, CpuInfo_t&, std::string&) override { return false; }
    bool IsLive() override { return false; }
    bool GetTraceAttribute(const std::string&, const std::string&, const std::string&, std::string&,
                           std::int32_t&, std::string&) override
    {
        return false;
    }
    bool GetProbeConnection(std::string&, std::string&) override { return false; }
    std::string GetSessionFile() override { return ""; }
    Qx::Kel::Trace::CProgramDataSourceCoffIF* GetProgramDataSource(const std::string&, std::string&) override
    {
        return nullptr;
    }
    void OnSessionNotify() override {}
    void Disconnect() override
    {
        Record("Disconnect", {name_});
        if (Script().disconnectThrows) {
            throw std::runtime_error("Disconnect failed");
        }
    }
    EvxTrace::TraceDecoder_t* CreateTraceDecoder(CChannelDriver*, const std::string& receiver,
                                                 const CpuInfo_t& cpu, const std::string& programFile,
                                                 void* reserved, std::string& error) override
    {
        const Hold hold(Lock());
        const std::string cpuName = cpu.name != nullptr ? cpu.name : "";
        Record("CreateTraceDecoder",
               {name_, receiver, cpuName, programFile, reserved != nullptr ? static_cast<const char*>(reserved) : ""});
        DeviceScript& script = Script();
        if (!supported_ || !script.made) {
            error = "No decoder for " + cpuName;
            return nullptr;
        }
        auto* decoder = new Decoder(cpuName, script.withManager);
        script.lastManager = decoder->GetDeviceConfigManager();
        script.lastProgramSource = decoder->GetProgramDataSource();
        return decoder;
    }
    bool QueryFeature(const std::string&, int) override { return true; }
    bool SupportsTrace() override { return supported_; }
    bool GetDebugInterface(std::string&) override { return false; }

private:
    std::string name_;
    bool supported_;
    Texts cpus_;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Route>> routes_;
    std::unique_ptr<DeviceServer> server_;
};

class Session : public WithoutPerCpuObjects<EvxTrace::ISession_t> {
public:
    explicit Session(std::string label) : label_(std::move(label)) {}
    ~Session() override = default;

    const std::string& Label() const { return label_; }
    std::int32_t references = 0;

    Device& AddDevice(const std::string& name, bool supported)
    {
        if (Device* known = Find(name)) {
            return *known;
        }
        devices_.push_back(std::make_unique<Device>(name, supported));
        return *devices_.back();
    }
    Device* Find(const std::string& name)
    {
        for (const auto& device : devices_) {
            if (device->GetName() == name) {
                return device.get();
            }
        }
        return nullptr;
    }
    Device* Holding(const std::string& cpu)
    {
        for (const auto& device : devices_) {
            if (device->Holds(cpu)) {
                return device.get();
            }
        }
        return nullptr;
    }

    int GetNumDevices() override
    {
        const Hold hold(Lock());
        return static_cast<int>(devices_.size());
    }
    void GetDevices(EvxTrace::IDevice_t** devices, int count) override
    {
        const Hold hold(Lock());
        for (int index = 0; index < count; ++index) {
            devices[index] =
                static_cast<std::size_t>(index) < devices_.size() ? devices_[static_cast<std::size_t>(index)].get()
                                                                  : nullptr;
        }
    }
    EvxTrace::IDevice_t* GetDevice(const std::string& name, std::string& error) override
    {
        const Hold hold(Lock());
        Device* device = Find(name);
        if (device == nullptr) {
            error = "Unknown device name: " + name;
        }
        return device;
    }
    std::string GetDeviceName(const std::string& cpu) override
    {
        const Hold hold(Lock());
        Device* device = Holding(cpu);
        return device != nullptr ? device->GetName() : "";
    }
    EvxTrace::IDevice_t* GetDeviceForCpu(const std::string& cpu, std::string& error) override
    {
        const Hold hold(Lock());
        Device* device = Holding(cpu);
        if (device == nullptr) {
            error = "Device not found";
        }
        return device;
    }
    void RegisterForTraceEvents(ChannelClient*) override { Record("RegisterForTraceEvents", {label_}); }
    void UnregisterForTraceEvents(ChannelClient*) override { Record("UnregisterForTraceEvents", {label_}); }
    void RegisterGlobalComponent(const std::string& device, const std::string& component, const std::string& parent,
                                 std::uint32_t processorId, std::uint32_t instance, std::uint64_t address,
                                 std::uint32_t traceId) override
    {
        const Hold hold(Lock());
        Record("RegisterGlobalComponent",
               {label_, device, component, parent, std::to_string(processorId), std::to_string(instance),
                std::to_string(address), std::to_string(traceId)});
        if (Device* named = Find(device)) {
            named->AddCpu(component);
        }
    }

private:
    std::string label_;
    std::vector<std::unique_ptr<Device>> devices_;
};

struct Sessions {
    std::unique_ptr<Session> live;
    std::map<std::string, std::unique_ptr<Session>> files;
};

Sessions& Scripted()
{
    static Sessions sessions;
    return sessions;
}

std::string Label(const char* file)
{
    return file == nullptr ? "live" : std::string("file:") + file;
}

// The scripted session, made when asked to.
Session* SessionOf(const char* file, bool make)
{
    Sessions& sessions = Scripted();
    std::unique_ptr<Session>& slot = file == nullptr ? sessions.live : sessions.files[file];
    if (slot == nullptr && make) {
        slot = std::make_unique<Session>(Label(file));
    }
    return slot.get();
}

class Manager : public EvxTrace::ISessionManager_t {
public:
    EvxTrace::ISession_t* ConnectToSession(std::string& error) override
    {
        return Connect(nullptr, "WKB_CONNECTION_FILE is not defined", error);
    }
    EvxTrace::ISession_t* ConnectToSession(const std::string& file, std::string& error) override
    {
        return Connect(file.c_str(), "Cannot open " + file, error);
    }
    void DisconnectSession(EvxTrace::ISession_t* session) override
    {
        const Hold hold(Lock());
        auto* scripted = static_cast<Session*>(session);
        if (scripted != nullptr && Known(scripted)) {
            Record("DisconnectSession", {scripted->Label()});
            --scripted->references;
        }
    }
    bool HasLiveSession() override
    {
        const Hold hold(Lock());
        return Scripted().live != nullptr;
    }
    std::vector<std::string> GetTdfSessions() override
    {
        const Hold hold(Lock());
        std::vector<std::string> names;
        for (const auto& [name, session] : Scripted().files) {
            if (session != nullptr) {
                names.push_back(name);
            }
        }
        return names;
    }

private:
    static EvxTrace::ISession_t* Connect(const char* file, const std::string& reason, std::string& error)
    {
        const Hold hold(Lock());
        Record("ConnectToSession", {Label(file)});
        Session* session = SessionOf(file, false);
        if (session == nullptr) {
            error = reason;
            return nullptr;
        }
        ++session->references;
        return session;
    }

    static bool Known(const Session* session)
    {
        if (Scripted().live.get() == session) {
            return true;
        }
        for (const auto& [name, file] : Scripted().files) {
            if (file.get() == session) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

QX_EXPORT_C EvxTrace::ISessionManager_t* EVXT_GetSessionManager()
{
    static Manager manager;
    return &manager;
}

QX_EXPORT_C void SessionDouble_Reset()
{
    const Hold hold(Lock());
    Scripted().live.reset();
    Scripted().files.clear();
    Script() = DeviceScript();
    Log().clear();
}

QX_EXPORT_C void SessionDouble_AddSession(const char* file)
{
    const Hold hold(Lock());
    SessionOf(file, true);
}

QX_EXPORT_C void SessionDouble_AddDevice(const char* file, const char* device, bool supported)
{
    const Hold hold(Lock());
    SessionOf(file, true)->AddDevice(device, supported);
}

QX_EXPORT_C void SessionDouble_AddCpu(const char* file, const char* device, const char* cpu)
{
    const Hold hold(Lock());
    SessionOf(file, true)->AddDevice(device, true).AddCpu(cpu);
}

QX_EXPORT_C void SessionDouble_AddRoute(const char* file, const char* device, const char* cpu,
                                        const char* receiver, std::int32_t dataType, bool connected)
{
    const Hold hold(Lock());
    SessionOf(file, true)->AddDevice(device, true).AddRoute(cpu, receiver, dataType, connected);
}

QX_EXPORT_C void SessionDouble_SetDecoders(bool made, bool withManager)
{
    const Hold hold(Lock());
    Script().made = made;
    Script().withManager = withManager;
}

QX_EXPORT_C void SessionDouble_SetDisconnectThrows(bool on)
{
    const Hold hold(Lock());
    Script().disconnectThrows = on;
}

QX_EXPORT_C void SessionDouble_LastDecoderParts(void** manager, void** programSource)
{
    const Hold hold(Lock());
    *manager = Script().lastManager;
    *programSource = Script().lastProgramSource;
}

QX_EXPORT_C std::int32_t SessionDouble_LiveDecoders()
{
    const Hold hold(Lock());
    return LiveDecoders();
}

QX_EXPORT_C std::int32_t SessionDouble_References(const char* file)
{
    const Hold hold(Lock());
    const Session* session = SessionOf(file, false);
    return session != nullptr ? session->references : 0;
}

QX_EXPORT_C const char* SessionDouble_CallLog()
{
    const Hold hold(Lock());
    static std::string& copy = *new std::string;
    copy = Log();
    return copy.c_str();
}
