#include "device_supported.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "device_chip_id_lookup.h"
#include "device_channel_server.h"
#include "device_operations.h"
#include "device_platform.h"
#include "device_sync.h"
#include "device_trace_route.h"
#include "operation_server_device.h"
#include "platform_log.h"
#include "platform_names.h"
#include "session_base.h"
#include "setup_manager_proxy.h"
#include "step_past_bp_device.h"
#include "sync_mode_device.h"
#include "target_base.h"
#include "trace_decoder_impl.h"

namespace EvxTrace {

namespace {

constexpr const char* kConstructFailure = "Failed to create platform device support: ";

// The export of every platform library: a new device of that name and id.
using GetDevice_t = IDevicePlatform_t* (*)(const std::string& deviceName, int deviceId);

// The platform name becomes part of a library file name: only a plain name
// may pick the library, never a path.
bool IsPlainLibraryName(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    for (const char character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '_' && character != '-') {
            return false;
        }
    }
    return true;
}

}  // namespace

DeviceSupported_t* DeviceSupported_t::Construct(SessionBase_t* session, const std::string& name, uint32_t id,
                                                std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceSupported_t::Construct",
                 "Attempting to create platform device support for device %s (id=0x%x)", name.c_str(), id);
    try {
        return new DeviceSupported_t(session, name, id);
    } catch (const std::exception& failure) {
        error = std::string(kConstructFailure) + failure.what();
    } catch (...) {
        error = std::string(kConstructFailure) + "unknown exception occured";
    }
    PLATFORM_LOG(PLATFORM_LOG_WARNING, "EvxTrace::DeviceSupported_t::Construct", "%s", error.c_str());
    return nullptr;
}

DeviceSupported_t::DeviceSupported_t(SessionBase_t* session, const std::string& name, uint32_t id)
    : session_(session), name_(name), id_(id)
{
    std::string error;
    if (!load_platform(error)) {
        throw std::runtime_error(error);
    }
    live_ = session_->IsLive();
    bind_platform_device();
    try {
        if (!initialize(error)) {
            throw std::runtime_error(error);
        }
        session_->OnDeviceAdded(name_, this);
    } catch (...) {
        unbind_platform_device();
        throw;
    }
}

DeviceSupported_t::~DeviceSupported_t()
{
    targetAdapters_.ClearTargetEventConsumer();
    session_->OnDeviceDestroyed(name_, this);
    platform_->SetChannelServer(nullptr);
    // The server's clients hear the shutdown while the device and its routes
    // are still whole.
    channelServer_.reset();
    routes_.clear();
    // The platform's objects, whose code lives in its library, go before the
    // device and the library.
    evxServers_.clear();
    captureServers_.clear();
    syncModes_.clear();
    stepPastBps_.clear();
    platform_->Release();
    std::lock_guard<std::mutex> lock(programMutex_);
    programSources_.clear();
    chipIdLookup_.reset();
}

bool DeviceSupported_t::load_platform(std::string& error)
{
    if (platformLibrary_.IsLoaded()) {
        return true;
    }
    std::string platform;
    if (!LookupPlatformName(id_, platform, error)) {
        return false;
    }
    if (!IsPlainLibraryName(platform)) {
        error = "Invalid platform name " + platform;
        return false;
    }
    const std::string library = "qx_evxt_" + platform + ".dll";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceSupported_t::load_platform", "Using platform library %s",
                 library.c_str());
    if (!platformLibrary_.FindAndLoad(library.c_str())) {
        error = "Failed to load platform library : " + platformLibrary_.GetErrorText();
        return false;
    }
    return true;
}

void DeviceSupported_t::bind_platform_device()
{
    if (platform_ == nullptr) {
        const auto getDevice = platformLibrary_.GetFunction<GetDevice_t>("GetDevice");
        if (getDevice == nullptr) {
            throw std::runtime_error("Function GetDevice not found.");
        }
        platform_ = getDevice(name_, static_cast<int>(id_));
        if (platform_ == nullptr) {
            throw std::runtime_error("Platform library function GetDevice returned a null pointer");
        }
    }
    std::string driver;
    std::string port;
    if (session_->GetProbeConnection(name_, driver, port)) {
        platform_->SetProbeConnection(driver, port);
    }
    std::string debugInterface;
    if (session_->GetDebugInterface(name_, debugInterface)) {
        platform_->SetJtagMode(debugInterface);
    }
    targetAdapters_.AddTargetEventConsumer(this);
}

void DeviceSupported_t::unbind_platform_device()
{
    targetAdapters_.ClearTargetEventConsumer();
    platform_->Release();
    platform_ = nullptr;
}

bool DeviceSupported_t::initialize(std::string& error)
{
    return live_ ? initialize_live(error) : initialize_from_file(error);
}

