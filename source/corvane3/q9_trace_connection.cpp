// The vector-DSP core's trace connection: the transmitter driver's handle
// opened and closed for the routes, and trace switched on and off with the
// transmitter's option store and the trace end of the event-triggering
// driver.
#include <cstdint>
#include <string>

#include "core_target_access.h"
#include "platform_log.h"
#include "target_q9.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

#define Q9_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ9_t::" operation

constexpr const char* kNotConnected = "Q9 Trace not connected";

// The transmitter: the third block of the core's detail record.
constexpr std::size_t kTraceControlBlock = 2;

// A result code of the event-triggering driver: a handle it never handed out.
constexpr std::int32_t kInvalidHandle = 29;

}  // namespace

void TargetQ9_t::SetAtid(std::uint32_t atbId)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("SetAtid"));
    DspTraceFaces_t::SetAtid(atbId);
}

bool TargetQ9_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("ConnectTrace"));
    return traceHandle_.Connect(
        [this](Q9TrcState*& state, std::string& reason) {
            TraceBlock_t& unit = traceHandle_.Block(0);
            unit.bundle =
                CreateTargetAccess(GetDevice(), coreDetail_.memAccessComponentId, coreDetail_.memPage, reason);
            if (unit.bundle == nullptr) {
                return false;
            }
            unit.record = {unit.bundle.get(), coreDetail_.blockBase[kTraceControlBlock]};
            const Q9TrcOpenParams params{&unit.record, atid_};
            return DriverCallSucceeded(Q9_TRC_open(&params, &state), reason);
        },
        error);
}

void TargetQ9_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("DisconnectTrace"));
    traceHandle_.Disconnect();
}

bool TargetQ9_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("EnableTrace"));
    Q9TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kNotConnected;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    // The trace end goes through the event-triggering driver; before it is
    // open the target's handle is 0, which may be another core's.
    if (!driverConnected_) {
        GetDriverErrorText(kInvalidHandle, error);
        return false;
    }
    if (!DriverCallSucceeded(Q9_TRC_flush(handle), error) ||
        !DriverCallSucceeded(Q9_TRC_enable(handle, &traceEnable_), error) ||
        !DriverCallSucceeded(calls_.clear_tend(evxHandle_), error)) {
        return false;
    }
    traceEnabled_ = true;
    return true;
}

bool TargetQ9_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q9_FUNCTION("DisableTrace"));
    Q9TrcState* const handle = traceHandle_.Get();
    if (handle == nullptr) {
        error = kNotConnected;
        return false;
    }
    if (!driverConnected_) {
        GetDriverErrorText(kInvalidHandle, error);
        return false;
    }
    if (!DriverCallSucceeded(calls_.set_tend(evxHandle_), error) || !DriverCallSucceeded(Q9_TRC_flush(handle), error) ||
        !DriverCallSucceeded(Q9_TRC_disable(handle), error)) {
        return false;
    }
    traceEnabled_ = false;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
