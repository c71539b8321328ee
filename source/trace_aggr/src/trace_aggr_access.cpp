#include "trace_aggr_access.h"

#include "ip_access.h"

namespace {

constexpr IpRegister_t kAggregatorId = {0x000, "AGGREGATOR_ID"};
constexpr IpRegister_t kAggregatorCntl = {0x004, "AGGREGATOR_CNTL"};
constexpr IpRegister_t kAggregatorOwn = {0x008, "AGGREGATOR_OWN"};
constexpr IpRegister_t kStpTraceControl = {0x100, "STP_TRACE_CONTROL"};
constexpr IpRegister_t kStpTraceId = {0x104, "STP_TRACE_ID"};
constexpr IpRegister_t kStpSyncControl = {0x110, "STP_SYNC_CONTROL"};
constexpr IpRegister_t kStpFlushControl = {0x114, "STP_FLUSH_CONTROL"};

}  // namespace

int TRACE_AGGR_READ_AGGREGATOR_ID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kAggregatorId, value);
}

int TRACE_AGGR_READ_AGGREGATOR_CNTL(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kAggregatorCntl, value);
}

int TRACE_AGGR_WRITE_AGGREGATOR_CNTL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAggregatorCntl, value);
}

int TRACE_AGGR_READ_AGGREGATOR_OWN(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kAggregatorOwn, value);
}

int TRACE_AGGR_WRITE_AGGREGATOR_OWN(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kAggregatorOwn, value);
}

int TRACE_AGGR_WRITE_STP_TRACE_CONTROL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStpTraceControl, value);
}

int TRACE_AGGR_WRITE_STP_TRACE_ID(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStpTraceId, value);
}

int TRACE_AGGR_WRITE_STP_SYNC_CONTROL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStpSyncControl, value);
}

int TRACE_AGGR_WRITE_STP_FLUSH_CONTROL(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kStpFlushControl, value);
}
