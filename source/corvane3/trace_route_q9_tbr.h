// The route of a Q9x vector-DSP core's trace into the on-chip trace buffer
// router ("ETB"), with the timestamp counter; the core member of the router
// routes (trace_route_core_tbr.h) for TargetQ9_t.
#pragma once

#include <string>

#include "trace_route_core_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteQ9Tbr_t : public TraceRouteCoreTbr_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteQ9Tbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                     std::string& error);

    TraceRouteQ9Tbr_t(Corvane3Device_t* device, const std::string& cpuName);
};

}  // namespace Corvane3
}  // namespace EvxTrace
