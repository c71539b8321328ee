// The route of a Cortex-R core's trace into the on-chip trace buffer router
// ("ETB"); the core member of the router routes (trace_route_core_tbr.h) for
// TargetArmV7r_t.
#pragma once

#include <string>

#include "trace_route_core_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteArmv7rTbr_t : public TraceRouteCoreTbr_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteArmv7rTbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                     std::string& error);

    TraceRouteArmv7rTbr_t(Corvane3Device_t* device, const std::string& cpuName);
};

}  // namespace Corvane3
}  // namespace EvxTrace
