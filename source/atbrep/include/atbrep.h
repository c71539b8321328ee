// The ATB replicator driver: one trace stream copied to two master ports,
// each copy filtered by ATB trace id (bit n of a port's filter stops ids 16n
// to 16n + 15). Functions and results as every cell driver's (ip_driver.h);
// the handle is a tagged state block, and every function refuses a handle
// that is not an open replicator block with kIpBadParameter.
#pragma once

#include <cstdint>

#include "target_access.h"

struct atbrep_state;

// Opens the replicator that the record reaches: unlocks it, checks it is a
// replicator and reads its number of master ports. The handle output is
// cleared first and written only on success. 0, 1, 2, 4, 5, 7 or 9.
int ATBREP_open(IpTargetAccess_t* const* access, atbrep_state** handle);

// Port 0 sets the filter of master port 0, any other port that of port 1;
// a port the replicator lacks gives kIpBadParameter.
int ATBREP_set_id_filter(atbrep_state* handle, uint32_t port, uint8_t filter);

// Frees an open block; anything else is ignored.
void ATBREP_close(atbrep_state* handle);
