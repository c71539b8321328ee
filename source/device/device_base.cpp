// The device base: its life, the component registry, the names of the debug
// session and the components' characteristics. The targets and per-CPU
// objects are in device_targets.cpp, the trace routes and their status in
// device_routes.cpp.
#include "device_base.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "device_log_texts.h"
#include "id_layouts.h"
#include "platform_base.h"
#include "platform_log.h"
#include "target_adapter_loader.h"
#include "target_base.h"
#include "trace_faces.h"
#include "trace_route_platform.h"

namespace EvxTrace {

namespace {

// Searched from the top by GetComponentTypeName. A type without a row comes out as "Unknown",
// which differs from the "Undefined" of ComponentUndefined.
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
// LookupCharacteristic answers this key from GetAtId and does not ask the target's trace
// configuration.
constexpr const char* kAtbIdCharacteristic = "DEV_CHAR_ATB_ID";

// Everything up to the last '/', then up to the last '\' of the rest, cut.
std::string LastPathComponent(const std::string& name)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "a/b\c" becomes "b\c" and then "c"; a name that ends in a separator becomes empty.
    std::string rest = name.substr(name.find_last_of('/') + 1);
    return rest.substr(rest.find_last_of('\\') + 1);
}

}  // namespace

DeviceBase_t::DeviceBase_t(const std::string& name, PlatformBase_t* platform, int32_t deviceId)
    : platform_(platform), name_(name), deviceId_(deviceId)
{
}

// The order matters: routes go while their targets still exist, then the targets, then the
// platform is told, and the adapter loader and xtrigger manager go last. The platform is not owned
// and may be null.
DeviceBase_t::~DeviceBase_t()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::~DeviceBase_t";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying device %s", name_.c_str());
    DestroyRoutes();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Destroying %d targets", static_cast<int>(components_.size()));
    for (auto& entry : components_) {
        // Only the target is released; the component entries stay in the registry, so names still
        // resolve while the remaining targets are destroyed.
        entry.second.target.reset();
    }
    if (platform_ != nullptr) {
        platform_->OnDeviceDestroyed(name_);
    }
    targetAdapterLoader_.reset();
    xtriggerManager_.reset();
}

void DeviceBase_t::DestroyRoutes()
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::DestroyRoutes", "Destroying %d trace routes",
                 static_cast<int>(routes_.size()));
    // A route's destructor reports back (OnTraceRouteDestroyed) and may still
    // publish status; reset clears each entry before its route goes. Routes
    // go before the targets they trace.
    for (auto& entry : routes_) {
        // The emptied entries stay in the map, which keeps this loop's iteration valid; a second
        // call finds null pointers and destroys nothing more.
        entry.second.reset();
    }
}

void DeviceBase_t::Release()
{
    // The device must have been created with new, and the caller's pointer is dead once this
    // returns.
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
    // The local name stands in until MapGlobalName sets a session name, so GetGlobalName has an
    // answer for unmapped components too.
    component.globalName = localName;
    // emplace does not replace an entry, so a duplicate local name leaves the first registration
    // intact and throws. No lock is taken here, so registration has to be finished before other
    // threads look names up.
    if (!components_.emplace(localName, std::move(component)).second) {
        throw std::runtime_error("Internal Error (DeviceBase_t::RegisterComponent): localName already exists:" +
                                 localName);
    }
}

// Takes the first match in the registry's order. The parent is compared as a local name exactly as
// registered, so a session name or a path will not match here. Empty when there is no such child.
std::string DeviceBase_t::FirstChildOfType(const std::string& parentLocalName, ComponentType_t type) const
{
    const std::shared_lock<std::shared_mutex> reading(namesLock_);
    for (const auto& [localName, component] : components_) {
        if (component.parent == parentLocalName && component.type == type) {
            return localName;
        }
    }
    return std::string();
}

void DeviceBase_t::SetCharacteristic(const std::string& name, const std::string& key, const std::string& value)
{
    // A value for an unknown component is dropped silently; for a known one it replaces any
    // earlier value under the same key.
    if (Component_t* component = FindComponent(name)) {
        component->characteristics[key] = value;
    }
}

