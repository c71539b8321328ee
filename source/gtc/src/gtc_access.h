// The global timestamp counter's register, one accessor per direction.
#pragma once

#include <cstdint>

#include "target_access.h"

// Bit 0 enables the counter, bit 1 halts it while the debugger halts the
// processors.
int GTC_READ_CNTCR(const IpTargetAccess_t* access, uint32_t* value);
int GTC_WRITE_CNTCR(const IpTargetAccess_t* access, uint32_t value);
