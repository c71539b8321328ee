// The ring-accelerator trace driver: the trace control of the packet
// subsystem's ring accelerator, a system-trace master that traces one ring
// or all of them. Functions and results as every cell driver's
// (ip_driver.h); every entry point refuses a block that is not an open
// ring accelerator's (kIpBadParameter). Nothing is claimed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system_trace_master_records.h"
#include "target_access.h"

struct RingAccHandle;

// Checks the module id in REVISION bits 31:16 (1 on a mismatch), then
// allocates the block. 0, 1, 2, 4 or 7.
int RINGACC_open(IpTargetAccess_t* const* access, RingAccHandle** handle);

// Writes the overflow and error event values, then the trace control:
// enabled, all rings or the one ring, the option bit. 3 when the control
// does not read back enabled; 2 for a null configuration.
int RINGACC_enable(RingAccHandle* handle, const RingAccConfig_t* config);

// Clears the enable bit of the trace control; 3 when it stays set.
int RINGACC_disable(RingAccHandle* handle);

int RINGACC_close(RingAccHandle* handle);

// The description string the ring accelerator's decode unit reads:
// "MASTERNAME;" and five unsigned numbers (1 when all_rings is 1 else 0,
// the ring, 1 when option_flag is 1 else 0, the overflow and error event
// values). Nothing is logged; the text is cut to the buffer (at most 32
// characters and the terminator). 2 for a null configuration or buffer or a
// size of 0.
int RINGACC_format_decode_info(const RingAccConfig_t* config, char* buffer, std::size_t size);
