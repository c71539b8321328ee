// The route of an Armv8-A core's trace into the on-chip trace buffer router
// ("ETB"), with the timestamp counter; the core member of the router routes
// (trace_route_core_tbr.h) for TargetArmV8a_t.
#pragma once

#include <string>

#include "trace_route_core_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteArmv8aTbr_t : public TraceRouteCoreTbr_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteArmv8aTbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                     std::string& error);

    TraceRouteArmv8aTbr_t(Corvane3Device_t* device, const std::string& cpuName);
};

}  // namespace Corvane3
}  // namespace EvxTrace
