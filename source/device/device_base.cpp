#include "device_base.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "EmuTgtLink.h"
#include "operation_side.h"
#include "platform_base.h"
#include "platform_log.h"
#include "target_adapter_loader.h"
#include "target_base.h"
#include "trace_faces.h"
#include "trace_receiver.h"
#include "trace_route_platform.h"
#include "trace_status_listener.h"

namespace EvxTrace {

namespace {

const struct {
    ComponentType_t type;
    const char* text;
} kComponentTypeTexts[] = {
    {ComponentUndefined, "Undefined"},
    {ComponentDevice, "Device"},
    {ComponentCoreBay, "CoreBay"},
    {ComponentDebugCell, "DebugCell"},
    {ComponentSubSystem, "SubSystem"},
    {ComponentArmv7m, "Armv7m"},
    {ComponentArmv7r, "Armv7r"},
    {ComponentArmv7a, "Armv7a"},
    {ComponentArmv8a, "Armv8a"},
    {ComponentArmv8m, "Armv8m"},
    {ComponentQ8x, "Q8x"},
    {ComponentQ5x, "Q5x"},
    {ComponentTraceBuffer, "Trace Buffer"},
    {ComponentTallySet, "TallySet"},
    {ComponentTallySet2, "TallySet2"},
    {ComponentBusWatch, "BusWatch"},
    {ComponentBusWatch2, "BusWatch2"},
    {ComponentTpiu, "Tpiu"},
    {ComponentDrm, "Drm"},
    {ComponentTraceFunnel, "Trace Funnel"},
    {ComponentTraceReplicator, "Trace Replicator"},
    {ComponentDap, "Dap"},
    {ComponentTapSel, "TapSel"},
    {ComponentPll, "Pll"},
    {ComponentTraceExportClock, "Trace Export Clock"},
    {ComponentStm, "STM"},
    {ComponentCsCti, "CsCTi"},
    {ComponentGtc, "GTC"},
    {ComponentTraceAggregator, "Trace Aggregator"},
    {ComponentMtb, "Mtb"},
    {ComponentRingAccelerator, "Ring Accelerator"},
};

// The one STM component that the instance number may map.
constexpr const char* kSystemStmLocalName = "SystemStm";
constexpr const char* kAtbIdCharacteristic = "DEV_CHAR_ATB_ID";
constexpr const char* kAtbIdAttribute = "ATBID";
constexpr int32_t kDecimalValueType = 2;

const char* SuccessText(bool success)
{
    return success ? "Success" : "Failed";
}

const char* TrueText(bool value)
{
    return value ? "True" : "False";
}

// Everything up to the last '/', then up to the last '\' of the rest, cut.
std::string LastPathComponent(const std::string& name)
{
    std::string rest = name.substr(name.find_last_of('/') + 1);
    return rest.substr(rest.find_last_of('\\') + 1);
}

// The whole text as an unsigned decimal number that fits 32 bits.
bool ParseDecimal(const std::string& text, uint32_t& number)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, number);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

// Entry and "Success"/"Failed" exit records around a call on the route of
// (CPU, receiver); false without a route, which is then not called.
template <typename RouteCall>
bool ForwardToRoute(IDevicePlatform_t& device, const char* function, const std::string& cpuName,
                    const std::string& receiverName, std::string& error, RouteCall call)
{
    PLATFORM_LOG_ENTRY(function);
    TraceRoutePlatform_t* route = device.GetTraceRoute(cpuName, receiverName, error);
    const bool result = route != nullptr && call(*route);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s", SuccessText(result));
    return result;
}

}  // namespace

DeviceBase_t::DeviceBase_t(const std::string& name, PlatformBase_t* platform, int32_t deviceId)
    : platform_(platform), name_(name), deviceId_(deviceId)
{
}

DeviceBase_t::~DeviceBase_t()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::~DeviceBase_t";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying device %s", name_.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying %d trace routes", static_cast<int>(routes_.size()));
    // A route's destructor reports back (OnTraceRouteDestroyed) and may still
    // publish status, so each entry is cleared before its route goes.
    for (auto& entry : routes_) {
        delete std::exchange(entry.second, nullptr);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying %d targets", static_cast<int>(components_.size()));
    for (auto& entry : components_) {
        delete std::exchange(entry.second.target, nullptr);
    }
    if (platform_ != nullptr) {
        platform_->OnDeviceDestroyed(name_);
    }
    targetAdapterLoader_.reset();
    xtriggerManager_.reset();
}

