// The ITM trace of a Cortex-M core to the external receiver, with the global
// timestamp counter enabled beside the trace.
#pragma once

#include <string>

#include "trace_route_core_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteArmv7mItmVanta_t : public TraceRouteCoreVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteArmv7mItmVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName,
                                                 std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteArmv7mItmVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteArmv7mItmVanta_t() override;
};

}  // namespace Corvane3
}  // namespace EvxTrace
