/*
 * Binds the shared receiver route to a Q5 core and replaces its flush and pattern steps with calls
 * to the core. Function mode and test mode both end in SetTraceMode and differ only in the
 * pattern.
 */
#include "trace_route_q5x_vanta.h"

#include "platform_log.h"
#include "route_construction.h"
#include "target_q5.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The bytes one flush request of the receiver pushes out of the core's
// transmitter.
constexpr uint32_t kFlushBytes = 1024;
// The core's pattern of functional trace.
constexpr int32_t kNoTestPattern = 255;

// By position, the flags mean no timestamp counter, the channel made before the cell check, no
// status read without a channel, and no TPIU configuration.
const CoreVantaRouteKind_t kQ5xRoute = {
    {"EvxTrace::Corvane3::TraceRouteQ5xVanta_t", "Internal error: no channel exists",
     "Internal error: no channel exists", false, nullptr, true},
    "an Q5",
    &CoreRouteFacesOf<TargetQ5_t>,
    "Q5X_VANTA",
    false,
    true,
    ReceiverPreparation::Unpublished,
    false,
    false,
};

}  // namespace

TraceRouteQ5xVanta_t* TraceRouteQ5xVanta_t::Construct(DeviceBase_t* device, const std::string& cpuName,
                                                      std::string& error)
{
    return ConstructRoute<TraceRouteQ5xVanta_t>(device, cpuName, error);
}

// The base constructor has already thrown for a core of another class, so q5_ is not null and the
// methods below use it unchecked.
TraceRouteQ5xVanta_t::TraceRouteQ5xVanta_t(DeviceBase_t* device, const std::string& cpuName)
    : TraceRouteCoreVanta_t(device, cpuName, kQ5xRoute), q5_(dynamic_cast<TargetQ5_t*>(core.target))
{
}

// EndRoute is called here because virtual calls no longer reach this class's overrides once the
// base destructors run.
TraceRouteQ5xVanta_t::~TraceRouteQ5xVanta_t()
{
    EndRoute();
}

bool TraceRouteQ5xVanta_t::FlushBuffer()
{
    std::string error;
    if (!q5_->FlushTransmitter(kFlushBytes, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("FlushBuffer").c_str(), "%s", error.c_str());
        return false;
    }
    return true;
}

bool TraceRouteQ5xVanta_t::SetFunctionMode(int32_t mode, std::string& error)
{
    return q5_->SetTraceMode(mode, kNoTestPattern, error);
}

bool TraceRouteQ5xVanta_t::SetTestMode(int32_t mode, int32_t pattern, std::string& error)
{
    return q5_->SetTraceMode(mode, pattern, error);
}

}  // namespace Corvane3
}  // namespace EvxTrace
