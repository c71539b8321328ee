// The device's answers about its SoC, read from the constant tables.
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "soc_lookups.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

using SocCommon::FindOrThrow;

// The fixed stations of every SoC's trace path, by the target type asked for.
const struct {
    int32_t targetType;
    int32_t componentId;
} kFixedStations[] = {
    {TargetTpiu, kTpiuId},         {TargetDap, kDapId},           {TargetGtc, kGtcId},
    {TargetFunnel, kFunnelId},     {TargetPinManager, kDrmId},    {TargetExportClockPll, kPllId},
};

}  // namespace

// ---------------------------------------------------------------------------
// Component table

int32_t Corvane3Device_t::GetComponentId(const std::string& name) const
{
    return SocCommon::ComponentIdIn(m_pComponentTableMap, name);
}

const char* Corvane3Device_t::GetComponentName(int32_t id) const
{
    return SocCommon::ComponentNameIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& Corvane3Device_t::GetComponentEntry(int32_t id) const
{
    return SocCommon::ComponentEntryIn(m_pComponentTableMap, id);
}

const ComponentTableEntry_t& Corvane3Device_t::GetComponentEntryByName(const std::string& name) const
{
    return GetComponentEntry(GetComponentId(name));
}

// ---------------------------------------------------------------------------
// Detail records

const TargetDetailTable_t& Corvane3Device_t::GetTargetDetail(int32_t targetType) const
{
    return FindOrThrow(&m_TargetDetailMap, targetType, SocCommon::kNoTargetDetail);
}

template <typename Detail>
const Detail& Corvane3Device_t::GetDetail(int32_t targetType, int32_t id) const
{
    return SocCommon::DetailIn<Detail>(GetTargetDetail(targetType), id);
}

const Q5xDetail_t& Corvane3Device_t::GetQ5xDetail(int32_t id) const
{
    return GetDetail<Q5xDetail_t>(TargetQ5x, id);
}

const Q9xDetail_t& Corvane3Device_t::GetQ9xDetail(int32_t id) const
{
    return GetDetail<Q9xDetail_t>(TargetQ9x, id);
}

const ArmCoreDetail_t& Corvane3Device_t::GetArmv8aDetail(int32_t id) const
{
    return GetDetail<ArmCoreDetail_t>(TargetArmv8a, id);
}

const ArmCoreDetail_t& Corvane3Device_t::GetArmv7rDetail(int32_t id) const
{
    return GetDetail<ArmCoreDetail_t>(TargetArmv7r, id);
}

const Armv7mDetail_t& Corvane3Device_t::GetArmv7mDetail(int32_t id) const
{
    return GetDetail<Armv7mDetail_t>(TargetArmv7m, id);
}

const AggregatorDetail_t& Corvane3Device_t::GetTraceAggregatorDetail(int32_t id) const
{
    return GetDetail<AggregatorDetail_t>(TargetAggregator, id);
}

const Q5xDetail_t& Corvane3Device_t::GetQ5xDetailByName(const std::string& name) const
{
    return GetQ5xDetail(GetComponentId(name));
}

const Q9xDetail_t& Corvane3Device_t::GetQ9xDetailByName(const std::string& name) const
{
    return GetQ9xDetail(GetComponentId(name));
}

const ArmCoreDetail_t& Corvane3Device_t::GetArmv8aDetailByName(const std::string& name) const
{
    return GetArmv8aDetail(GetComponentId(name));
}

const ArmCoreDetail_t& Corvane3Device_t::GetArmv7rDetailByName(const std::string& name) const
{
    return GetArmv7rDetail(GetComponentId(name));
}

const Armv7mDetail_t& Corvane3Device_t::GetArmv7mDetailByName(const std::string& name) const
{
    return GetArmv7mDetail(GetComponentId(name));
}

const AggregatorDetail_t& Corvane3Device_t::GetTraceAggregatorDetailByName(const std::string& name) const
{
    return GetTraceAggregatorDetail(GetComponentId(name));
}

// ---------------------------------------------------------------------------
// Trace topology, property databases and decoder mappings

int32_t Corvane3Device_t::GetTbrForSource(int32_t id) const
{
    return FindOrThrow(m_SourceToTbrMap, id, SocCommon::kNotInSourceToTbr);
}

int32_t Corvane3Device_t::GetTbrForSourceName(const std::string& name) const
{
    return GetTbrForSource(GetComponentId(name));
}

AtbRepPort_t Corvane3Device_t::GetAtbRepForSink(int32_t id) const
{
    return FindOrThrow(m_SinkToAtbRepMap, id, SocCommon::kNotInSinkToAtbRep);
}

AtbRepPort_t Corvane3Device_t::GetAtbRepForSinkName(const std::string& name) const
{
    return GetAtbRepForSink(GetComponentId(name));
}

const std::string& Corvane3Device_t::GetEvxtPropertyXml(int32_t id) const
{
    return FindOrThrow(m_EvxtPropertyXmlMap, id,
                       "Internal error : Component ID could not be found in EVXT Property XML");
}

const std::string& Corvane3Device_t::GetEvxtPropertyXmlByName(const std::string& name) const
{
    return GetEvxtPropertyXml(GetComponentId(name));
}

const MappingRowList_t& Corvane3Device_t::GetTargetMapping(int32_t targetType, int32_t id) const
{
    return SocCommon::MappingIn(m_TargetMappingMap, targetType, id);
}

// ---------------------------------------------------------------------------
// Targets on a trace path

TargetBase_t* Corvane3Device_t::GetConnectedTarget(const std::string& componentName, int32_t wantedType,
                                                   std::string& error)
{
    try {
        if (GetComponentEntryByName(componentName).targetType == wantedType) {
            return GetTarget(componentName, error);
        }
        if (wantedType == TargetTbr || wantedType == TargetAtbReplicator) {
            const char* routerName = GetComponentName(GetTbrForSourceName(componentName));
            if (wantedType == TargetTbr) {
                return GetTarget(routerName, error);
            }
            // The replicator that feeds the source's router.
            return GetTarget(GetComponentName(GetAtbRepForSinkName(routerName).replicatorId), error);
        }
        for (const auto& station : kFixedStations) {
            if (station.targetType == wantedType) {
                return GetTarget(GetComponentName(station.componentId), error);
            }
        }
        error = "Requested component could not found";
    } catch (...) {
        error = "Component " + componentName + " not found in Corvane3 database";
    }
    return nullptr;
}

TargetBase_t* Corvane3Device_t::GetRouteCell(const std::string& componentName, SocCommon::RouteCell cell,
                                             std::string& error)
{
    switch (cell) {
    case SocCommon::RouteCell::Replicator:
        return GetConnectedTarget(componentName, TargetAtbReplicator, error);
    case SocCommon::RouteCell::Funnel:
        return GetConnectedTarget(componentName, TargetFunnel, error);
    case SocCommon::RouteCell::Tpiu:
        return GetConnectedTarget(componentName, TargetTpiu, error);
    case SocCommon::RouteCell::PinManager:
        return GetConnectedTarget(componentName, TargetPinManager, error);
    case SocCommon::RouteCell::ExportClock:
        return GetConnectedTarget(componentName, TargetExportClockPll, error);
    }
    error = "Requested component could not found";
    return nullptr;
}

}  // namespace Corvane3
}  // namespace EvxTrace
