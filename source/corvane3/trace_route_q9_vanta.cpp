/*
 * Binds the shared receiver route to a Q9 core by a constant row; the class adds only construction
 * and the closing EndRoute call. The TPIU takes part in properties and attributes, unlike on the
 * Q5x route.
 */
#include "trace_route_q9_vanta.h"

#include "route_construction.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The Armv8-A route's row without the timestamp counter.
const CoreVantaRouteKind_t kQ9Route = {
    {"EvxTrace::Corvane3::TraceRouteQ9Vanta_t", "Internal error: no channel exists",
     "Internal error: no channel exists", true, nullptr, true},
    "an Q9",
    &CoreRouteFacesOf<TargetQ9_t>,
    "Q9_VANTA",
    false,
    true,
    ReceiverPreparation::Unpublished,
    false,
    true,
};

}  // namespace

TraceRouteQ9Vanta_t* TraceRouteQ9Vanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                    std::string& error)
{
    return ConstructRoute<TraceRouteQ9Vanta_t>(device, cpuName, error);
}

TraceRouteQ9Vanta_t::TraceRouteQ9Vanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteCoreVanta_t(device, cpuName, kQ9Route)
{
}

// The route ends while the object is still a TraceRouteQ9Vanta_t; in a base destructor virtual
// calls would stop at the base's versions.
TraceRouteQ9Vanta_t::~TraceRouteQ9Vanta_t()
{
    EndRoute();
}

}  // namespace Corvane3
}  // namespace EvxTrace
