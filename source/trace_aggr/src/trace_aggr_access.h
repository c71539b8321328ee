// The trace aggregator's registers, one accessor per register and
// direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bits 27:16: the module id.
int TRACE_AGGR_READ_AGGREGATOR_ID(const IpTargetAccess_t* access, uint32_t* value);
// Bit 0: the aggregator is enabled.
int TRACE_AGGR_READ_AGGREGATOR_CNTL(const IpTargetAccess_t* access, uint32_t* value);
int TRACE_AGGR_WRITE_AGGREGATOR_CNTL(const IpTargetAccess_t* access, uint32_t value);
// Bits 2:1 the owner, bit 0 the claim request.
int TRACE_AGGR_READ_AGGREGATOR_OWN(const IpTargetAccess_t* access, uint32_t* value);
int TRACE_AGGR_WRITE_AGGREGATOR_OWN(const IpTargetAccess_t* access, uint32_t value);
int TRACE_AGGR_WRITE_STP_TRACE_CONTROL(const IpTargetAccess_t* access, uint32_t value);
// The STP stream's trace id on the ATB, 0 to 127.
int TRACE_AGGR_WRITE_STP_TRACE_ID(const IpTargetAccess_t* access, uint32_t value);
int TRACE_AGGR_WRITE_STP_SYNC_CONTROL(const IpTargetAccess_t* access, uint32_t value);
int TRACE_AGGR_WRITE_STP_FLUSH_CONTROL(const IpTargetAccess_t* access, uint32_t value);