void DeviceBase_t::Release()
{
    delete this;
}

// ---------------------------------------------------------------------------
// Component registry and names

void DeviceBase_t::RegisterComponent(const std::string& localName, ComponentType_t type, const std::string& parent,
                                     uint32_t processorId, uint32_t processorIdMask, int32_t instance,
                                     uint32_t traceId, uint64_t baseAddress)
{
    Component_t component;
    component.parent = parent;
    component.type = type;
    component.processorId = processorId;
    component.processorIdMask = processorIdMask;
    component.instance = instance;
    component.traceId = traceId;
    component.baseAddress = baseAddress;
    component.globalName = localName;
    if (!components_.emplace(localName, std::move(component)).second) {
        throw std::runtime_error("Internal Error (DeviceBase_t::RegisterComponent): localName already exists:" +
                                 localName);
    }
}

void DeviceBase_t::SetCharacteristic(const std::string& name, const std::string& key, const std::string& value)
{
    if (Component_t* component = FindComponent(name)) {
        component->characteristics[key] = value;
    }
}

bool DeviceBase_t::LookupComponentCharacteristic(const std::string& name, const std::string& key, std::string& value)
{
    Component_t* component = FindComponent(name);
    if (component == nullptr) {
        return false;
    }
    const auto found = component->characteristics.find(key);
    if (found == component->characteristics.end()) {
        return false;
    }
    value = found->second;
    return true;
}

DeviceBase_t::Component_t* DeviceBase_t::FindComponent(const std::string& name)
{
    const auto found = components_.find(GetLocalName(name));
    return found != components_.end() ? &found->second : nullptr;
}

std::string DeviceBase_t::GetLocalName(const std::string& name)
{
    const std::shared_lock<std::shared_mutex> reading(namesLock_);
    const auto mapped = globalNames_.find(name);
    if (mapped != globalNames_.end()) {
        return mapped->second;
    }
    std::string localName = LastPathComponent(name);
    return components_.count(localName) != 0 ? localName : std::string();
}

std::string DeviceBase_t::GetGlobalName(const std::string& name)
{
    const std::shared_lock<std::shared_mutex> reading(namesLock_);
    if (globalNames_.count(name) != 0) {
        return name;
    }
    const auto found = components_.find(LastPathComponent(name));
    return found != components_.end() ? found->second.globalName : std::string();
}

std::string DeviceBase_t::GetComponentTypeName(ComponentType_t type)
{
    for (const auto& row : kComponentTypeTexts) {
        if (row.type == type) {
            return row.text;
        }
    }
    return "Unknown";
}

int DeviceBase_t::GetNumChildComponents(const std::string& parentName)
{
    const std::string parent = GetLocalName(parentName);
    return static_cast<int>(std::count_if(components_.begin(), components_.end(),
                                          [&](const auto& entry) { return entry.second.parent == parent; }));
}

int DeviceBase_t::GetNumComponentsOfType(const std::string& parentName, ComponentType_t type)
{
    const std::string parent = GetLocalName(parentName);
    return static_cast<int>(std::count_if(components_.begin(), components_.end(), [&](const auto& entry) {
        return entry.second.type == type &&
               (parentName.empty() || entry.second.parent.find(parent) != std::string::npos);
    }));
}

int DeviceBase_t::GetChildComponents(const std::string& parentName, std::string* names, int capacity)
{
    if (names == nullptr) {
        return 0;
    }
    const std::string parent = GetLocalName(parentName);
    int stored = 0;
    for (auto entry = components_.begin(); entry != components_.end() && stored < capacity; ++entry) {
        if (entry->second.parent != parent) {
            continue;
        }
        std::string globalName = GetGlobalName(entry->first);
        if (!globalName.empty()) {
            names[stored++] = std::move(globalName);
        }
    }
    for (int index = stored; index < capacity; ++index) {
        names[index].clear();
    }
    return stored;
}

int DeviceBase_t::GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                                      int capacity)
{
    if (names == nullptr) {
        return 0;
    }
    const std::string parent = GetLocalName(parentName);
    int stored = 0;
    for (auto entry = components_.begin(); entry != components_.end() && stored < capacity; ++entry) {
        if (entry->second.type != type ||
            (!parentName.empty() && entry->second.parent.find(parent) == std::string::npos)) {
            continue;
        }
        std::string globalName = GetGlobalName(entry->first);
        if (!globalName.empty()) {
            names[stored++] = std::move(globalName);
        }
    }
    return stored;
}

