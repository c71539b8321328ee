// The trace funnel driver: several ATB inputs merged into one stream, each
// input enabled by its bit in CTRL. Functions and results as every cell
// driver's (ip_driver.h); the handle is a tagged state block, and every
// function refuses a handle that is not an open funnel block with
// kIpBadParameter.
#pragma once

#include <cstdint>

#include "target_access.h"

struct cstf_state;

// Opens the funnel that the record reaches: unlocks it, checks it is a
// funnel and reads its number of input ports. The handle is written only on
// success. 0, 1, 2, 4, 5, 7 or 9.
int CSTF_open(IpTargetAccess_t* const* access, cstf_state** handle);

// The number of input ports; kIpBadParameter for a null output.
int CSTF_get_num_ports(cstf_state* handle, uint8_t* portCount);

// Sets the port's enable bit unless it is set already (then nothing is
// written); no other bit of CTRL changes. A port the funnel lacks gives
// kIpBadParameter.
int CSTF_enable_port(cstf_state* handle, uint32_t port);

// Frees an open block; anything else is ignored.
void CSTF_close(cstf_state* handle);
