/*
 * Describes the Cortex-M ITM route to the external receiver as a table of constants and leaves the
 * work to the shared core route, adding only construction and teardown.
 */
#include "trace_route_armv7m3_itm_vanta.h"

#include "route_construction.h"
#include "target_armv7m.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The initializers are matched by position. Swapping neighbouring flags still compiles and
// silently changes the route's behaviour.
const CoreVantaRouteKind_t kCortexMItmRoute = {
    {"EvxTrace::Corvane3::TraceRouteArmv7mItmVanta_t", "Internal error: no channel exists", "NULL channel", true,
     nullptr, true},
    "an ARM_M3",
    &CoreRouteFacesOf<TargetArmV7m_t>,
    "ARMV7M3_ITM_VANTA",
    true,
    false,
    ReceiverPreparation::StartedAndDone,
    false,
    true,
};

}  // namespace

TraceRouteArmv7mItmVanta_t* TraceRouteArmv7mItmVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                                  std::string& error)
{
    return ConstructRoute<TraceRouteArmv7mItmVanta_t>(device, cpuName, error);
}

TraceRouteArmv7mItmVanta_t::TraceRouteArmv7mItmVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteCoreVanta_t(device, cpuName, kCortexMItmRoute)
{
}

TraceRouteArmv7mItmVanta_t::~TraceRouteArmv7mItmVanta_t()
{
    // Ends the route while the object is still whole, before the base parts are destroyed.
    EndRoute();
}

}  // namespace Corvane3
}  // namespace EvxTrace