bool DeviceSupported_t::initialize_live(std::string& error)
{
    const std::string connectionFile = session_->GetSessionFile();
    std::ifstream file(connectionFile);
    if (!file.is_open()) {
        error = "The connection file " + connectionFile + " could not be opened";
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceSupported_t::initialize_live", "%s", error.c_str());
        return false;
    }
    SetupManagerProxy_t setupManager;
    setupManager.Reset();
    const int32_t processorCount = setupManager.GetProcessorCount();
    for (int32_t index = 0; index < processorCount; ++index) {
        const char* processorName = setupManager.GetProcessorName(index);
        if (processorName == nullptr) {
            continue;
        }
        const SetupManager_t::Processor_t* record = setupManager.GetProcessor(processorName);
        if (record != nullptr && record->device == name_) {
            RegisterGlobalComponent(processorName, record->parent, static_cast<uint32_t>(record->processor_id),
                                    static_cast<uint32_t>(record->instance), record->address,
                                    static_cast<uint32_t>(record->trace_device_id));
        }
    }
    return true;
}

std::string DeviceSupported_t::GetName()
{
    return name_;
}

uint32_t DeviceSupported_t::GetDeviceId()
{
    return id_;
}

std::string DeviceSupported_t::GetComponentTypeName(ComponentType_t type)
{
    return platform_->GetComponentTypeName(type);
}

int DeviceSupported_t::GetNumChildComponents(const std::string& parentName)
{
    return platform_->GetNumChildComponents(parentName);
}

int DeviceSupported_t::GetNumComponentsOfType(const std::string& parentName, ComponentType_t type)
{
    return platform_->GetNumComponentsOfType(parentName, type);
}

int DeviceSupported_t::GetChildComponents(const std::string& parentName, std::string* names, int capacity)
{
    return platform_->GetChildComponents(parentName, names, capacity);
}

int DeviceSupported_t::GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                                           int capacity)
{
    return platform_->GetComponentsOfType(parentName, type, names, capacity);
}

ComponentType_t DeviceSupported_t::GetComponentType(const std::string& name)
{
    return platform_->GetComponentType(name);
}

std::string DeviceSupported_t::GetComponentGlobalName(const std::string& name)
{
    return platform_->GetComponentParent(name);
}

TargetOperations::IOperationServer* DeviceSupported_t::GetEvxOperationServer(const std::string& cpu,
                                                                           std::string& error)
{
    try {
        return new operation_server_t(cpu, kEvxServer, this);
    } catch (const std::runtime_error& failure) {
        error = "EVX not supported for " + cpu + ": " + failure.what();
        return nullptr;
    }
}

TargetOperations::IOperationServer* DeviceSupported_t::GetCaptureOperationServer(const std::string& cpu,
                                                                               std::string& error)
{
    try {
        return new operation_server_t(cpu, kCaptureServer, this);
    } catch (const std::runtime_error& failure) {
        error = "Trace not supported for CPU " + cpu + ": " + failure.what();
        return nullptr;
    }
}

SyncSetup::ISyncMode* DeviceSupported_t::GetSyncMode(const std::string& cpu, std::string& error)
{
    if (GetSyncModeDevice(cpu, error) == nullptr) {
        return nullptr;
    }
    return new sync_mode_t(this, cpu);
}

SyncSetup::IStepPastBp* DeviceSupported_t::GetStepPastBp(const std::string& cpu, std::string& error)
{
    if (GetStepPastBpDevice(cpu, error) == nullptr) {
        return nullptr;
    }
    return new step_past_bp_t(this, cpu);
}

void DeviceSupported_t::RegisterGlobalComponent(const std::string& component, const std::string& parent,
                                                uint32_t processorId, uint32_t instance, uint64_t address,
                                                uint32_t traceId)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::RegisterGlobalComponent";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Registering %s (procid = 0x%x, instance=%d)",
                 component.c_str(), processorId, static_cast<int>(instance));
    platform_->RegisterGlobalComponent(component, processorId, static_cast<int32_t>(instance), address, traceId);
    const std::string local = platform_->GetLocalName(component);
    if (!local.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Local name is %s", local.c_str());
        nameCache_[component] = local;
    }
    components_[component] = ComponentEntry_t{parent, processorId, instance, address, traceId};
}

void DeviceSupported_t::GetGlobalName(const std::string& local, std::string& global)
{
    for (auto entry = nameCache_.rbegin(); entry != nameCache_.rend(); ++entry) {
        if (entry->second == local) {
            global = entry->first;
            return;
        }
    }
    global = platform_->GetGlobalName(local);
}

void DeviceSupported_t::GetLocalName(const std::string& name, std::string& local)
{
    local = name;
    const auto cached = nameCache_.find(name);
    if (cached != nameCache_.end()) {
        local = cached->second;
        return;
    }
    const std::string platformLocal = platform_->GetLocalName(name);
    if (!platformLocal.empty()) {
        local = platformLocal;
        nameCache_[name] = platformLocal;
    }
}

