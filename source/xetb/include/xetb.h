// The XETB driver: the embedded trace buffer of each DSP core of the
// second-generation SoC, a circular trace RAM with a formatter and a trigger
// counter. Functions and results as every cell driver's (ip_driver.h); the
// handle is a tagged state block, and every function answers
// kIpBadParameter for a handle that is not an open XETB's.
//
// Open (checks the identity, reads the depth) -> configure -> restart ->
// enable -> disable -> status, read ... -> close.
#pragma once

#include <cstdint>

#include "target_access.h"

struct XetbState_t;

// The trigger modes: where in the RAM the trigger word falls.
enum XetbTriggerMode_t { kXetbTriggerNone = 0, kXetbTriggerBefore, kXetbTriggerAbout, kXetbTriggerAfter };

// The programming of the buffer; XETB_configure keeps a copy.
struct XetbConfig_t {
    // A XetbTriggerMode_t.
    int trigger_mode;
    // Kept; no register holds it.
    int stop_when_full;
    // FFCR bit 12: the formatter stops when a flush completes.
    uint8_t stop_on_flush;
    // Kept; no register holds it.
    uint8_t timode;
};

// What a new handle is programmed with by a reset before any configure.
constexpr XetbConfig_t kXetbDefaultConfig = {kXetbTriggerNone, 0, 1, 1};

// The status flags, each 0 or 1, in this order.
enum XetbStatusFlag_t {
    kXetbCaptureEnabled = 0,  // CTL bit 0
    kXetbFlushInProgress,     // FFSR bit 0
    kXetbFormatterStopped,    // FFSR bit 1
    kXetbAcquisitionComplete,  // STS bit 2
    kXetbTriggered,            // STS bit 1
    kXetbRamFull,              // STS bit 0: the RAM wrapped
    kXetbStatusFlagCount
};
struct XetbStatus_t {
    uint8_t flags[kXetbStatusFlagCount];
};

// Checks the identity (DEVTYPE's low byte 0x21 and the part number of PID0
// and PID1: kIpIdentityMismatch) and reads the RAM depth. The handle output
// is written only on success; a failure frees the state. 0, 1, 2, 4 or 7.
int XETB_open(IpTargetAccess_t* const* access, XetbState_t** handle);
// Frees an open block.
int XETB_close(XetbState_t* handle);

// The RAM depth in words, as read at open.
int XETB_get_size(XetbState_t* handle, uint32_t* words);

// Keeps the record (a null one keeps the current), turns capture off and
// writes TRG (before: 8 words; about: depth / 2; after: depth - 100, 0 for
// a RAM under 100 words; none: 0) and FFCR (0x1000 with stop on flush).
int XETB_configure(XetbState_t* handle, const XetbConfig_t* config);

// Capture on or off: CTL bit 0 written and read back, at most 1000 reads;
// kIpNotProgrammed when it does not follow (or the write failed).
int XETB_enable(XetbState_t* handle);
int XETB_disable(XetbState_t* handle);

// Capture off, TCTL = 4, then the kept record programmed again.
int XETB_reset(XetbState_t* handle);
// Rewinds the write pointer: RWP = 0.
int XETB_restart(XetbState_t* handle);

// The flags, and with words the words held: the depth when the RAM is full,
// else RWP. words may be null; status may not.
int XETB_status(XetbState_t* handle, XetbStatus_t* status, uint32_t* words);

// Capture off, then at most count words of the RAM, oldest first (from RWP
// when the RAM is full, else from word 0), through RRP and RRD; RRP is
// rewound to 0 after the RAM's last word. kIpBadParameter for a null
// buffer or output.
int XETB_read(XetbState_t* handle, uint32_t count, uint32_t* buffer, uint32_t* wordsRead);
