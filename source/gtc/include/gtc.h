// The global timestamp counter driver: the SoC's free-running counter that
// trace sources stamp their packets with. Functions and results as every
// cell driver's (ip_driver.h); the state block is untagged, so only a null
// handle is refused (kIpBadParameter). Nothing here ever stops the counter.
#pragma once

#include <cstdint>

#include "target_access.h"

struct gtc_state;

// Allocates the state block; no target access. 0, 2 or 7.
int GTC_open(IpTargetAccess_t* const* access, gtc_state** handle);

// Whether the counter is to halt while the debugger halts the processors;
// kept for the next GTC_enable, no target access.
int GTC_configure(gtc_state* handle, uint8_t haltOnDebug);

// Sets the halt bit when configured, then the enable bit unless the counter
// runs already.
int GTC_enable(gtc_state* handle);

int GTC_close(gtc_state* handle);
