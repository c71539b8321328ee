// The trace export clock driver of the second-generation SoC: the clock of
// the trace port comes from one divider output of a PLL controller, whose
// divide factor the driver changes through the controller's GO sequence.
// Functions and results as every cell driver's (ip_driver.h); the handle is
// a tagged state block (kSocCellTag), refused with kIpBadParameter when it
// is not an open export-clock block.
//
// Open -> set_div_factor ... -> close. Open checks the limits and touches
// no register; the factor last set starts over at every open, so the first
// change after it always reaches the registers.
#pragma once

#include <cstdint>

#include "target_access.h"

struct cv2_export_clock_state;

// A divide-factor change that did not complete.
constexpr int kCv2ExportClockPllTimeout = 73;

struct Cv2ExportClockOpenParams_t {
    // The record that reaches the PLL controller's registers; copied at open.
    const IpTargetAccess_t* access;
    // The fastest and slowest clocks the trace port takes.
    uint32_t minDivFactor;
    uint32_t maxDivFactor;
    // Where the clock stands; only checked against the range.
    uint32_t defaultDivFactor;
    // The PLL divider (1 to 16) that drives the export clock.
    uint32_t dividerNumber;
};

// kIpBadParameter for a missing argument, a divider number outside 1 to 16,
// a minimum of 0, a minimum above the maximum, a maximum above 256 or a
// default outside the range; kIpNoMemory. The handle output is written only
// on success.
int CV2_EXPORT_CLOCK_open(const Cv2ExportClockOpenParams_t* params, cv2_export_clock_state** handle);

// Writes divider n = ((factor - 1) & 0x1FF) | 0x8000 between two waits for
// the GO operation in progress, with ALNCNTL bit 4 and then PLLCMD GOSET
// set; nothing when the factor is the one last set. kIpBadParameter for a
// factor outside the range, kCv2ExportClockPllTimeout when a GO operation
// does not end within 3000 status reads (the first: nothing written; the
// last: the divider written, the factor not taken as set), kIpReadFailure
// and kIpWriteFailure for a failed access, which ends the change.
int CV2_EXPORT_CLOCK_set_div_factor(cv2_export_clock_state* handle, uint32_t factor);

// 0, or kIpBadParameter for a handle that is not open (nothing freed).
int CV2_EXPORT_CLOCK_close(cv2_export_clock_state* handle);
