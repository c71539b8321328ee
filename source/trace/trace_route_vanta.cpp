// The abstract route to the external "Vanta Trace" receiver.
#include "trace_route_vanta.h"

#include "receiver_names.h"

namespace EvxTrace {

TraceRouteVanta_t::TraceRouteVanta_t(DeviceBase_t* owningDevice, const std::string& cpuLocalName)
    : TraceRouteBase_t(owningDevice, cpuLocalName, Trace::kVantaTraceReceiverName)
{
}

TraceRouteVanta_t::~TraceRouteVanta_t() = default;

}  // namespace EvxTrace
