#include "device_chip_id_lookup.h"

#include <stdexcept>
#include <utility>

#include "device_id_section.h"
#include "device_trace_route.h"
#include "platform_log.h"
#include "trace_faces.h"
#include "trace_header.h"
#include "trace_route_platform.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Trace::ChipIdEntry;
using Qx::Kel::Trace::ChipIdItem;
using Qx::Kel::Trace::ChipIdModuleRecord;

// The route's module kinds the records are made from.
constexpr std::int32_t kSinkModule = TraceRoutePlatform_t::ModuleSink;
constexpr std::int32_t kPinMappingModule = TraceRoutePlatform_t::ModulePinManager;

}  // namespace

using chip_id_lookup_t = DeviceSupported_t::chip_id_lookup_t;

chip_id_lookup_t::chip_id_lookup_t(DeviceSupported_t* device) : device_(device) {}

chip_id_lookup_t::~chip_id_lookup_t() = default;

ChipIdEntry* chip_id_lookup_t::FindEntry(const std::string& sourceName)
{
    std::unique_ptr<source_info_t>& source = sources_[sourceName];
    if (source == nullptr) {
        source = std::make_unique<source_info_t>(device_, sourceName);
    }
    return source.get();
}

std::string chip_id_lookup_t::GetOutFile(const std::string& cpuName)
{
    return device_->GetProgramFile(cpuName);
}

void chip_id_lookup_t::GetModuleList(std::vector<ChipIdModuleRecord*>& records)
{
    records.clear();
}

void chip_id_lookup_t::GetTraceRouteInfo(const std::string& sourceName, std::vector<ChipIdModuleRecord*>& records)
{
    records.clear();
    IDevice_t::RouteList routes;
    device_->GetTraceRoutesForCpu(sourceName, routes);
    for (TraceRoute_t* route : routes) {
        // A route the device cannot find again has its error record already;
        // the caller gets the others rather than an exception across its
        // library boundary.
        try {
            records.push_back(new trace_route_info_t(device_, sourceName, route->GetReceiverType()));
        } catch (const std::runtime_error&) {
        }
    }
}

std::string chip_id_lookup_t::SelectDevice(const std::string& name, int kind)
{
    std::string driver;
    std::string port;
    switch (kind) {
    case 0:
        return kHostName;
    case 1:
        device_->GetProbeConnection(driver, port);
        return driver;
    case 2:
        device_->GetProbeConnection(driver, port);
        return port;
    case 3:
        return device_->GetProgramFile(name);
    default:
        return "";
    }
}

bool chip_id_lookup_t::SaveConfiguration(const std::string& path, std::int32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::chip_id_lookup_t::SaveConfiguration";
    PLATFORM_LOG_ENTRY(kFunction);
    if (path.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", "Empty filename.");
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Save file %s (type=%s)", path.c_str(),
                 ConfigFile::TraceFileTypeWord(static_cast<std::uint32_t>(fileType)));
    std::vector<std::string> components;
    device_->GetRegisteredComponents(components);
    if (components.empty()) {
        return false;
    }
    ConfigFile::DeviceIdRecord_t record;
    record.devices.push_back({device_->GetName(), device_->GetDeviceId()});
    for (const std::string& name : components) {
        ComponentEntry_t component;
        device_->GetRegisteredComponent(name, component);
        ConfigFile::ProcessorEntry_t processor;
        processor.processorName = name;
        processor.deviceName = device_->GetName();
        processor.processorText = component.parent;
        processor.processorId = component.processorId;
        processor.traceId = component.traceId;
        processor.processorIndex = component.instance;
        processor.outFile = device_->GetProgramFile(name);
        record.processors.push_back(processor);
    }
    device_->GetProbeConnection(record.emulator, record.port);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s", "Creating/Calling Config");
    std::string error;
    const bool saved =
        ConfigFile::ChipIdLookup_t(path, static_cast<std::uint32_t>(fileType)).Save(record, error);
    if (!saved) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
    }
    return saved;
}

bool chip_id_lookup_t::MatchDeviceId(std::uint32_t id, std::uint32_t mask)
{
    return ((device_->GetDeviceId() ^ id) & mask) == 0;
}

chip_id_lookup_t::module_info_t::module_info_t(DeviceSupported_t* device, std::string component, std::string name)
    : device_(device), component_(std::move(component)), name_(std::move(name))
{
}

chip_id_lookup_t::module_info_t::module_info_t(DeviceSupported_t* device, const std::string& moduleName)
    : device_(device), component_(moduleName)
{
    TraceModule_t* traceModule = device_->GetTraceModule(moduleName);
    if (traceModule != nullptr) {
        name_ = traceModule->GetName();
        type_ = traceModule->GetTypeName();
        version_ = traceModule->GetVersion();
    }
    LoadMappings();
}

chip_id_lookup_t::module_info_t::~module_info_t() = default;

void chip_id_lookup_t::module_info_t::LoadMapping(const std::string& key)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    device_->GetModuleMappingValue(component_, name_, key, pairs);
    if (pairs.empty()) {
        return;
    }
    std::vector<mapping_info_t>& entries = mappings_[key];
    for (auto& pair : pairs) {
        entries.emplace_back(std::move(pair.first), std::move(pair.second));
    }
}

void chip_id_lookup_t::module_info_t::LoadMappings()
{
    std::vector<std::string> keys;
    device_->GetModuleMapping(component_, name_, keys);
    for (const std::string& key : keys) {
        LoadMapping(key);
    }
}

