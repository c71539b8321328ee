// The trace aggregator driver: the aggregator merges the system-trace
// messages of its masters (bus-traffic monitors v2, ring-accelerator trace
// sources) into one STP stream with its own trace id on the ATB. Functions
// and results as every cell driver's (ip_driver.h); every entry point
// refuses a block that is not an open aggregator's (kIpBadParameter).
//
// Open -> configure -> enable -> disable -> close; configure may be repeated
// while disabled. Close touches no register: the aggregator stays claimed.
#pragma once

#include <cstdint>

#include "target_access.h"

struct TraceAggrHandle;

// Claims the aggregator through AGGREGATOR_OWN (8 when another owner keeps
// it) and only then checks the module id in AGGREGATOR_ID bits 27:16 (1 on
// a mismatch). The handle output is written only on success. 0, 1, 2, 4,
// 5, 7 or 8.
int TRACE_AGGR_open(IpTargetAccess_t* const* access, TraceAggrHandle** handle);

// Writes, in this order, the trace id, the sync period 0x1000, the flush
// control 1 and the trace control 2. An id above 127 (or a null id) gives 2
// before any access; the first failing write ends the call.
int TRACE_AGGR_configure(TraceAggrHandle* handle, const uint32_t* traceId);

// Enable writes the whole control register with bit 0 set; disable clears
// bit 0 of what it reads. Each reads the control back: 3 when bit 0 did not
// follow.
int TRACE_AGGR_enable(TraceAggrHandle* handle);
int TRACE_AGGR_disable(TraceAggrHandle* handle);

// Frees the block; no register is written, the claim is kept.
int TRACE_AGGR_close(TraceAggrHandle* handle);
