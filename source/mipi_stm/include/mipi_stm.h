// The MIPI STM driver: the system trace module of the second-generation SoC,
// whose software and hardware masters' messages leave as a MIPI STP stream
// on its ATB output (or, on modules of revision 3 and older, its PTI port).
// Functions and results as every cell driver's (ip_driver.h); the handle is
// a tagged state block, and every function but open answers kIpBadParameter
// for a handle that is not an open module's.
//
// Open (claims the module) -> configure -> enable -> flush, disable ->
// enable again ... -> close (gives the module up).
#pragma once

#include <cstdint>

#include "target_access.h"

struct mipi_stm_state;

// The masters configure selects are not both a software and the hardware
// master set as the module takes them.
constexpr int kMipiStmMasterNotSupported = 37;
// The FIFO did not empty within the polls of a flush.
constexpr int kMipiStmFlushIncomplete = 38;

// What the decoder needs to know of the stream's heads, read by
// MIPI_STM_get_dcm_info.
struct MipiStmDcmInfo_t {
    uint32_t dataFlip;
    uint32_t headPresent0;
    uint32_t headPointer0;
    uint32_t headPresent1;
    uint32_t headPointer1;
};

// Claims the module (SWMCTRL0 = 0, then 0x60000000) and checks its
// identity (the low byte of PID0 and the low four bits of PID1). kIpOwnership
// when the application owns the module (SWMCTRL0 bit 28), kIpIdentityMismatch
// for another module; any failure frees the state. The handle output is
// written only on success. 0, 1, 2, 4, 5, 7 or 8.
int MIPI_STM_open(IpTargetAccess_t* const* access, mipi_stm_state** handle);

// Keeps the values for the next enable, touching no register:
// kMipiStmMasterNotSupported unless bit 7 of hwmctrl is set and bit 7 of
// swmctrl1 clear (the values are kept all the same).
int MIPI_STM_configure(mipi_stm_state* handle, uint32_t swmctrl1, uint32_t swmctrl2, uint32_t hwmctrl, uint32_t atbId,
                       uint32_t atbSync);

// Writes the master selection, the PTI set-up and, by the module's revision
// (REVISION bits 10:8), its ATB output with id and synchronisation (4 and
// later) or its PTI output, then enables the module (SWMCTRL0 = 0x80010000)
// and reads SWMCTRL0 back.
int MIPI_STM_enable(mipi_stm_state* handle);

// Reads SYSSTAT until its FIFO-empty bit (8) sets, at most 1025 times;
// kMipiStmFlushIncomplete when it never does.
int MIPI_STM_flush(mipi_stm_state* handle);

// Clears SWMCTRL0's enable (bit 31) and every master selection.
int MIPI_STM_disable(mipi_stm_state* handle);

// Modules of revision 4 and later: every field 0. Older ones: data flip 1
// and the two heads' present bits (3, 7) and pointers (2:0, 6:4) of
// ATB_POINTER. kIpBadParameter for a null output.
int MIPI_STM_get_dcm_info(mipi_stm_state* handle, MipiStmDcmInfo_t* info);

// Gives the module up (SWMCTRL0 bits 31:30 cleared) and frees the state; a
// failed access keeps the state, so that the close can be tried again.
int MIPI_STM_close(mipi_stm_state* handle);