ComponentType_t DeviceBase_t::GetComponentType(const std::string& name)
{
    const Component_t* component = FindComponent(name);
    return component != nullptr ? component->type : ComponentUndefined;
}

std::string DeviceBase_t::GetComponentParent(const std::string& name)
{
    const Component_t* component = FindComponent(name);
    return component != nullptr ? component->parent : std::string();
}

std::string DeviceBase_t::GetName()
{
    return name_;
}

int32_t DeviceBase_t::GetDeviceId()
{
    return deviceId_;
}

void DeviceBase_t::RegisterGlobalComponent(const std::string& globalName, uint32_t processorId, int32_t instance,
                                           uint64_t baseAddress, uint32_t traceId)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::RegisterGlobalComponent";
    if (globalNames_.count(globalName) != 0) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Mapping %s to local component", globalName.c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "ProcId=0x%x, instance=%d, base_address=0x%llx, trace_id=%d",
                 processorId, instance, static_cast<unsigned long long>(baseAddress), static_cast<int>(traceId));

    // The first candidate in local-name order that matches by base address,
    // instance or trace id is taken; later candidates are not looked at.
    for (const auto& [localName, component] : components_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Checking : %s. proc_id=0x%x, proc_id mask=0x%x.",
                     localName.c_str(), component.processorId, component.processorIdMask);
        if ((component.processorId & component.processorIdMask) != (processorId & component.processorIdMask)) {
            continue;
        }
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s is a candidate!", localName.c_str());
        if (baseAddress != 0 && MatchBaseAddress(component.baseAddress, baseAddress)) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using base address : %s.",
                         localName.c_str());
            MapGlobalName(globalName, localName);
            return;
        }
        if (instance == component.instance) {
            if (component.type != ComponentStm || localName == kSystemStmLocalName) {
                PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using instance number : %s.",
                             localName.c_str());
                MapGlobalName(globalName, localName);
                return;
            }
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "STM not specified as %s. Skipping global name mapping : %s.",
                         kSystemStmLocalName, localName.c_str());
            continue;
        }
        if (traceId != 0 && traceId == component.traceId) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using trace id : %s.", localName.c_str());
            MapGlobalName(globalName, localName);
            return;
        }
    }

    // Processors that the table does not identify: ask each target for its
    // core's identity.
    for (const auto& [localName, component] : components_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Rechecking : %s using family/subfamily", localName.c_str());
        CpuInfo_t info;
        std::string error;
        if (!GetCpuInfo(localName, info, error) || instance != component.instance) {
            continue;
        }
        const uint32_t familyId = ((info.family & 0x3FFu) << 22) | ((info.subfamily & 0xFFFu) << 10);
        if (info.cpuId == processorId || familyId == processorId) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using family/subfamily : %s.",
                         localName.c_str());
            MapGlobalName(globalName, localName);
            return;
        }
    }
}

void DeviceBase_t::MapGlobalName(const std::string& globalName, const std::string& localName)
{
    const std::unique_lock<std::shared_mutex> writing(namesLock_);
    globalNames_[globalName] = localName;
    components_[localName].globalName = globalName;
}

bool DeviceBase_t::MatchBaseAddress(uint64_t registeredAddress, uint64_t givenAddress)
{
    return registeredAddress == givenAddress;
}

// ---------------------------------------------------------------------------
// Characteristics

bool DeviceBase_t::ListCharacteristicKeys(const std::string& name, const std::string& prefix, NameList& keys)
{
    keys.clear();
    const Component_t* component = FindComponent(name);
    if (component == nullptr) {
        return false;
    }
    const std::string marker = prefix + "$";
    for (const auto& entry : component->characteristics) {
        const std::size_t found = entry.first.find(marker);
        if (found == std::string::npos) {
            continue;
        }
        const std::size_t start = found + marker.size();
        const std::size_t end = entry.first.find('$', start);
        std::string segment = entry.first.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!segment.empty()) {
            keys.push_back(std::move(segment));
        }
    }
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return !keys.empty();
}

void DeviceBase_t::GetModuleCharacteristics(const std::string& name, NameList& modules)
{
    ListCharacteristicKeys(name, "MODULE", modules);
}

