// The device's answers about its variant, read from the constant tables, and
// the targets on a component's trace path.
#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "soc_lookups.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

using SocCommon::FindOrThrow;

// The stations of the trace path that every variant has once, by the target
// type asked for.
const struct {
    // Compared with the wanted type; these four types have no case in GetTargetForCpu's switch.
    int32_t targetType;
    int32_t componentId;
} kFixedStations[] = {
    {TargetTpiu, kTpiuId},
    {TargetDrm, kDrmId},
    {TargetDap, kDapId},
    {TargetExportClock, kPllId},
};

}  // namespace

// ---------------------------------------------------------------------------
// Component table

int32_t Corvane2Device_t::GetComponentId(const std::string& name) const
{
    return SocCommon::ComponentIdIn(m_pComponentTableMap, name);
}

const char* Corvane2Device_t::GetComponentName(int32_t id) const
{
    return SocCommon::ComponentNameIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& Corvane2Device_t::GetComponentEntry(int32_t id) const
{
    return SocCommon::ComponentEntryIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& Corvane2Device_t::GetComponentEntryByName(const std::string& name) const
{
    // An unknown name throws in the inner lookup, before an id is used.
    return GetComponentEntry(GetComponentId(name));
}

// ---------------------------------------------------------------------------
// Trace topology

int32_t Corvane2Device_t::GetTbrForSource(int32_t id) const
{
    // Cortex-A15 cores share one buffer, while each DSP core has its own: ids 1 and 2 both give 21
    // (ArmTbr_0), but 35 gives 43 and 36 gives 44.
    return FindOrThrow(m_SourceToTbrMap, id, SocCommon::kNotInSourceToTbr);
}

int32_t Corvane2Device_t::GetTbrForSourceName(const std::string& name) const
{
    return GetTbrForSource(GetComponentId(name));
}

AtbRepLink_t Corvane2Device_t::GetAtbRepForSink(int32_t id) const
{
    // Only two sinks have a link, both on replicator 31: 21 (ArmTbr_0) on port 1 and 52 (TPIU) on
    // port 0. Another id, such as a DSP core's buffer 43, throws.
    return FindOrThrow(m_SinkToAtbRepMap, id, SocCommon::kNotInSinkToAtbRep);
}

AtbRepLink_t Corvane2Device_t::GetAtbRepForSinkName(const std::string& name) const
{
    return GetAtbRepForSink(GetComponentId(name));
}

// ---------------------------------------------------------------------------
// Detail records, decoder mappings and the system trace's property database

const TargetDetailTable_t& Corvane2Device_t::GetTargetDetail(int32_t targetType) const
{
    // The map is a member, so its address is not null even for a device of no variant; there the
    // map is empty and the lookup throws.
    return FindOrThrow(&m_TargetDetailMap, targetType, SocCommon::kNoTargetDetail);
}

const Q5xCoreDetail_t& Corvane2Device_t::GetQ5xCoreDetail(int32_t id) const
{
    // The record type and the target type must belong together: the constructor files the DSP core
    // records under TargetQ5x. The two lookups below pair theirs in the same way.
    return SocCommon::DetailIn<Q5xCoreDetail_t>(GetTargetDetail(TargetQ5x), id);
}

const ArmCoreDetail_t& Corvane2Device_t::GetArmCoreDetail(int32_t id) const
{
    return SocCommon::DetailIn<ArmCoreDetail_t>(GetTargetDetail(TargetCortexA15), id);
}

const ExportClockDetail_t& Corvane2Device_t::GetExportClockDetail(int32_t id) const
{
    // The one record is PLL's, id 89: page 2, base 0x02310000, divide factors 3 to 8 with 3 as the
    // default.
    return SocCommon::DetailIn<ExportClockDetail_t>(GetTargetDetail(TargetExportClock), id);
}

const Q5xCoreDetail_t& Corvane2Device_t::GetQ5xCoreDetailByName(const std::string& name) const
{
    return GetQ5xCoreDetail(GetComponentId(name));
}

const ArmCoreDetail_t& Corvane2Device_t::GetArmCoreDetailByName(const std::string& name) const
{
    return GetArmCoreDetail(GetComponentId(name));
}

const ExportClockDetail_t& Corvane2Device_t::GetExportClockDetailByName(const std::string& name) const
{
    return GetExportClockDetail(GetComponentId(name));
}

const MappingRowList_t& Corvane2Device_t::GetTargetMapping(int32_t targetType, int32_t id) const
{
    // Also called by add_component during construction, so m_TargetMappingMap has to be filled
    // before the groups are registered.
    return SocCommon::MappingIn(m_TargetMappingMap, targetType, id);
}

const std::string& Corvane2Device_t::GetSystemTracePropertyXml(int32_t id) const
{
    // The table has a single key, kSystemStmId.
    return FindOrThrow(m_SystemTracePropertyXmlMap, id,
                       "Internal error : Component ID could not be found in System Trace Property XML");
}

// ---------------------------------------------------------------------------
// Targets on a trace path

TargetBase_t* Corvane2Device_t::GetTargetForCpu(const std::string& cpuName, int32_t wantedType, std::string& error)
{
    try {
        // An unknown name throws here, whatever type is wanted. A component of the wanted type
        // answers for itself, which the later steps could not do for a buffer: 21 is a destination
        // in the source table, not a source.
        if (GetComponentEntryByName(cpuName).targetType == wantedType) {
            return GetTarget(cpuName, error);
        }
        // The answer is the same for every known component, so cpuName plays no further part.
        for (const auto& station : kFixedStations) {
            if (station.targetType == wantedType) {
                return GetTarget(GetComponentName(station.componentId), error);
            }
        }
        switch (wantedType) {
        case TargetFunnel: {
            // The funnel of the component's own cluster, if it has one.
            const std::string localName = GetLocalName(cpuName);
            // The search goes by component type among the children of the component's group. A
            // Cortex-A15 core finds ArmCstf_0; a DSP core's group holds just the core and its
            // buffer, so the name is empty and the request ends in the text after the switch.
            const std::string funnel =
                localName.empty() ? std::string() : FirstChildOfType(GetComponentParent(localName), ComponentTraceFunnel);
            if (!funnel.empty()) {
                return GetTarget(funnel, error);
            }
            break;
        }
        case TargetAtbReplicator: {
            // The replicator that feeds the buffer the component feeds.
            const char* bufferName = GetComponentName(GetTbrForSourceName(cpuName));
            // For core 1 the path is buffer 21, then replicator 31 (ArmAtbRep_0). The link's port
            // is not needed to find the target.
            return GetTarget(GetComponentName(GetAtbRepForSinkName(bufferName).replicatorId), error);
        }
        // Both types get whichever buffer the component feeds, so the target's type may differ
        // from the wanted one: TargetXetb asked for a Cortex-A15 core gives ArmTbr_0, a TargetTbr.
        case TargetXetb:
        case TargetTbr:
            return GetTarget(GetComponentName(GetTbrForSource(GetComponentId(cpuName))), error);
        default:
            break;
        }
        error = "Requested component could not found";
    } catch (...) {
        // Covers a missing link as well as an unknown name: the replicator wanted for Q5_0 ends
        // here, because its buffer 43 is not in the sink table.
        error = "Component " + cpuName + " not found in Corvane2 database";
    }
    return nullptr;
}

// The replicator and the funnel depend on the component; the other three roles give the variant's
// single cell of that type, but the component must still be known.
TargetBase_t* Corvane2Device_t::GetRouteCell(const std::string& componentName, SocCommon::RouteCell cell,
                                             std::string& error)
{
    switch (cell) {
    case SocCommon::RouteCell::Replicator:
        return GetTargetForCpu(componentName, TargetAtbReplicator, error);
    case SocCommon::RouteCell::Funnel:
        return GetTargetForCpu(componentName, TargetFunnel, error);
    case SocCommon::RouteCell::Tpiu:
        return GetTargetForCpu(componentName, TargetTpiu, error);
    case SocCommon::RouteCell::PinManager:
        return GetTargetForCpu(componentName, TargetDrm, error);
    case SocCommon::RouteCell::ExportClock:
        return GetTargetForCpu(componentName, TargetExportClock, error);
    }
    // Reached only by a value that none of the cases lists, since each case returns.
    error = "Requested component could not found";
    return nullptr;
}

}  // namespace Corvane2
}  // namespace EvxTrace