// Reads what SetCharacteristic stored. On false, for an unknown component or key, value keeps its
// old content.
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

// Accepts any name that GetLocalName can resolve. The shared lock is held only during that
// resolution, so the returned pointer is used without it, and callers must not hold namesLock_
// themselves.
DeviceBase_t::Component_t* DeviceBase_t::FindComponent(const std::string& name)
{
    const auto found = components_.find(GetLocalName(name));
    return found != components_.end() ? &found->second : nullptr;
}

std::string DeviceBase_t::GetLocalName(const std::string& name)
{
    const std::shared_lock<std::shared_mutex> reading(namesLock_);
    // A mapped session name wins over the path rule. Otherwise "x/y/Cpu0" gives "Cpu0" if a
    // component of that name is registered, and an empty string if not.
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
    // A mapped session name is its own answer. Any other name is cut to its last part and gives
    // that component's global name, which is the local name as long as nothing is mapped to it.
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

// Counts direct children only, by exact parent name. An empty parentName resolves to an empty
// parent and so counts the components registered without one.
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
        // An empty parentName lifts the parent condition. Otherwise the resolved name only has to
        // occur within the component's parent, while GetNumChildComponents asks for equality.
        return entry.second.type == type &&
               (parentName.empty() || entry.second.parent.find(parent) != std::string::npos);
    }));
}

// Stores the global names of direct children and returns how many were stored. Children beyond
// capacity are left out without a sign, so GetNumChildComponents is the way to size the array.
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
        // GetGlobalName takes namesLock_ itself. The loop must not hold it as well, since one
        // thread may not lock a std::shared_mutex twice.
        std::string globalName = GetGlobalName(entry->first);
        if (!globalName.empty()) {
            names[stored++] = std::move(globalName);
        }
    }
    // Unused slots are emptied, so old text in the caller's array cannot pass for a result: with
    // capacity 4 and two children, slots 2 and 3 are cleared.
    for (int index = stored; index < capacity; ++index) {
        names[index].clear();
    }
    return stored;
}

// Selects with the same condition as GetNumComponentsOfType. Unlike GetChildComponents it leaves
// the slots after the stored ones as they were, so callers have to go by the returned count.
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
    // An unknown name cannot be told from a component that was registered as ComponentUndefined.
    return component != nullptr ? component->type : ComponentUndefined;
}

// Gives the parent's name as it was registered, not its global name. Empty stands both for an
// unknown component and for one without parent.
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

// Links a session name to a registered component in two passes. The first compares the masked
// processor id and then needs a base address, instance or trace id to agree; the second asks the
// targets for their core's identity. If neither finds one, the name stays unmapped and no error is
// raised.
void DeviceBase_t::RegisterGlobalComponent(const std::string& globalName, uint32_t processorId, int32_t instance,
                                           uint64_t baseAddress, uint32_t traceId)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::RegisterGlobalComponent";
    // The first mapping of a name stands; a repeated call changes nothing, even with other
    // arguments.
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
        // Only the bits in the component's mask count. With mask 0x0FFFFFFF, 0x10001234 and
        // 0x20001234 both reduce to 0x00001234 and match; a mask of 0 makes the component a
        // candidate for any id.
        if ((component.processorId & component.processorIdMask) != (processorId & component.processorIdMask)) {
            continue;
        }
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s is a candidate!", localName.c_str());
        // An address of 0 means none was given, so it must not match components registered with 0.
        if (baseAddress != 0 && MatchBaseAddress(component.baseAddress, baseAddress)) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using base address : %s.",
                         localName.c_str());
            MapGlobalName(globalName, localName);
            return;
        }
        if (instance == component.instance) {
            // An STM is taken by instance only under the one reserved local name. The address test
            // above comes first, so an STM with another name can still be mapped by its base
            // address.
            if (component.type != ComponentStm || localName == kSystemStmLocalName) {
                PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using instance number : %s.",
                             localName.c_str());
                MapGlobalName(globalName, localName);
                return;
            }
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "STM not specified as %s. Skipping global name mapping : %s.",
                         kSystemStmLocalName, localName.c_str());
            // Goes on to the next component, so the trace id is not tried for this STM.
            continue;
        }
        // Reached only when the instances differ. Trace id 0 counts as not given, or components
        // without one would match each other.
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
        // A failure only means that this component has no usable identity, so the error text is
        // dropped. The instance has to agree here as well, since cores of one kind report the same
        // identity.
        if (!GetCpuInfo(localName, info, error) || instance != component.instance) {
            continue;
        }
        // The given id may be the core's full id or one with just the family and subfamily fields
        // set, so the second form is built here and both are compared.
        const uint32_t familyId =
            QX_KEL::ProcessorId::kFamily.Put(info.family) | QX_KEL::ProcessorId::kSubfamily.Put(info.subfamily);
        if (info.cpuId == processorId || familyId == processorId) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Found a match using family/subfamily : %s.",
                         localName.c_str());
            MapGlobalName(globalName, localName);
            return;
        }
    }
}