void DeviceBase_t::GetModuleMapping(const std::string& name, const std::string& module, NameList& mappings)
{
    ListCharacteristicKeys(name, "MODULE$" + module + "$MAPPING", mappings);
}

void DeviceBase_t::GetModuleMappingValue(const std::string& name, const std::string& module,
                                         const std::string& mapping, NameValueList& values)
{
    const std::string prefix = "MODULE$" + module + "$MAPPING$" + mapping;
    NameList entries;
    ListCharacteristicKeys(name, prefix, entries);
    for (const std::string& entry : entries) {
        std::string value;
        if (LookupComponentCharacteristic(name, prefix + "$" + entry, value)) {
            values.emplace_back(entry, value);
        }
    }
}

bool DeviceBase_t::LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                                        std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::LookupCharacteristic";
    PLATFORM_LOG_ENTRY(kFunction);
    bool found = false;
    if (key == kAtbIdCharacteristic) {
        uint32_t atbId = 0;
        found = GetAtId(cpuName, atbId, error);
        if (found) {
            char text[16];
            std::snprintf(text, sizeof text, "%x", atbId);
            value = text;
        }
    } else if (TargetBase_t* target = GetTarget(cpuName, error)) {
        TraceConfig_t* config = target->GetTraceConfig();
        found = config != nullptr && config->LookupCharacteristic(cpuName, key, value, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(found));
    return found;
}

// ---------------------------------------------------------------------------
// Targets

TargetBase_t* DeviceBase_t::GetTarget(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTarget";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    const auto found = components_.find(localName);
    TargetBase_t* target = found != components_.end() ? found->second.target : nullptr;
    if (target == nullptr) {
        target = CreateTarget(localName, error);
        // The device owns what it made; a derived device that makes a
        // target for an unregistered name gets a bare record for it.
        if (target != nullptr) {
            const std::unique_lock<std::shared_mutex> writing(namesLock_);
            components_[localName].target = target;
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning target %p for %s", static_cast<void*>(target),
                 cpuName.c_str());
    return target;
}

void DeviceBase_t::OnTargetDestroyed(const std::string& targetName)
{
    const auto found = components_.find(GetLocalName(targetName));
    if (found != components_.end()) {
        found->second.target = nullptr;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTargetDestroyed",
                 "Target %s was removed from target map", targetName.c_str());
}

std::vector<TargetBase_t*> DeviceBase_t::GetTargets()
{
    std::vector<TargetBase_t*> targets;
    for (const auto& entry : components_) {
        if (entry.second.target != nullptr) {
            targets.push_back(entry.second.target);
        }
    }
    return targets;
}

bool DeviceBase_t::GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetCpuInfo";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = GetTarget(cpuName, error);
    if (target != nullptr) {
        target->GetCpuInfo(info);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", SuccessText(target != nullptr));
    return target != nullptr;
}

bool DeviceBase_t::SupportsDebug(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SupportsDebug";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    TargetBase_t* target = GetTarget(localName, error);
    const bool supported = target != nullptr && target->SupportsDebug();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(supported));
    return supported;
}

bool DeviceBase_t::SupportsTrace(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SupportsTrace";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    TargetBase_t* target = GetTarget(localName, error);
    const bool supported = target != nullptr && target->SupportsTrace();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(supported));
    return supported;
}

void DeviceBase_t::SetSystemStmName(const std::string& localName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::SetSystemStmName";
    PLATFORM_LOG_ENTRY(kFunction);
    systemStmName_ = localName;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returns");
}

TargetBase_t* DeviceBase_t::GetSystemStm()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetSystemStm";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = nullptr;
    if (!systemStmName_.empty()) {
        std::string error;
        target = GetTarget(systemStmName_, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning system stm %p", static_cast<void*>(target));
    return target;
}

bool DeviceBase_t::IsStmMaster(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::IsStmMaster";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = GetTarget(cpuName, error);
    TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
    const bool master = source != nullptr && source->IsStmMaster();
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(master));
    return master;
}

bool DeviceBase_t::SetStmSetting(const StmSetting_t& setting)
{
    if (setting.firstCode > 4 || setting.secondCode > 11) {
        return false;
    }
    stmSetting_ = setting;
    return true;
}

