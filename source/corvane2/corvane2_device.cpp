/*
 * Turns a device id into a device with its components registered. The constructor finds the
 * variant's constant tables, keeps pointers to them in the members, then registers the groups,
 * their clusters' components and the cross-trigger records. Two tables meet in add_component: the
 * variant's component table says what a component is, and kRegistrations says how its target type
 * registers. The members must be filled before the first RegisterGroup call, because the
 * registration steps read the tables through them.
 */
#include "corvane2_device.h"

#include <iterator>

#include "corvane2_ids.h"
#include "corvane2_platform.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_lookups.h"
#include "soc_registration.h"
#include "variant_tables.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

constexpr const char* kAddComponent = "EvxTrace::Corvane2::Corvane2Device_t::add_component";

// The receivers a component's trace may be routed to.
enum class RouteKeys_t {
    None,
    // The on-chip buffer and the external receiver.
    Core,
    // Those and "Marl V2 Trace".
    SystemTrace,
};

// The characteristics a component carries.
enum class Characteristics_t {
    None,
    // The software-master lists of every DSP core of the variant.
    AllSoftwareMasters,
    // Its own mapping list of its target type.
    OwnMapping,
};

// How a component of each target type registers: the base's component type,
// the host processor id and mask it is matched with, whether its table base
// address is registered, its route keys and its characteristics. Indexed by
// target type.
constexpr struct Registration_t {
    // Read only by the compile-time order check; FindRegistration goes by the row's position.
    int32_t targetType;
    ComponentType_t componentType;
    uint32_t processorId;
    uint32_t processorIdMask;
    // False registers base 0 even where the component table holds an address: PLL's 0x02310000 is
    // not passed on, while DebugSSCstf's 0x80002000 is.
    bool registersBase;
    RouteKeys_t routes;
    Characteristics_t characteristics;
} kRegistrations[] = {
    // target type, component type, host processor id and mask, base address, route keys, characteristics
    {TargetQ5x, ComponentQ5x, kQ5xProcessorId, kProcessorIdMask, false, RouteKeys_t::Core, Characteristics_t::None},
    {TargetCortexA15, ComponentArmv7a, kCortexA15ProcessorId, kProcessorIdMask, false, RouteKeys_t::Core,
     Characteristics_t::None},
    {TargetArmStm, ComponentStm, kStmProcessorId, kProcessorIdMask, true, RouteKeys_t::Core, Characteristics_t::None},
    {TargetSystemStm, ComponentStm, kStmProcessorId, kProcessorIdMask, true, RouteKeys_t::SystemTrace,
     Characteristics_t::AllSoftwareMasters},
    {TargetFunnel, ComponentTraceFunnel, 0, kProcessorIdMask, true, RouteKeys_t::None, Characteristics_t::None},
    {TargetAtbReplicator, ComponentTraceReplicator, 0, kProcessorIdMask, true, RouteKeys_t::None,
     Characteristics_t::None},
    {TargetXetb, ComponentTraceBuffer, 0, kProcessorIdMask, true, RouteKeys_t::None, Characteristics_t::None},
    {TargetTpiu, ComponentTpiu, 0, kProcessorIdMask, true, RouteKeys_t::None, Characteristics_t::None},
    {TargetTbr, ComponentTraceBuffer, kTbrProcessorId, kProcessorIdMask, true, RouteKeys_t::None,
     Characteristics_t::None},
    {TargetDrm, ComponentDrm, 0, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::OwnMapping},
    {TargetDap, ComponentDap, kDapProcessorId, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::None},
    {TargetBusWatch, ComponentBusWatch, 0, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::None},
    {TargetTallySet, ComponentTallySet, 0, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::None},
    {TargetJtagRouter, ComponentTapSel, kJtagRouterProcessorId, kJtagRouterProcessorIdMask, false,
     RouteKeys_t::None, Characteristics_t::None},
    {TargetExportClock, ComponentPll, 0, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::None},
    {TargetCti, ComponentCsCti, 0, kProcessorIdMask, false, RouteKeys_t::None, Characteristics_t::None},
};

constexpr bool IndexedByTargetType()
{
    for (int32_t index = 0; index < static_cast<int32_t>(std::size(kRegistrations)); ++index) {
        if (kRegistrations[index].targetType != index) {
            return false;
        }
    }
    return true;
}
// Catches a row out of order or left out in the middle, which would give later types their
// neighbour's registration. A missing last row passes, since the loop stops at the table's own
// size; FindRegistration then answers null for that type.
static_assert(IndexedByTargetType(), "a row per target type, in order");

const Registration_t* FindRegistration(int32_t targetType)
{
    // The range is checked before the index is used. With the 16 rows above, 0 to 15 find a row,
    // while -1 and 16 give null.
    const bool known = targetType >= 0 && targetType < static_cast<int32_t>(std::size(kRegistrations));
    return known ? &kRegistrations[targetType] : nullptr;
}

}  // namespace

// Turns an exception from the constructor into null; the new expression has already released the
// memory by then. An id of no variant is not such a failure: the constructor returns normally and
// the caller gets a non-null device with nothing registered.
Corvane2Device_t* Corvane2Device_t::Construct(const std::string& deviceName, Platform_t* platform, int deviceId)
{
    try {
        return new Corvane2Device_t(deviceName, platform, deviceId);
    } catch (...) {
        return nullptr;
    }
}

