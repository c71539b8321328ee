/*
 * Builds the route of a trace aggregator's system trace and answers the attributes a decoder asks
 * of it. The constructor resolves the aggregator, the counter and the masters once, and the later
 * calls only read what it stored. The general course of the route is inherited; the overrides here
 * supply the flush source's name and the attributes.
 */
#include "trace_route_aggr_vanta.h"

#include <exception>
#include <stdexcept>

#include "aggregator_route_masters.h"
#include "corvane3_device.h"
#include "route_construction.h"
#include "system_trace_attributes.h"
#include "target_trace_aggr.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr const char* kNoChannel = "Internal error: no channel exists";

const VantaRouteTexts_t kAggregatorRoute = {"EvxTrace::Corvane3::TraceRouteAggrVanta_t", kNoChannel, kNoChannel,
                                           true,       nullptr,    true};

}  // namespace

TraceRouteAggrVanta_t* TraceRouteAggrVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                        std::string& error)
{
    return ConstructRoute<TraceRouteAggrVanta_t>(device, cpuName, error);
}

TraceRouteAggrVanta_t::TraceRouteAggrVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteSystemTraceVanta_t(device, cpuName, kAggregatorRoute)
{
    LookUpTimestampCounter();
    std::string error;
    // The cast gives null for a missing target as well as for one of another class, so the single
    // test below covers both, and the code after it may dereference the aggregator.
    aggregator = dynamic_cast<TargetTraceAggr_t*>(soc->GetConnectedTarget(cpuName, TargetAggregator, error));
    if (aggregator == nullptr) {
        throw std::runtime_error(error);
    }
    TakeSource(aggregator);
    LookUpPortCells();
    masters = FindAggregatorMasters(*soc, *aggregator);
}

TraceRouteAggrVanta_t::~TraceRouteAggrVanta_t()
{
    // Must stand in this destructor: once its body has ended, virtual calls no longer reach this
    // class's overrides.
    EndRoute();
}

std::string TraceRouteAggrVanta_t::FlushSourceName() const
{
    return aggregator->GetXTriggerSource().componentName;
}

bool TraceRouteAggrVanta_t::GetOwnAttribute(const std::string& name, std::string& value, int32_t& valueType)
{
    // The id is answered as decimal text, so 5 becomes "5", and valueType stays as the caller
    // passed it.
    if (name == "STM_ATB_Id" && aggregator != nullptr) {
        value = std::to_string(aggregator->GetAtid());
        return true;
    }
    try {
        return GetSystemTraceMasterAttribute(soc->GetSplitGrayTimestampMap(), soc->GetQuirkMasters(), masters, name,
                                             value, valueType);
    } catch (const std::exception&) {
        // A master whose description cannot be built answers nothing.
        return false;
    }
}

}  // namespace Corvane3
}  // namespace EvxTrace