bool DeviceBase_t::GetAtId(const std::string& cpuName, uint32_t& atbId, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetAtId";
    PLATFORM_LOG_ENTRY(kFunction);
    bool found = false;
    uint32_t id = 0;
    if (stmSetting_.firstCode == 1) {
        TargetBase_t* target = GetTarget(cpuName, error);
        TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
        if (source != nullptr) {
            id = source->GetAtid();
            found = true;
        }
    } else {
        found = GetAtIdFromRoute(cpuName, id, error);
    }
    if (found) {
        atbId = id;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, " %s - Atid = %d", TrueText(found),
                 static_cast<int>(found ? id : 0));
    return found;
}

bool DeviceBase_t::GetAtIdFromRoute(const std::string& cpuName, uint32_t& atbId, std::string& error)
{
    // Routes are made for the CPU's local name, which is what they report.
    RouteList routes;
    GetTraceRoutes(cpuName, routes);
    const std::string localName = GetLocalName(cpuName);
    for (TraceRoutePlatform_t* route : routes) {
        if (route->GetSourceName() != localName || !route->IsConnected()) {
            continue;
        }
        std::string value;
        int32_t valueType = kDecimalValueType;
        return route->GetTraceAttribute(kAtbIdAttribute, value, valueType, error) && ParseDecimal(value, atbId);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Per-CPU objects

OperationServerDevice_t* DeviceBase_t::GetEvxOperationServer(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetEvxOperationServer";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    OperationServerDevice_t* server =
        SupportsDebug(localName) ? CreateEvxOperationServer(this, localName) : nullptr;
    if (server == nullptr) {
        error = "Evx Not Supported";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning evx operation server %p",
                 static_cast<void*>(server));
    return server;
}

OperationServerDevice_t* DeviceBase_t::GetCaptureOperationServer(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetCaptureOperationServer";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    OperationServerDevice_t* server =
        SupportsTrace(localName) ? CreateCaptureOperationServer(this, localName) : nullptr;
    if (server == nullptr) {
        error = "Trace Not Supported";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning capture operation server %p",
                 static_cast<void*>(server));
    return server;
}

SyncModeDevice_t* DeviceBase_t::GetSyncMode(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetSyncMode";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    SyncModeDevice_t* syncMode = SupportsDebug(localName) ? CreateSyncMode(this, localName) : nullptr;
    if (syncMode == nullptr) {
        error = "SyncMode Not Supported";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning sync mode %p", static_cast<void*>(syncMode));
    return syncMode;
}

StepPastBpDevice_t* DeviceBase_t::GetStepPastBp(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetStepPastBp";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    StepPastBpDevice_t* stepPastBp = SupportsDebug(localName) ? CreateStepPastBp(this, localName) : nullptr;
    if (stepPastBp == nullptr) {
        error = "StepPastBp Not Supported";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning step past bp %p", static_cast<void*>(stepPastBp));
    return stepPastBp;
}

// ---------------------------------------------------------------------------
// Cross-triggers

XTriggerManager_t* DeviceBase_t::GetXTriggerManager(std::string& error)
{
    if (xtriggerManager_ == nullptr) {
        xtriggerManager_.reset(CreateXTriggerManager(this, error));
    }
    // Targets made since the last call may bring infrastructure.
    if (xtriggerManager_ != nullptr) {
        UpdateXTriggerChannels(*xtriggerManager_);
    }
    return xtriggerManager_.get();
}

void DeviceBase_t::GetXTriggerRoutes(std::vector<XTriggerRoute_t>& routes)
{
    routes = xtriggerRoutes_;
}

void DeviceBase_t::AddXTriggerRoute(const XTriggerRoute_t& route)
{
    const bool action = route.direction == 1 && route.function >= 14 && route.function <= 19;
    const bool event = route.direction == 0 && route.function < 13;
    if (action || event) {
        xtriggerRoutes_.push_back(route);
    }
}

// ---------------------------------------------------------------------------
// Target adapters

TargetAdapterLoader* DeviceBase_t::GetTargetAdapterLoader()
{
    if (targetAdapterLoader_ == nullptr) {
        targetAdapterLoader_ = std::make_unique<TargetAdapterLoader>();
    }
    return targetAdapterLoader_.get();
}

Qx::Kel::Lumen::TargetAdapter* DeviceBase_t::GetTargetAdapter(const std::string& cpuName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTargetAdapter";
    PLATFORM_LOG_ENTRY(kFunction);
    // The library knows processors by the debug session's names.
    const std::string globalName = GetGlobalName(cpuName);
    Qx::Kel::Lumen::TargetAdapter* adapter =
        globalName.empty() ? nullptr : GetTargetAdapterLoader()->NewTgtAccess(globalName);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning target adapter %p", static_cast<void*>(adapter));
    return adapter;
}

Qx::Kel::Lumen::ArmTargetAdapter* DeviceBase_t::ToArmTargetAdapter(Qx::Kel::Lumen::TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        return nullptr;
    }
    if (auto* armAdapter = dynamic_cast<Qx::Kel::Lumen::ArmTgtAccess*>(adapter)) {
        return armAdapter;
    }
    return static_cast<Qx::Kel::Lumen::ArmTargetAdapter*>(adapter->GetInterface(0));
}

// ---------------------------------------------------------------------------
// Probe settings

void DeviceBase_t::SetProbeConnection(const std::string& probeDriver, const std::string& probePort)
{
    probeDriver_ = probeDriver;
    probePort_ = probePort;
}

void DeviceBase_t::SetJtagMode(const std::string& mode)
{
    jtagMode_ = mode;
}

// ---------------------------------------------------------------------------
// Trace routes and receivers

void DeviceBase_t::AddRouteKey(const std::string& cpuLocalName, const std::string& receiverName)
{
    // A route made already stays: declaring it again must not lose it.
    routes_.emplace(RouteKey(cpuLocalName, receiverName), nullptr);
}

TraceRoutePlatform_t* DeviceBase_t::GetTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                  std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTraceRoute";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    TraceRoutePlatform_t* route = nullptr;
    const auto entry = routes_.find(RouteKey(localName, receiverName));
    if (entry == routes_.end()) {
        error = "Trace Route not supported";
    } else if (entry->second != nullptr) {
        route = entry->second;
    } else {
        route = CreateTraceRoute(localName, receiverName, error);
        entry->second = route;
        if (route == nullptr) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        }
    }
    if (route == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Trace not created: %s", error.c_str());
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Trace not created");
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning trace route %p", static_cast<void*>(route));
    }
    return route;
}

bool DeviceBase_t::TraceRouteExists(const std::string& cpuName, const std::string& receiverName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::TraceRouteExists";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    const bool exists = GetTraceRoute(cpuName, receiverName, error) != nullptr;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", exists ? "Exists" : "Does not exist");
    return exists;
}

