#include "corvane3_device.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "corvane3_ids.h"
#include "corvane3_platform.h"
#include "mapping_rows.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_lookups.h"
#include "soc_registration.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr const char* kAddComponent = "EvxTrace::Corvane3::Corvane3Device_t::add_component";

// The accelerator thread schedulers' component type has no type text.
constexpr ComponentType_t kHtsComponentType = static_cast<ComponentType_t>(38);

// The table set of each supported SoC, selected by all 32 bits of the id.
const struct {
    uint32_t deviceId;
    const SocTableSet_t* tables;
} kSupportedSocs[] = {
    {kVell1DeviceId, &Vell1Rev1Tables},
    {kVell1Pg2DeviceId, &Vell1Rev2Tables},
    {kVell2DeviceId, &Vell2Tables},
    {kVell3DeviceId, &Vell3Tables},
};

// Where a component's registered base address comes from.
enum class RegisteredBase_t {
    None,
    Entry,
    // The first block base of the core's detail record.
    Q9xFirstBlock,
    // The core debug block (block 0) of the core's detail record.
    Armv8aDebugBlock,
    Armv7rDebugBlock,
};

// How a component of each target type registers. A kind without a host
// processor id registers 0 under a full mask. The aggregators' global name
// is "<device>/<component>", registered at once so that the host need not
// name them; mapping means the component's decoder mapping rows of its own
// target type become characteristics; routes means it may be traced into
// either receiver.
const struct Registration_t {
    int32_t targetType;
    ComponentType_t componentType;
    uint32_t processorId;
    RegisteredBase_t base;
    bool globalName;
    bool mapping;
    bool routes;
} kRegistrations[] = {
    // target type, component type, host processor id, base address, global name, mapping, routes
    {TargetQ5x, ComponentQ5x, kQ5xProcessorId, RegisteredBase_t::None, false, false, true},
    {TargetQ9x, ComponentQ8x, kQ9xProcessorId, RegisteredBase_t::Q9xFirstBlock, false, false, true},
    {TargetArmv8a, ComponentArmv8a, kArmv8aProcessorId, RegisteredBase_t::Armv8aDebugBlock, false, false, true},
    {TargetArmv7r, ComponentArmv7r, kArmv7rProcessorId, RegisteredBase_t::Armv7rDebugBlock, false, false, true},
    {TargetArmv7m, ComponentArmv7m, kArmv7mProcessorId, RegisteredBase_t::None, false, true, true},
    {TargetTbr, ComponentTraceBuffer, kTbrProcessorId, RegisteredBase_t::Entry, false, false, false},
    {TargetAtbReplicator, ComponentTraceReplicator, 0, RegisteredBase_t::None, false, false, false},
    {TargetTpiu, ComponentTpiu, 0, RegisteredBase_t::None, false, false, false},
    {TargetStm, ComponentStm, kSystemTraceProcessorId, RegisteredBase_t::Entry, false, true, true},
    {TargetDap, ComponentDap, kDapProcessorId, RegisteredBase_t::None, false, false, false},
    {TargetJtagRouter, ComponentTapSel, 0, RegisteredBase_t::None, false, false, false},
    {TargetBusWatchProbe, ComponentBusWatch2, 0, RegisteredBase_t::None, false, false, false},
    {TargetGtc, ComponentGtc, 0, RegisteredBase_t::None, false, false, false},
    {TargetExportClock, ComponentTraceExportClock, 0, RegisteredBase_t::None, false, false, false},
    {TargetFunnel, ComponentTraceFunnel, 0, RegisteredBase_t::None, false, false, false},
    {TargetTallySet2, ComponentTallySet2, kTallySet2ProcessorId, RegisteredBase_t::Entry, false, false, false},
    {TargetPinManager, ComponentDrm, 0, RegisteredBase_t::None, false, true, false},
    {TargetExportClockPll, ComponentPll, 0, RegisteredBase_t::None, false, false, false},
    {TargetCti, ComponentCsCti, 0, RegisteredBase_t::None, false, false, false},
    {TargetAggregator, ComponentTraceAggregator, kSystemTraceProcessorId, RegisteredBase_t::None, true, true, true},
    {TargetRingAccelerator, ComponentRingAccelerator, 0, RegisteredBase_t::None, false, false, false},
    {TargetHts, kHtsComponentType, kHtsProcessorId, RegisteredBase_t::Entry, false, false, false},
};

const SocTableSet_t& SelectTables(int deviceId)
{
    const auto id = static_cast<uint32_t>(deviceId);
    for (const auto& soc : kSupportedSocs) {
        if (soc.deviceId == id) {
            return *soc.tables;
        }
    }
    char message[64];
    std::snprintf(message, sizeof message, "Device ID %x is not supported.", id);
    throw std::runtime_error(message);
}

