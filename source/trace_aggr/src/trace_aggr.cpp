#include "trace_aggr.h"

#include <cstdlib>

#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"
#include "trace_aggr_access.h"

struct TraceAggrHandle {
    uint32_t tag;
    IpTargetAccess_t access;
};

namespace {

constexpr uint32_t kTraceAggrTag = 0x7A600000 | kTraceAggregatorModuleId;

constexpr uint32_t kMaxTraceId = 127;
constexpr uint32_t kSyncPeriod = 0x1000;
constexpr uint32_t kFlushControl = 1;
constexpr uint32_t kTraceControl = 2;
constexpr uint32_t kEnabled = 0x1;

int claim_module(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    return ip_claim_ownership(access, TRACE_AGGR_READ_AGGREGATOR_OWN, TRACE_AGGR_WRITE_AGGREGATOR_OWN);
}

int verify_module_id(const IpTargetAccess_t* access)
{
    IP_LOG_ENTRY();
    return ip_verify_module_id(access, TRACE_AGGR_READ_AGGREGATOR_ID, kTraceAggregatorModuleId);
}

// Reads the control back after a write: bit 0 must show the wanted state.
int CheckEnabled(const IpTargetAccess_t* access, bool enabled)
{
    uint32_t control = 0;
    const int result = TRACE_AGGR_READ_AGGREGATOR_CNTL(access, &control);
    if (result != kIpOk) {
        return result;
    }
    return ((control & kEnabled) != 0) == enabled ? kIpOk : kIpNotProgrammed;
}

}  // namespace

int TRACE_AGGR_open(IpTargetAccess_t* const* access, TraceAggrHandle** handle)
{
    IP_LOG_ENTRY();
    if (access == nullptr || *access == nullptr || handle == nullptr) {
        return kIpBadParameter;
    }
    auto* state = static_cast<TraceAggrHandle*>(std::malloc(sizeof(TraceAggrHandle)));
    if (state == nullptr) {
        return kIpNoMemory;
    }
    *state = {kTraceAggrTag, **access};
    // The claim comes first: another owner's aggregator is not read.
    int result = claim_module(&state->access);
    if (result == kIpOk) {
        result = verify_module_id(&state->access);
    }
    if (result != kIpOk) {
        ip_close_tagged(state, kTraceAggrTag);
        return result;
    }
    *handle = state;
    return kIpOk;
}

int TRACE_AGGR_configure(TraceAggrHandle* handle, const uint32_t* traceId)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kTraceAggrTag) || traceId == nullptr || *traceId > kMaxTraceId) {
        return kIpBadParameter;
    }
    const IpTargetAccess_t* access = &handle->access;
    int result = kIpOk;
    if ((result = TRACE_AGGR_WRITE_STP_TRACE_ID(access, *traceId)) != kIpOk ||
        (result = TRACE_AGGR_WRITE_STP_SYNC_CONTROL(access, kSyncPeriod)) != kIpOk ||
        (result = TRACE_AGGR_WRITE_STP_FLUSH_CONTROL(access, kFlushControl)) != kIpOk) {
        return result;
    }
    return TRACE_AGGR_WRITE_STP_TRACE_CONTROL(access, kTraceControl);
}

int TRACE_AGGR_enable(TraceAggrHandle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kTraceAggrTag)) {
        return kIpBadParameter;
    }
    const int result = TRACE_AGGR_WRITE_AGGREGATOR_CNTL(&handle->access, kEnabled);
    return result != kIpOk ? result : CheckEnabled(&handle->access, true);
}

int TRACE_AGGR_disable(TraceAggrHandle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kTraceAggrTag)) {
        return kIpBadParameter;
    }
    uint32_t control = 0;
    int result = TRACE_AGGR_READ_AGGREGATOR_CNTL(&handle->access, &control);
    if (result != kIpOk || (result = TRACE_AGGR_WRITE_AGGREGATOR_CNTL(&handle->access, control & ~kEnabled)) != kIpOk) {
        return result;
    }
    return CheckEnabled(&handle->access, false);
}

int TRACE_AGGR_close(TraceAggrHandle* handle)
{
    IP_LOG_ENTRY();
    if (!ip_handle_is(handle, kTraceAggrTag)) {
        return kIpBadParameter;
    }
    ip_close_tagged(handle, kTraceAggrTag);
    return kIpOk;
}