std::string DeviceSupported_t::GetProgramFile(const std::string& cpu)
{
    {
        std::lock_guard<std::mutex> lock(programMutex_);
        const auto found = programFiles_.find(cpu);
        if (found != programFiles_.end()) {
            return found->second;
        }
    }
    return !live_ && is_tracing_cpu(cpu) ? traceHeader_.programFile : std::string();
}

void DeviceSupported_t::SetProgramFile(const std::string& cpu, const std::string& file)
{
    std::lock_guard<std::mutex> lock(programMutex_);
    programFiles_[cpu] = file;
}

Qx::Kel::Trace::CChipIdLookup* DeviceSupported_t::GetChipIdLookup()
{
    if (chipIdLookup_ == nullptr) {
        chipIdLookup_ = std::make_unique<chip_id_lookup_t>(this);
    }
    return chipIdLookup_.get();
}

bool DeviceSupported_t::GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error)
{
    std::string local;
    GetLocalName(cpuName, local);
    return platform_->GetCpuInfo(local, info, error);
}

bool DeviceSupported_t::IsLive()
{
    return live_;
}

bool DeviceSupported_t::GetProbeConnection(std::string& driver, std::string& port)
{
    return session_->GetProbeConnection(name_, driver, port);
}

std::string DeviceSupported_t::GetSessionFile()
{
    return session_->GetSessionFile();
}

Qx::Kel::Trace::CProgramDataSourceCoffIF* DeviceSupported_t::GetProgramDataSource(const std::string& cpu,
                                                                                  std::string& error)
{
    std::lock_guard<std::mutex> lock(programMutex_);
    std::unique_ptr<ProgramDataSourceCoff_t>& source = programSources_[cpu];
    if (source == nullptr) {
        source.reset(ProgramDataSourceCoff_t::Create(error));
        const auto file = programFiles_.find(cpu);
        if (source != nullptr && file != programFiles_.end() && !file->second.empty()) {
            source->SetFileName(file->second.c_str());
        }
    }
    if (source == nullptr) {
        programSources_.erase(cpu);
        return nullptr;
    }
    return source.get();
}

void DeviceSupported_t::OnSessionNotify() {}

TraceDecoder_t* DeviceSupported_t::CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver,
                                                      const std::string& receiver, const CpuInfo_t& cpuInfo,
                                                      const std::string& programFile, void*, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::CreateTraceDecoder";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string cpu = cpuInfo.name != nullptr ? cpuInfo.name : "unknown";
    TraceDecoder_t* decoder = nullptr;
    if (channelDriver == nullptr) {
        error = "Cannot create decoder: Null channel driver";
    } else {
        decoder = TraceDecoderImpl_t::Construct(this, cpu, receiver, channelDriver, programFile, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning trace decoder %p", static_cast<void*>(decoder));
    return decoder;
}

bool DeviceSupported_t::QueryFeature(const std::string&, int)
{
    return false;
}

bool DeviceSupported_t::SupportsTrace()
{
    return true;
}

bool DeviceSupported_t::GetDebugInterface(std::string& debugInterface)
{
    return session_->GetDebugInterface(name_, debugInterface);
}

void DeviceSupported_t::OnTargetStateChange(const char* cpuName, uint32_t state)
{
    if (cpuName != nullptr) {
        platform_->OnTargetStateChange(cpuName, static_cast<int32_t>(state));
    }
}

void DeviceSupported_t::OnTraceSystemStateChange(const char*, uint32_t) {}

void DeviceSupported_t::OnProgramLoaded(const char* cpuName, const char* file)
{
    if (cpuName == nullptr) {
        return;
    }
    const std::string programFile = file != nullptr ? file : "";
    std::lock_guard<std::mutex> lock(programMutex_);
    programFiles_[cpuName] = programFile;
    const auto source = programSources_.find(cpuName);
    if (source != programSources_.end()) {
        source->second->Reset();
        source->second->SetFileName(programFile.c_str());
    }
    if (channelServer_ != nullptr) {
        std::string::size_type last = programFile.rfind('/');
        if (last == std::string::npos) {
            last = programFile.rfind('\\');
        }
        const std::string folder = last == std::string::npos ? "" : programFile.substr(0, last);
        channelServer_->OnFileLoaded(cpuName, programFile, folder);
    }
}

void DeviceSupported_t::AddRefSession()
{
    session_->AddRef();
}

void DeviceSupported_t::ReleaseSession()
{
    session_->Release();
}

bool DeviceSupported_t::IsDisconnected()
{
    std::lock_guard<std::mutex> lock(programMutex_);
    return disconnected_;
}

bool DeviceSupported_t::IsStmMaster(const std::string& cpu, std::string& error)
{
    std::string local;
    GetLocalName(cpu, local);
    return platform_->IsStmMaster(local, error);
}

bool DeviceSupported_t::GetAtId(const std::string& cpu, uint32_t& atbId, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::GetAtId";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "GetATbId for %s", cpu.c_str());
    bool found = !live_ && is_tracing_cpu(cpu) && RecordedAtId(atbId);
    if (!found) {
        std::string local;
        GetLocalName(cpu, local);
        found = platform_->GetAtId(local, atbId, error);
    }
    if (found) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Returning ATBID %d for %s", static_cast<int>(atbId),
                     cpu.c_str());
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Could not find ATBID for %s", cpu.c_str());
    }
    return found;
}

