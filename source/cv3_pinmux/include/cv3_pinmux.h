// The pin multiplexer driver: puts the trace port's signals on the SoC's
// general-purpose pads. A pad carries trace once its pad configuration
// register selects the trace mux mode; the registers sit in a locked
// partition. Functions and results as every cell driver's (ip_driver.h);
// the handle is a tagged state block (soc_cell.h), refused with
// kIpBadParameter when it is not an open block. Every operation writes an
// entry record.
//
// Debug function ids: 0 the trace clock pin, 1 the trace control pin,
// 2 + n trace data n. The SoCs have pads for ids 0 to 25.
#pragma once

#include <cstdint>

#include "soc_cell.h"

struct cv3_pinmux_state;

// Finds the SoC's row (kIpIdentityMismatch for an unknown SoC, nothing
// allocated) and writes its register base into the record. No target
// access. 0, 1, 2 or 7.
int CV3_PINMUX_open(const SocCellOpen_t* open, cv3_pinmux_state** handle);

// Marks the function's pad for the trace mux mode at the next program;
// kIpBadParameter for a function without pad. No target access.
int CV3_PINMUX_reserve_debug_function(cv3_pinmux_state* handle, uint32_t functionId);
// Gives a programmed pad its value from before the first program back at
// the next program; forgets a reservation never programmed.
int CV3_PINMUX_unreserve_debug_function(cv3_pinmux_state* handle, uint32_t functionId);

// Unlocks the partition, writes every reserved pad (saving its value
// first, once) and locks the partition again; the unlock's result.
int CV3_PINMUX_program(cv3_pinmux_state* handle);

// 0, or kIpBadParameter for a handle that is not open (nothing freed).
int CV3_PINMUX_close(cv3_pinmux_state* handle);
