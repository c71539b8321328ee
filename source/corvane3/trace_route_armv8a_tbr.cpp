/*
 * Supplies the constants that turn the shared core route into the one for Armv8-A cores; all steps
 * run in the base class.
 */
#include "trace_route_armv8a_tbr.h"

#include "route_construction.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// This member asks for the timestamp counter, so construction throws when the SoC gives none. The
// null pointers mean no preparation before capture, and a refusing core is reported as "Error
// enabling trace on " plus its name.
const CoreTbrMember_t kMember = {
    "EvxTrace::Corvane3::TraceRouteArmv8aTbr_t",
    {"EvxTrace::Corvane3::TraceRouteArmv8aTbr_t::_Disable", "ARMV8A_TBR", kStopReasonStopped,
     ": bytes of data available", false},
    TargetArmv8a,
    &CoreRouteFacesOf<TargetArmV8a_t>,
    "Internal Error: target object returned was not an Armv8-A core",
    true,
    true,
    "Error enabling trace on ETB",
    nullptr,
    false,
    nullptr,
};

}  // namespace

TraceRouteArmv8aTbr_t* TraceRouteArmv8aTbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                    std::string& error)
{
    return ConstructRoute<TraceRouteArmv8aTbr_t>(device, cpuName, error);
}

TraceRouteArmv8aTbr_t::TraceRouteArmv8aTbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteCoreTbr_t(device, cpuName, kMember)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
