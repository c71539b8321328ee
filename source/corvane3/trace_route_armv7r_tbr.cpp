/*
 * Supplies the constants that turn the shared core route into the one for Cortex-R cores; all
 * steps run in the base class.
 */
#include "trace_route_armv7r_tbr.h"

#include "route_construction.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// All flags are false, so this route has no timestamp counter, logs no step entries and lets a
// reset clear the buffer. The null pointers mean no preparation before capture and the default
// text when the core refuses.
const CoreTbrMember_t kMember = {
    "EvxTrace::Corvane3::TraceRouteArmv7rTbr_t",
    {"EvxTrace::Corvane3::TraceRouteArmv7rTbr_t::_Disable", "ARMV7R_TBR", kStopReasonStopped,
     ": bytes of data available", false},
    TargetArmv7r,
    &CoreRouteFacesOf<TargetArmV7r_t>,
    "Internal Error: target object returned was not a Cortex-R core",
    false,
    false,
    "Error enabling trace on ETB",
    nullptr,
    false,
    nullptr,
};

}  // namespace

TraceRouteArmv7rTbr_t* TraceRouteArmv7rTbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                    std::string& error)
{
    return ConstructRoute<TraceRouteArmv7rTbr_t>(device, cpuName, error);
}

TraceRouteArmv7rTbr_t::TraceRouteArmv7rTbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteCoreTbr_t(device, cpuName, kMember)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