// Updates both directions under one exclusive lock, so a reader cannot see the name mapped while
// the component still shows its old one. If two session names map to one component, both resolve
// to it, but its globalName is the later one.
void DeviceBase_t::MapGlobalName(const std::string& globalName, const std::string& localName)
{
    const std::unique_lock<std::shared_mutex> writing(namesLock_);
    globalNames_[globalName] = localName;
    // operator[] would create an empty component for an unknown name, so localName must be
    // registered. The callers pass a key they are iterating over, so nothing is inserted during
    // their loop.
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
    // Collects the segment that follows the prefix in each matching key. With prefix "MODULE", the
    // keys "MODULE$m1$MAPPING$a" and "MODULE$m2" give "m1" and "m2".
    const std::string marker = prefix + "$";
    for (const auto& entry : component->characteristics) {
        const std::size_t found = entry.first.find(marker);
        if (found == std::string::npos) {
            continue;
        }
        const std::size_t start = found + marker.size();
        const std::size_t end = entry.first.find('$', start);
        // The segment ends at the next '$', or at the end of the key if there is none.
        std::string segment = entry.first.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!segment.empty()) {
            keys.push_back(std::move(segment));
        }
    }
    // unique drops only neighbouring repeats, so this relies on keys that share a segment
    // following one another. One module with three mapping keys is then listed once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // False also stands for a known component without a matching key.
    return !keys.empty();
}

void DeviceBase_t::GetModuleCharacteristics(const std::string& name, NameList& modules)
{
    ListCharacteristicKeys(name, "MODULE", modules);
}

void DeviceBase_t::GetModuleMapping(const std::string& name, const std::string& module, NameList& mappings)
{
    // With module "m1", the key "MODULE$m1$MAPPING$a$x" gives the mapping "a".
    ListCharacteristicKeys(name, "MODULE$" + module + "$MAPPING", mappings);
}

// Lists the entry names below one mapping and looks each up by its full key:
// "MODULE$m1$MAPPING$a$x" with value "5" adds the pair "x", "5". Pairs are appended, so what the
// caller already has in values stays.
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

// Answers from the live target, not from the characteristics kept in the registry; those are read
// with LookupComponentCharacteristic.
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
            // Written as lower-case hex without a prefix, so id 26 becomes "1a". A 32-bit value
            // needs at most eight digits and the terminator, which fits the 16 bytes.
            std::snprintf(text, sizeof text, "%x", atbId);
            value = text;
        }
    } else if (TargetBase_t* target = GetTarget(cpuName, error)) {
        TraceConfig_t* config = target->GetTraceConfig();
        // A target without trace configuration gives false, and error is then left as GetTarget
        // left it.
        found = config != nullptr && config->LookupCharacteristic(cpuName, key, value, error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", TrueText(found));
    return found;
}

// ---------------------------------------------------------------------------
// Probe settings

void DeviceBase_t::SetProbeConnection(const std::string& probeDriver, const std::string& probePort)
{
    // The probe settings are only stored here; setting them opens no connection.
    probeDriver_ = probeDriver;
    probePort_ = probePort;
}

void DeviceBase_t::SetJtagMode(const std::string& mode)
{
    jtagMode_ = mode;
}

}  // namespace EvxTrace
