// The route of a Q5x DSP core's trace into the on-chip trace buffer router
// ("ETB"); the core member of the router routes (trace_route_core_tbr.h)
// for TargetQ5_t, which sets the core's trace mode and sink first.
#pragma once

#include <string>

#include "trace_route_core_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteQ5Tbr_t : public TraceRouteCoreTbr_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteQ5Tbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                     std::string& error);

    TraceRouteQ5Tbr_t(Corvane3Device_t* device, const std::string& cpuName);
};

}  // namespace Corvane3
}  // namespace EvxTrace
