// The trace of a Q9x vector-DSP core to the external receiver: the Armv8-A
// route's steps without a timestamp counter.
#pragma once

#include <string>

#include "trace_route_core_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteQ9Vanta_t : public TraceRouteCoreVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteQ9Vanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteQ9Vanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteQ9Vanta_t() override;
};

}  // namespace Corvane3
}  // namespace EvxTrace