Corvane2Device_t::Corvane2Device_t(const std::string& deviceName, Platform_t* platform, int deviceId)
    : SocDevice_t(deviceName, platform, deviceId)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane2::Corvane2Device_t::Corvane2Device_t");
    // The id is handled as a bit pattern: one with its top bit set arrives as a negative int, and
    // the cast gives back the same 32 bits as an unsigned value.
    const VariantTables_t* variant = FindVariantTables(static_cast<uint32_t>(deviceId));
    if (variant == nullptr) {
        // The table pointers stay null and both maps stay empty, so the lookups have nothing to
        // answer from.
        return;
    }
    m_TargetDetailMap = {
        {TargetCortexA15, variant->armDetails},
        {TargetQ5x, variant->q5xDetails},
        {TargetExportClock, variant->exportClockDetails},
    };
    m_TargetMappingMap = {
        {TargetDrm, variant->drmMappings},
        {TargetSystemStm, variant->stmMappings},
    };
    m_pClusterDetailMap = variant->clusterDetails;
    m_pComponentTableMap = variant->componentTable;
    m_SourceToTbrMap = variant->sourceToTbr;
    m_SinkToAtbRepMap = variant->sinkToAtbRep;
    m_SystemTracePropertyXmlMap = variant->systemTraceProperties;

    // Two clusters share this one group, so the bus monitors become siblings of the system trace
    // module, the DRM and the other debug cells.
    RegisterGroup("DebugSS", ComponentSubSystem, {kDebugSsClusterId, kMonitorClusterId});
    RegisterGroup(variant->armGroupName, ComponentCoreBay, {variant->armClusterId});
    // Each DSP core has a group of its own, holding the core and its trace buffer. For n = 1 that
    // is Q5x1_CoreBay_1 with components 36 (Q5_1) and 44 (Q5_QXETB_1).
    for (int32_t n = 0; n < variant->dspCoreCount; ++n) {
        RegisterGroup("Q5x1_CoreBay_" + std::to_string(n), ComponentCoreBay, {kFirstDspClusterId + n});
    }
    AddXTriggerRoutes(*variant->xtriggerRoutes);
}

// The per-type maps go before the base; the tables they point at stay.
Corvane2Device_t::~Corvane2Device_t() = default;

bool Corvane2Device_t::SetSystemTraceUseCase(uint32_t kind, uint32_t subKind, const std::string& name)
{
    return SetStmSetting({kind, subKind, name});
}

// A cluster is not registered itself: its members go directly under the group, in the order the
// cluster lists them. The group has no parent and comes first, so that its name is registered
// before a member refers to it.
void Corvane2Device_t::RegisterGroup(const std::string& groupName, ComponentType_t groupType,
                                     std::initializer_list<int32_t> clusterIds)
{
    RegisterComponent(groupName, groupType, "", 0, kGroupProcessorIdMask, 0, 0, 0);
    for (int32_t clusterId : clusterIds) {
        AddClusterComponents(groupName, clusterId);
    }
}

void Corvane2Device_t::AddClusterComponents(const std::string& parentName, int32_t clusterId)
{
    for (int32_t componentId : SocCommon::ClusterIn(m_pClusterDetailMap, clusterId).members) {
        add_component(parentName, componentId);
    }
}

void Corvane2Device_t::add_component(const std::string& parentName, int32_t componentId)
{
    // The row supplies the name, instance and base address; FindRegistration supplies the rest
    // from the row's target type.
    SocCommon::RegisterTableRow(
        m_pComponentTableMap, componentId, kAddComponent, FindRegistration,
        [&](const ComponentTableEntry_t& entry, const Registration_t& registration) {
            RegisterComponent(entry.name, registration.componentType, parentName, registration.processorId,
                              registration.processorIdMask, entry.instance, 0,
                              registration.registersBase ? entry.baseAddress : 0);
            // The keys add up: Core gives two, and SystemTrace gives the same two and a third
            // below.
            if (registration.routes != RouteKeys_t::None) {
                AddRouteKey(entry.name, Trace::kEtbReceiverName);
                AddRouteKey(entry.name, Trace::kVantaTraceReceiverName);
            }
            if (registration.routes == RouteKeys_t::SystemTrace) {
                AddRouteKey(entry.name, Trace::kMarlV2TraceReceiverName);
            }
            // Without a default case, a compiler that checks enum switches can point out a new
            // characteristic that is not handled here.
            switch (registration.characteristics) {
            case Characteristics_t::None:
                break;
            case Characteristics_t::AllSoftwareMasters:
                // The software-master table is keyed by DSP core id (35, 36 and so on), not by the
                // system trace module's own id, so the whole table is walked and every core's list
                // is attached to this one component.
                for (const auto& coreRows : SocCommon::MappingTableIn(m_TargetMappingMap, entry.targetType)) {
                    AddCharacteristics(entry.name, coreRows.second);
                }
                break;
            case Characteristics_t::OwnMapping:
                // The pin assignments are filed under the DRM's own component id, so a direct
                // lookup finds them.
                AddCharacteristics(entry.name, GetTargetMapping(entry.targetType, componentId));
                break;
            }
        });
}

// Keeps the table's order: block by block, DSP cores before Cortex-A15 cores. A variant with 2 DSP
// cores and 1 Cortex-A15 core has 4 blocks of 3 records, 12 in all.
void Corvane2Device_t::AddXTriggerRoutes(const std::vector<XTriggerRoute_t>& routes)
{
    for (const XTriggerRoute_t& route : routes) {
        AddXTriggerRoute(route);
    }
}

}  // namespace Corvane2
}  // namespace EvxTrace
