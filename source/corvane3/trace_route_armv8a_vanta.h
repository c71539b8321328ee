// The program trace of an Armv8-A core to the external receiver, stamped by
// the global timestamp counter.
#pragma once

#include <string>

#include "trace_route_core_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteArmv8aVanta_t : public TraceRouteCoreVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteArmv8aVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteArmv8aVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteArmv8aVanta_t() override;
};

}  // namespace Corvane3
}  // namespace EvxTrace
