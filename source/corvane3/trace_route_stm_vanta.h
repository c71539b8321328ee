// The SoC's system trace to the external receiver from the STM-500 system
// trace macrocell (the route of the CPU "SystemStm", the STM component
// itself), stamped by the global timestamp counter. Its flush-in trigger
// comes from the component the STM's last event-trace job names.
#pragma once

#include <string>

#include "trace_route_system_trace_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsStm500_t;

class TraceRouteStmVanta_t : public TraceRouteSystemTraceVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteStmVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteStmVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteStmVanta_t() override;

protected:
    // The component of the STM's setting.
    std::string FlushSourceName() const override;
    // "STP_Global_Timestamp" when the STM does not answer it: "1", a flag.
    bool GetOwnAttribute(const std::string& name, std::string& value, int32_t& valueType) override;

    TargetCsStm500_t* stm = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
