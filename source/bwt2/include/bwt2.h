// The bus-traffic monitor v2 driver: a probe that watches bus transactions
// and reports statistics or logged transactions as a system-trace master.
// Functions and results as every cell driver's (ip_driver.h); every entry
// point refuses a block that is not an open probe's (kIpBadParameter).
//
// Open -> configure -> enable / disable, any number of times -> close.
// Configure stops a running probe first and leaves it stopped; the probe
// stays claimed after close, and close does not stop it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system_trace_master_records.h"
#include "target_access.h"

struct Bwt2Handle;

// Checks the module id in PROBE_ID bits 27:16 (1 on a mismatch), then
// claims the probe through PROBE_OWN (8 when another owner keeps it); only
// then allocates the block. 0, 1, 2, 4, 5, 7 or 8.
int BWT2_open(IpTargetAccess_t* const* access, Bwt2Handle** handle);

// Programs the probe from the configuration, stopping it first when it
// runs (3 when it does not stop): the sampling period, the mode and master
// group, the address filter, then the attribute qualifiers and masks. A
// period outside 4096..16777215 gives 2 before any access; a mode other
// than 0, 1 or 2 gives 2 after the period was written, and an attribute
// over its limit 2 after the address filter was written.
int BWT2_configure(Bwt2Handle* handle, const Bwt2Config_t* config);

// Sets, or clears, the enable bit and bit 3 of PROBE_CNTL; unless the last
// configuration said no_status_check, reads the control back and gives 3
// when PROBE_STATUS does not show the probe running, or stopped.
int BWT2_enable(Bwt2Handle* handle);
int BWT2_disable(Bwt2Handle* handle);

// Frees the block; the probe keeps running and stays claimed.
int BWT2_close(Bwt2Handle* handle);

// The description string the probe's decode unit reads:
// "MASTERNAME;" and fourteen unsigned numbers (mode, sample period, the
// lower filter address upper half with the range flag in bit 31 then lower
// half, the upper address likewise, the four qualifier words and the four
// mask words as configure writes them). Nothing is checked or logged; the
// text is cut to the buffer (at most 164 characters and the terminator).
// 2 for a null configuration or buffer or a size of 0.
int BWT2_format_decode_info(const Bwt2Config_t* config, char* buffer, std::size_t size);