void chip_id_lookup_t::module_info_t::GetPropertyItems(std::vector<ChipIdItem*>& items, const std::string& key)
{
    items.clear();
    const auto found = mappings_.find(key);
    if (found == mappings_.end()) {
        return;
    }
    for (mapping_info_t& entry : found->second) {
        items.push_back(&entry);
    }
}

void chip_id_lookup_t::module_info_t::GetMappingKeys(std::vector<std::string>& keys)
{
    keys.clear();
    for (const auto& entry : mappings_) {
        keys.push_back(entry.first);
    }
}

std::string chip_id_lookup_t::module_info_t::GetValueOf(const std::string& characteristic)
{
    const auto found = mappings_.find(name_);
    if (found != mappings_.end()) {
        for (const mapping_info_t& entry : found->second) {
            if (entry.GetName() == characteristic) {
                return entry.GetValue();
            }
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceSupported_t::chip_id_lookup_t::module_info_t::GetValueOf",
                 "Unable to find exception mapping for (%s,%s)", name_.c_str(), characteristic.c_str());
    return "";
}

chip_id_lookup_t::module_info_old_t::module_info_old_t(DeviceSupported_t* device, const std::string& sourceName,
                                                       const std::string& moduleName)
    : module_info_t(device, sourceName, moduleName)
{
    LoadMappings();
}

void chip_id_lookup_t::module_info_old_t::GetPropertyItems(std::vector<ChipIdItem*>& items, const std::string& key)
{
    if (!HoldsKey(key)) {
        LoadMapping(key);
    }
    module_info_t::GetPropertyItems(items, key);
}

chip_id_lookup_t::source_info_t::source_info_t(DeviceSupported_t* device, const std::string& sourceName)
    : device_(device), name_(sourceName)
{
    std::vector<std::string> moduleNames;
    device_->GetModuleCharacteristics(sourceName, moduleNames);
    for (const std::string& moduleName : moduleNames) {
        modules_[moduleName] = std::make_unique<module_info_old_t>(device_, sourceName, moduleName);
    }
}

chip_id_lookup_t::source_info_t::~source_info_t() = default;

bool chip_id_lookup_t::source_info_t::IsStmMaster()
{
    if (device_->IsDisconnected()) {
        return false;
    }
    std::string error;
    return device_->IsStmMaster(name_, error);
}

void chip_id_lookup_t::source_info_t::GetModules(std::vector<ChipIdEntry*>& modules)
{
    modules.clear();
    for (const auto& entry : modules_) {
        modules.push_back(entry.second.get());
    }
}

std::string chip_id_lookup_t::source_info_t::GetCharacteristic(const std::string& characteristic)
{
    std::string value;
    std::string error;
    if (!device_->GetCharacteristicValue(name_, characteristic, value, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceSupported_t::chip_id_lookup_t::source_info_t::GetCharacteristic",
                     "%s", error.c_str());
    }
    return value;
}

ChipIdEntry* chip_id_lookup_t::source_info_t::FindModule(const std::string& moduleName)
{
    const auto found = modules_.find(moduleName);
    return found != modules_.end() ? found->second.get() : nullptr;
}

chip_id_lookup_t::trace_route_info_t::trace_route_info_t(DeviceSupported_t* device, const std::string& sourceName,
                                                         const std::string& receiverName)
    : device_(device), sourceName_(sourceName), receiverName_(receiverName)
{
    std::string error;
    if (device_->GetTraceRoute(sourceName_, receiverName_, error) == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceSupported_t::chip_id_lookup_t::trace_route_info_t",
                     "Error retrieving trace route: %s", error.c_str());
        throw std::runtime_error(error);
    }
}

chip_id_lookup_t::trace_route_info_t::~trace_route_info_t() = default;

ChipIdEntry* chip_id_lookup_t::trace_route_info_t::GetSourceInfo()
{
    if (source_ == nullptr) {
        source_ = std::make_unique<source_info_t>(device_, sourceName_);
    }
    return source_.get();
}

ChipIdEntry* chip_id_lookup_t::trace_route_info_t::GetModuleData()
{
    return RouteModule(sink_, kSinkModule);
}

ChipIdEntry* chip_id_lookup_t::trace_route_info_t::GetPresence()
{
    return RouteModule(pinMapper_, kPinMappingModule);
}

chip_id_lookup_t::module_info_t* chip_id_lookup_t::trace_route_info_t::RouteModule(
    std::unique_ptr<module_info_t>& cached, std::int32_t kind)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::chip_id_lookup_t::trace_route_info_t";
    if (cached != nullptr) {
        return cached.get();
    }
    std::string error;
    TraceRoute_t* route = device_->GetTraceRoute(sourceName_, receiverName_, error);
    if (route == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Error retrieving trace route: %s", error.c_str());
        return nullptr;
    }
    std::vector<TraceModule_t*> modules;
    route->GetModules(kind, modules);
    if (modules.empty() || modules.front() == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Error finding trace sink: %s", error.c_str());
        return nullptr;
    }
    try {
        cached = std::make_unique<module_info_t>(device_, modules.front()->GetName());
    } catch (const std::runtime_error& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Exception when creating module: %s", failure.what());
    } catch (...) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", "Unknown exception when creating module");
    }
    return cached.get();
}

}  // namespace EvxTrace
