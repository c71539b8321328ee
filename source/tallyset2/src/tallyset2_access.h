// The counter registers of the TallySet block, one accessor per register
// family: each takes the counter index and names the register after it in
// the trace line ("CTCR3", "CTOWN7"). The read/write accessors read into
// the value when read is non-zero and write it otherwise.
#pragma once

#include <cstdint>

#include "target_access.h"

// Counter control: bit 0 enable, 1 reset, 2 chain, 3 level detection, 6
// overflow, bits 16 and up the event number + 1.
int tallyset2_RW_CTCR(const IpTargetAccess_t* access, uint32_t index, uint32_t* value, int read);
// Ownership: bits 31:30 the state (0 free, 1 claimed), bit 28 a claim that
// another owner holds and marks as given up, bit 29 a claim taken over.
int tallyset2_RW_CTOWN(const IpTargetAccess_t* access, uint32_t index, uint32_t* value, int read);
// The count.
int tallyset2_READ_CTCNTR(const IpTargetAccess_t* access, uint32_t index, uint32_t* value);
