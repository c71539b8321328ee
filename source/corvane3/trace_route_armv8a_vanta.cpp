/*
 * Describes the Armv8-A route to the external receiver as a table of constants that the shared
 * core route works from; only construction and teardown are added here.
 */
#include "trace_route_armv8a_vanta.h"

#include "route_construction.h"
#include "target_armv8a.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The channel first, the timestamp counter around the channel, no
// preparation records.
const CoreVantaRouteKind_t kArmv8aRoute = {
    {"EvxTrace::Corvane3::TraceRouteArmv8aVanta_t", "Internal error: no channel exists",
     "Internal error: no channel exists", true, nullptr, true},
    "an ARMV8A",
    &CoreRouteFacesOf<TargetArmV8a_t>,
    "ARMV8A_VANTA",
    true,
    true,
    ReceiverPreparation::Unpublished,
    false,
    true,
};

}  // namespace

TraceRouteArmv8aVanta_t* TraceRouteArmv8aVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                            std::string& error)
{
    // The constructor reports failure by throwing; ConstructRoute turns that into a null result
    // with the text in error.
    return ConstructRoute<TraceRouteArmv8aVanta_t>(device, cpuName, error);
}

TraceRouteArmv8aVanta_t::TraceRouteArmv8aVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteCoreVanta_t(device, cpuName, kArmv8aRoute)
{
}

TraceRouteArmv8aVanta_t::~TraceRouteArmv8aVanta_t()
{
    // Belongs in the most derived destructor, since the base destructors run only after this
    // object's own part is gone.
    EndRoute();
}

}  // namespace Corvane3
}  // namespace EvxTrace
