// The program trace of a Cortex-R core to the external receiver.
#pragma once

#include <string>

#include "trace_route_core_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteArmv7rVanta_t : public TraceRouteCoreVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteArmv7rVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteArmv7rVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteArmv7rVanta_t() override;
};

}  // namespace Corvane3
}  // namespace EvxTrace