const Registration_t* FindRegistration(int32_t targetType)
{
    for (const Registration_t& registration : kRegistrations) {
        if (registration.targetType == targetType) {
            return &registration;
        }
    }
    return nullptr;
}

}  // namespace

Corvane3Device_t* Corvane3Device_t::Construct(const std::string& deviceName, Platform_t* platform, int deviceId)
{
    try {
        return new Corvane3Device_t(deviceName, platform, deviceId);
    } catch (...) {
        return nullptr;
    }
}

Corvane3Device_t::Corvane3Device_t(const std::string& deviceName, Platform_t* platform, int deviceId)
    : SocDevice_t(deviceName, platform, deviceId)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::Corvane3Device_t::Corvane3Device_t");
    const SocTableSet_t& tables = SelectTables(deviceId);
    m_TargetDetailMap = *tables.targetDetails;
    for (const MappingTableSelection_t& mapping : tables.mappingTables) {
        m_TargetMappingMap.emplace(mapping.targetType, &mapping.table->Table());
    }
    m_pClusterDetailMap = tables.clusterDetails;
    m_pComponentTableMap = tables.componentTable;
    m_SourceToTbrMap = tables.sourceToTbr;
    m_SinkToAtbRepMap = tables.sinkToAtbRep;
    m_EvxtPropertyXmlMap = tables.evxtPropertyXml;
    m_SplitGrayMasterMap = tables.splitGrayMasters;
    m_DecoderMasterList = tables.decoderMasters;

    for (const GroupRegistration_t& group : tables.groups) {
        RegisterComponent(group.groupName, group.groupType, "", 0, kNoHostProcessorIdMask, 0, 0, 0);
        for (int32_t clusterId : group.clusterIds) {
            AddClusterComponents(group.groupName, clusterId);
        }
    }
    AddXTriggerConnections(tables.xtriggerConnections);
    // The Arm cores' cross-triggers keep channel 3 for themselves.
    SetCtiChannel3Reserved(true);
}

// The mapping map goes before the detail map (declaration order), both
// before the base; the tables they point at stay.
Corvane3Device_t::~Corvane3Device_t() = default;

void Corvane3Device_t::AddClusterComponents(const std::string& parentName, int32_t clusterId)
{
    for (int32_t componentId : SocCommon::ClusterIn(m_pClusterDetailMap, clusterId).members) {
        add_component(parentName, componentId);
    }
}

void Corvane3Device_t::add_component(const std::string& parentName, int32_t componentId)
{
    SocCommon::RegisterTableRow(
        m_pComponentTableMap, componentId, kAddComponent, FindRegistration,
        [&](const ComponentTableEntry_t& entry, const Registration_t& registration) {
            uint64_t baseAddress = 0;
            switch (registration.base) {
            case RegisteredBase_t::None:
                break;
            case RegisteredBase_t::Entry:
                baseAddress = entry.baseAddress;
                break;
            case RegisteredBase_t::Q9xFirstBlock:
                baseAddress = GetQ9xDetail(componentId).blockBase[0];
                break;
            case RegisteredBase_t::Armv8aDebugBlock:
                baseAddress = GetArmv8aDetail(componentId).blocks[0].baseAddress;
                break;
            case RegisteredBase_t::Armv7rDebugBlock:
                baseAddress = GetArmv7rDetail(componentId).blocks[0].baseAddress;
                break;
            }
            const uint32_t processorIdMask =
                registration.processorId != 0 ? kHostProcessorIdMask : kNoHostProcessorIdMask;
            RegisterComponent(entry.name, registration.componentType, parentName, registration.processorId,
                              processorIdMask, entry.instance, 0, baseAddress);
            if (registration.globalName) {
                RegisterGlobalComponent(GetName() + "/" + entry.name, registration.processorId, entry.instance, 0,
                                        0);
            }
            if (registration.mapping) {
                AddCharacteristics(entry.name, GetTargetMapping(entry.targetType, componentId));
            }
            if (registration.routes) {
                AddRouteKey(entry.name, Trace::kEtbReceiverName);
                AddRouteKey(entry.name, Trace::kVantaTraceReceiverName);
            }
        });
}

void Corvane3Device_t::AddXTriggerConnections(TableRows_t<XTriggerConnection_t> connections)
{
    for (const XTriggerConnection_t& connection : connections) {
        AddXTriggerRoute(connection);
    }
}

}  // namespace Corvane3
}  // namespace EvxTrace
