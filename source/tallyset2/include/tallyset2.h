// The TallySet v2 counter block driver: eight 32-bit event counters that the
// debugger shares with other owners through one ownership register per
// counter. It claims a free counter, or an even/odd pair chained into one
// 64-bit counter, programs the event it counts and how the event is
// detected, reads the count and the overflow flag back and releases the
// counter. The ownership registers are the only record of the claims: the
// driver remembers none. Functions and results as every cell driver's
// (ip_driver.h); a null handle gives kIpBadParameter.
#pragma once

#include <cstdint>

#include "target_access.h"

struct Tallyset2Handle;

// No usable counter or pair.
constexpr int kTallySet2NoCounter = 74;
// A counter stays claimed after its release.
constexpr int kTallySet2StillClaimed = 75;
// A chained counter on an odd index, or an index outside the block.
constexpr int kTallySet2BadIndex = 76;

constexpr int32_t kTallySet2Counters = 8;

// Copies the block's record into a new handle; no access to the block.
// 0, 2 or 7.
int tallyset2_open(IpTargetAccess_t* const* access, Tallyset2Handle** handle);

// Claims a free counter, searching from 7 down, or a pair (chained), from
// 6/7 down; the counter's (the pair's even) index, or -1 on failure. 0, 74,
// or the last failed access of the search.
int tallyset2_ct_claim(Tallyset2Handle* handle, int32_t* index, bool chained);

// Programs a claimed counter to count event number `event` (detection 1:
// level, else edge) and starts it. A failing step releases the counter and
// answers that step's code.
int tallyset2_ct_config(Tallyset2Handle* handle, uint32_t event, uint32_t detection, bool chained, int32_t index);

// The count (the pair's upper counter in the high word when chained) and
// whether the counter overflowed; both start at 0 and keep what was read
// before a failed read.
int tallyset2_ct_readcnt(Tallyset2Handle* handle, int32_t index, bool chained, uint64_t* count, uint8_t* overflow);

// Stops and gives back a counter (a pair) of this debugger's; a counter that
// another owner holds is left alone and releases as success.
int tallyset2_ct_release(Tallyset2Handle* handle, int32_t index, bool chained);

// Frees the handle. Always 0.
int tallyset2_close(Tallyset2Handle* handle);
