/*
 * Supplies the Q9 row that the shared router route works from; every step runs in the base class,
 * which keeps a reference to the row.
 */
#include "trace_route_q9_tbr.h"

#include "route_construction.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// The null coreEnableFailure selects the text built from the core's name, the false after it lets
// _Reset honour its option, and the last null means no preparation before capture.
const CoreTbrMember_t kMember = {
    "EvxTrace::Corvane3::TraceRouteQ9Tbr_t",
    {"EvxTrace::Corvane3::TraceRouteQ9Tbr_t::_Disable", "Q9_TBR", kStopReasonStopped,
     ": bytes of data available", false},
    TargetQ9x,
    &CoreRouteFacesOf<TargetQ9_t>,
    "Internal Error: target object returned was not a Q9 core",
    true,
    true,
    "Error enabling trace on ETB",
    nullptr,
    false,
    nullptr,
};

}  // namespace

TraceRouteQ9Tbr_t* TraceRouteQ9Tbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                    std::string& error)
{
    return ConstructRoute<TraceRouteQ9Tbr_t>(device, cpuName, error);
}

TraceRouteQ9Tbr_t::TraceRouteQ9Tbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteCoreTbr_t(device, cpuName, kMember)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