void DeviceBase_t::OnTraceRouteDestroyed(const std::string& cpuName, const std::string& receiverName)
{
    const auto found = routes_.find(RouteKey(GetLocalName(cpuName), receiverName));
    if (found != routes_.end()) {
        found->second = nullptr;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTraceRouteDestroyed",
                 "Trace route %s:%s removed from trace route map", cpuName.c_str(), receiverName.c_str());
}

bool DeviceBase_t::DisconnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::DisconnectTrace", cpuName, receiverName, error,
                          [](TraceRoutePlatform_t& route) {
                              route.Disconnect();
                              return true;
                          });
}

bool DeviceBase_t::ConnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ConnectTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Connect(error); });
}

bool DeviceBase_t::ConfigureTrace(const std::string& cpuName, const std::string& receiverName,
                                  const std::string& configuration, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ConfigureTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.SetConfiguration(configuration, error); });
}

bool DeviceBase_t::StopTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::StopTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Disable(error); });
}

bool DeviceBase_t::StartTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    // A start always begins with an empty buffer.
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::StartTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Enable(true, error); });
}

bool DeviceBase_t::ResetTrace(const std::string& cpuName, const std::string& receiverName, bool flag,
                              std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ResetTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Reset(flag, error); });
}

bool DeviceBase_t::GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                     const std::string& attributeName, std::string& value, int32_t& valueType,
                                     std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::GetTraceAttribute", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) {
                              return route.GetTraceAttribute(attributeName, value, valueType, error);
                          });
}

bool DeviceBase_t::SetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                     const std::string& attributeName, const std::string& value, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::SetTraceAttribute", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) {
                              return route.SetTraceAttribute(attributeName, value, error);
                          });
}

bool DeviceBase_t::ReadTraceData(const std::string& cpuName, const std::string& receiverName, uint64_t firstSample,
                                 uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::ReadTraceData";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const bool result =
        route != nullptr && route->ReadData(firstSample, sampleCount, buffer, samplesRead, error);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s - samples read = %d", SuccessText(result),
                 route != nullptr ? static_cast<int>(samplesRead) : 0);
    return result;
}

