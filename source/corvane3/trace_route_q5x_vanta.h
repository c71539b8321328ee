// The trace of a Q5x DSP core to the external receiver. The core makes the
// calibration patterns itself (its trace modes), so the TPIU never enters
// test mode for this route and the pins always start and stop the
// formatter; the route's steps log nothing, and neither properties nor
// attributes involve the TPIU.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_core_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetQ5_t;

class TraceRouteQ5xVanta_t : public TraceRouteCoreVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteQ5xVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class.
    TraceRouteQ5xVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteQ5xVanta_t() override;

    // Flushes the core's transmitter (1024 bytes).
    bool FlushBuffer() override;
    // The core's trace mode with pattern 255.
    bool SetFunctionMode(int32_t mode, std::string& error) override;
    // The core's trace mode with the pattern.
    bool SetTestMode(int32_t mode, int32_t pattern, std::string& error) override;

private:
    TargetQ5_t* q5_ = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
