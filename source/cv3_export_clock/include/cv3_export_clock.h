// The trace export clock driver: the SoC's divider of the clock that
// drives the trace port, behind a locked register partition. Functions and
// results as every cell driver's (ip_driver.h); the handle is a tagged
// state block (soc_cell.h), refused with kIpBadParameter when it is not an
// open export-clock block. Every operation writes an entry record.
#pragma once

#include <cstdint>

#include "soc_cell.h"

struct cv3_export_clock_state;

// Finds the SoC's row (kIpIdentityMismatch for an unknown SoC, nothing
// allocated), writes its register base into the record and reads the
// current divide factor. 0, 1, 2, 4 or 7.
int CV3_EXPORT_CLOCK_open(const SocCellOpen_t* open, cv3_export_clock_state** handle);

// Unlocks the partition, writes the factor and reads it back, and locks the
// partition again whatever happened. kIpBadParameter for a factor outside
// the SoC's range, kIpNotProgrammed when the partition or the divider did
// not take it.
int CV3_EXPORT_CLOCK_set_div_factor(cv3_export_clock_state* handle, uint32_t factor);

int CV3_EXPORT_CLOCK_get_min_div_factor(cv3_export_clock_state* handle, uint32_t* factor);
int CV3_EXPORT_CLOCK_get_max_div_factor(cv3_export_clock_state* handle, uint32_t* factor);

// 0, or kIpBadParameter for a handle that is not open (nothing freed).
int CV3_EXPORT_CLOCK_close(cv3_export_clock_state* handle);