uint64_t DeviceBase_t::AvailableTraceData(const std::string& cpuName, const std::string& receiverName,
                                          std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AvailableTraceData";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const uint64_t available = route != nullptr ? route->DataAvailable() : 0;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Available samples = %d", static_cast<int>(available));
    return available;
}

bool DeviceBase_t::GetDspStreamDecoderInfo(const std::string& cpuName, const std::string& receiverName,
                                           int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                           std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetDspStreamDecoderInfo";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const bool result =
        route != nullptr && route->GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction,
                 "Return success(%s), dataType(%d), dataFormat(%d), decoderName(%s)", result ? "true" : "false",
                 route != nullptr ? dataType : 0, route != nullptr ? dataFormat : 0,
                 route != nullptr ? decoderName.c_str() : "");
    return result;
}

IDevicePlatform_t::NameList DeviceBase_t::AssociatedReceivers(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AssociatedReceivers";
    PLATFORM_LOG_ENTRY(kFunction);
    error.clear();
    const std::string localName = GetLocalName(cpuName);
    NameList receivers;
    for (const auto& [key, route] : routes_) {
        if (key.first == localName && route != nullptr && route->IsConnected()) {
            receivers.push_back(route->GetReceiverType());
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Return receiver list of length %d",
                 static_cast<int>(receivers.size()));
    return receivers;
}

void DeviceBase_t::GetTraceRoutes(const std::string& cpuName, RouteList& routes)
{
    const std::string localName = GetLocalName(cpuName);
    CollectTraceRoutes(&localName, routes);
}

void DeviceBase_t::GetTraceRoutes(RouteList& routes)
{
    CollectTraceRoutes(nullptr, routes);
}

void DeviceBase_t::CollectTraceRoutes(const std::string* cpuLocalName, RouteList& routes)
{
    for (auto& [key, route] : routes_) {
        if (cpuLocalName != nullptr && key.first != *cpuLocalName) {
            continue;
        }
        if (route == nullptr) {
            std::string error;
            route = CreateTraceRoute(key.first, key.second, error);
            if (route == nullptr) {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceBase_t::GetTraceRoutes", "%s", error.c_str());
            }
        }
        if (route != nullptr) {
            routes.push_back(route);
        }
    }
}

void DeviceBase_t::OnTargetStateChange(const std::string& cpuName, int32_t state)
{
    const std::string localName = GetLocalName(cpuName);
    for (const auto& entry : routes_) {
        if (entry.second != nullptr) {
            entry.second->OnTargetStateChange(localName, state);
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTargetStateChange", "Processed state %d for CPU %s",
                 state, cpuName.c_str());
}

Trace::Receiver_t* DeviceBase_t::GetReceiver(const std::string& receiverName, const std::string& cpuName,
                                             std::string& error)
{
    const auto found = receivers_.find(receiverName);
    if (found != receivers_.end()) {
        return found->second;
    }
    Trace::Receiver_t* receiver = CreateReceiver(receiverName, cpuName, error);
    if (receiver != nullptr) {
        receivers_[receiverName] = receiver;
    }
    return receiver;
}

IDevicePlatform_t::NameList DeviceBase_t::AvailableReceivers(const std::string& cpuName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AvailableReceivers";
    PLATFORM_LOG_ENTRY(kFunction);
    NameList receivers;
    const Component_t* component = FindComponent(cpuName);
    TargetBase_t* target = component != nullptr ? component->target : nullptr;
    TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
    if (source != nullptr) {
        receivers = source->AvailableReceivers();
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %d available receivers",
                 static_cast<int>(receivers.size()));
    return receivers;
}

void DeviceBase_t::SetChannelServer(TraceStatusListener_t* listener)
{
    // Waits for a report in progress on the previous sink, so that the
    // session may delete it as soon as this returns.
    std::lock_guard<std::mutex> lock(sinkLock_);
    sink_ = listener;
}

void DeviceBase_t::NotifyChannelServer(const std::string& cpuName, const std::string& receiverName,
                                       const TraceStatus_t& status)
{
    const std::string globalName = GetGlobalName(cpuName);
    std::lock_guard<std::mutex> lock(sinkLock_);
    if (sink_ != nullptr) {
        sink_->OnTraceStatusChange(globalName, receiverName, status);
    }
}

}  // namespace EvxTrace
