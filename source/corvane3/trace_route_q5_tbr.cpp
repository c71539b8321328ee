/*
 * Supplies the Q5 row and the pre-capture step that the shared router route works from; the class
 * itself adds only construction. The base keeps a reference to the row and calls PrepareQ5Capture
 * through it.
 */
#include "trace_route_q5_tbr.h"

#include "route_construction.h"
#include "target_q5.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// The core traces in function mode 9 with pattern 255 into sink 0.
bool PrepareQ5Capture(TargetBase_t& core, std::string& failure, std::string& reason)
{
    auto* q5 = dynamic_cast<TargetQ5_t*>(&core);
    if (q5 == nullptr || !q5->SetTraceMode(9, 255, reason)) {
        failure = "Error enabling trace on ETB";
        return false;
    }
    // The two failure texts tell the steps apart: ETB for the trace mode, TBR for the sink.
    if (!q5->SetTraceSinkIndex(0, reason)) {
        failure = "Error enabling trace on TBR";
        return false;
    }
    return true;
}

// The fields go by position: the first false and true mean no timestamp counter and logged steps,
// the later true makes _Reset only rewind the buffer.
const CoreTbrMember_t kMember = {
    "EvxTrace::Corvane3::TraceRouteQ5Tbr_t",
    {"EvxTrace::Corvane3::TraceRouteQ5Tbr_t::_Disable", "Q5_TBR", kStopReasonStopped, ": bytes of data available",
     false},
    TargetQ5x,
    &CoreRouteFacesOf<TargetQ5_t>,
    "Internal Error: target object returned was not a Q5 core",
    false,
    true,
    "Error enabling trace on TBR",
    "Error enabling trace on q5",
    true,
    &PrepareQ5Capture,
};

}  // namespace

TraceRouteQ5Tbr_t* TraceRouteQ5Tbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                std::string& error)
{
    return ConstructRoute<TraceRouteQ5Tbr_t>(device, cpuName, error);
}

TraceRouteQ5Tbr_t::TraceRouteQ5Tbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteCoreTbr_t(device, cpuName, kMember)
{
}

}  // namespace Corvane3
}  // namespace EvxTrace
