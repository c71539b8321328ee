#include "trace_route_armv7r_vanta.h"

#include "route_construction.h"
#include "target_armv7r.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// Unlike the Cortex-M route: the channel first, no timestamp counter, no
// progress 100, the channel status read at every disconnection.
const CoreVantaRouteKind_t kCortexRRoute = {
    {"EvxTrace::Corvane3::TraceRouteArmv7rVanta_t", "NULL channel", "NULL channel", true, nullptr, true},
    "an ARM_R5F",
    &CoreRouteFacesOf<TargetArmV7r_t>,
    "ARMV7R_VANTA",
    false,
    true,
    ReceiverPreparation::Started,
    true,
    true,
};

}  // namespace

TraceRouteArmv7rVanta_t* TraceRouteArmv7rVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                            std::string& error)
{
    return ConstructRoute<TraceRouteArmv7rVanta_t>(device, cpuName, error);
}

TraceRouteArmv7rVanta_t::TraceRouteArmv7rVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteCoreVanta_t(device, cpuName, kCortexRRoute)
{
}

TraceRouteArmv7rVanta_t::~TraceRouteArmv7rVanta_t()
{
    EndRoute();
}

}  // namespace Corvane3
}  // namespace EvxTrace
