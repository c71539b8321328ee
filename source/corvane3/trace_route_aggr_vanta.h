// The SoC's system trace to the external receiver through a trace
// aggregator: the aggregator merges the STP streams of its masters
// (bus-traffic monitors, ring accelerators), the global timestamp counter
// stamps them. The route also answers the system-trace decoders' attributes,
// above all each master's decoder description.
#pragma once

#include <string>

#include "trace_route_system_trace_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetTraceAggr_t;

class TraceRouteAggrVanta_t : public TraceRouteSystemTraceVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteAggrVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class;
    // a master whose target cannot be made is left out.
    TraceRouteAggrVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteAggrVanta_t() override;

protected:
    // The component the aggregator's last job names.
    std::string FlushSourceName() const override;
    // "STM_ATB_Id" and the masters' decoder descriptions.
    bool GetOwnAttribute(const std::string& name, std::string& value, int32_t& valueType) override;

    TargetTraceAggr_t* aggregator = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
