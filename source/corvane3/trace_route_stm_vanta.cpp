/*
 * Finds the STM and its port cells at construction, throwing when the STM is missing or of another
 * class. The base class runs the connection and the capture. It calls back here for the flush
 * component when connecting and for an attribute no other cell answered.
 */
#include "trace_route_stm_vanta.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "route_construction.h"
#include "system_trace_attributes.h"
#include "target_cs_stm_500.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr const char* kNoChannel = "Internal error: no channel exists";

const VantaRouteTexts_t kStmRoute = {"EvxTrace::Corvane3::TraceRouteStmVanta_t", kNoChannel, kNoChannel,
                                    true,       nullptr,    true};

}  // namespace

TraceRouteStmVanta_t* TraceRouteStmVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                      std::string& error)
{
    return ConstructRoute<TraceRouteStmVanta_t>(device, cpuName, error);
}

TraceRouteStmVanta_t::TraceRouteStmVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteSystemTraceVanta_t(device, cpuName, kStmRoute)
{
    LookUpTimestampCounter();
    std::string error;
    TargetBase_t* target = soc->GetConnectedTarget(cpuName, TargetStm, error);
    if (target == nullptr) {
        throw std::runtime_error(error);
    }
    stm = dynamic_cast<TargetCsStm500_t*>(target);
    if (stm == nullptr) {
        throw std::runtime_error("Internal Error: target object returned for " + cpuName + " was not an STM");
    }
    TakeSource(stm);
    LookUpPortCells();
}

TraceRouteStmVanta_t::~TraceRouteStmVanta_t()
{
    // Ends the route while this class's overrides can still be reached; once the base destructor
    // runs, FlushSourceName and GetOwnAttribute are pure virtual again.
    EndRoute();
}

std::string TraceRouteStmVanta_t::FlushSourceName() const
{
    return stm->GetStmSetting().text;
}

bool TraceRouteStmVanta_t::GetOwnAttribute(const std::string& name, std::string& value, int32_t& valueType)
{
    // Reached last in _GetTraceAttribute, so an STM that answers the name itself takes precedence
    // over this default.
    if (name != "STP_Global_Timestamp") {
        return false;
    }
    value = "1";
    valueType = kFlagAttributeType;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
