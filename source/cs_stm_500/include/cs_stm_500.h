// The STM-500 system trace macrocell driver: checks the cell's identity,
// opens every stimulus port and trigger, sets the trace id and
// synchronisation, starts and stops the macrocell and drains it. Functions
// and results as every cell driver's (ip_driver.h), with no lock or claim
// step; every entry point refuses a block that is not an open STM-500's
// (kIpBadParameter).
//
// Open -> configure -> enable -> flush, disable -> enable again ... ->
// close. Close leaves the macrocell as it is.
#pragma once

#include <cstdint>

#include "target_access.h"

struct CsStm500Handle;

// The macrocell did not drain within the polls of a flush.
constexpr int kCsStm500FlushIncomplete = 38;

// Checks the part number 0x963 in STMPIDR0 and STMPIDR1 bits 3:0 (1 on a
// mismatch). The handle output is written only on success. 0, 1, 2, 4 or 7.
int CS_STM_500_open(IpTargetAccess_t* const* access, CsStm500Handle** handle);

// Keeps the trace id and the synchronisation setting for the next enable;
// touches no register.
int CS_STM_500_configure(CsStm500Handle* handle, uint32_t traceId, uint32_t synchronisation);

// Waits up to 100 reads for STMTCSR BUSY to clear (and goes on when it does
// not), reads the feature registers, opens all stimulus ports and their
// triggers, writes the trace id with time stamps and synchronisation on,
// programs STMSYNCR when STMFEAT1R bits 9:8 are both set, then sets EN.
int CS_STM_500_enable(CsStm500Handle* handle);

// Clears EN, waits up to 100 reads for BUSY to clear and sets EN again;
// kCsStm500FlushIncomplete when BUSY never cleared.
int CS_STM_500_flush(CsStm500Handle* handle);

// Clears EN.
int CS_STM_500_disable(CsStm500Handle* handle);

// Frees the block.
int CS_STM_500_close(CsStm500Handle* handle);