bool DeviceSupported_t::GetCharacteristicValue(const std::string& component, const std::string& key,
                                               std::string& value, std::string& error)
{
    if (key == "DEV_CHAR_ATB_ID") {
        uint32_t atbId = 0;
        if (!GetAtId(component, atbId, error)) {
            return false;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%x", atbId);
        value = text;
        return true;
    }
    std::string local;
    GetLocalName(component, local);
    return platform_->LookupCharacteristic(local, key, value, error);
}

void DeviceSupported_t::GetModuleCharacteristics(const std::string& component, std::vector<std::string>& modules)
{
    std::string local;
    GetLocalName(component, local);
    platform_->GetModuleCharacteristics(local, modules);
}

void DeviceSupported_t::GetModuleMapping(const std::string& component, const std::string& module,
                                         std::vector<std::string>& keys)
{
    std::string local;
    GetLocalName(component, local);
    platform_->GetModuleMapping(local, module, keys);
}

void DeviceSupported_t::GetModuleMappingValue(const std::string& component, const std::string& module,
                                              const std::string& key,
                                              std::vector<std::pair<std::string, std::string>>& values)
{
    std::string local;
    GetLocalName(component, local);
    platform_->GetModuleMappingValue(local, module, key, values);
}

void DeviceSupported_t::GetRegisteredComponents(std::vector<std::string>& names)
{
    for (const auto& entry : components_) {
        names.push_back(entry.first);
    }
}

bool DeviceSupported_t::GetRegisteredComponent(const std::string& name, ComponentEntry_t& entry)
{
    const auto found = components_.find(name);
    if (found == components_.end()) {
        return false;
    }
    entry = found->second;
    return true;
}

TraceModule_t* DeviceSupported_t::GetTraceModule(const std::string& component)
{
    std::string error;
    TargetBase_t* target = platform_->GetTarget(platform_->GetLocalName(component), error);
    return target != nullptr ? target->GetTraceModule() : nullptr;
}

std::string DeviceSupported_t::PlatformLocalName(const std::string& cpu)
{
    return platform_->GetLocalName(cpu);
}

template <typename Object, typename Make>
Object* DeviceSupported_t::CachedPlatformObject(std::map<std::string, std::unique_ptr<Object>>& cache,
                                                const std::string& cpu, std::string& error, const char* function,
                                                Make make)
{
    Object* object = nullptr;
    if (!live_) {
        error = "Device has been disconnected";
    } else {
        std::unique_ptr<Object>& cached = cache[cpu];
        if (cached == nullptr) {
            cached.reset(make(PlatformLocalName(cpu)));
        }
        object = cached.get();
    }
    if (object == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s", error.c_str());
    }
    return object;
}

OperationServerDevice_t* DeviceSupported_t::GetOperationServerDevice(const std::string& cpu, int32_t kind,
                                                                     std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::GetOperationServerDevice";
    if (live_ && kind != kEvxServer && kind != kCaptureServer) {
        error = "Requested interface is not an operation server";
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return nullptr;
    }
    auto& cache = kind == kEvxServer ? evxServers_ : captureServers_;
    return CachedPlatformObject(cache, cpu, error, kFunction, [&](const std::string& local) {
        return kind == kEvxServer ? platform_->GetEvxOperationServer(local, error)
                                  : platform_->GetCaptureOperationServer(local, error);
    });
}

SyncModeDevice_t* DeviceSupported_t::GetSyncModeDevice(const std::string& cpu, std::string& error)
{
    return CachedPlatformObject(syncModes_, cpu, error, "EvxTrace::DeviceSupported_t::GetSyncModeDevice",
                                [&](const std::string& local) { return platform_->GetSyncMode(local, error); });
}

StepPastBpDevice_t* DeviceSupported_t::GetStepPastBpDevice(const std::string& cpu, std::string& error)
{
    return CachedPlatformObject(stepPastBps_, cpu, error, "EvxTrace::DeviceSupported_t::GetStepPastBpDevice",
                                [&](const std::string& local) { return platform_->GetStepPastBp(local, error); });
}

}  // namespace EvxTrace
