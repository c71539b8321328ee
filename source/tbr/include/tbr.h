// The trace buffer router driver: the SoC's on-chip trace sink, a RAM
// buffer that captures the formatted trace of the sources routed to it,
// with formatter, flush and trigger control. Functions and results as every
// cell driver's (ip_driver.h); the handle is a tagged state block, and every
// function refuses a handle that is not an open router block, and a null
// output, with kIpBadParameter.
//
// A record with base address 0 reaches the router by register name (a
// router the session knows by name); its buffer is then read by block reads
// of the router's memory, and the registers that exist only in memory (the
// identity, SICTRL, the interrupt registers) answer without target traffic.
#pragma once

#include <cstdint>

#include "target_access.h"

struct TbrState_t;

// The programming of the router; TBR_configure copies the whole record.
struct TbrConfig_t {
    // 1: the draining mode (CTRL written 2, OUTLVL written, interrupts
    // enabled around capture, the long flush available).
    uint32_t mode;
    // 1: OPCTRL bit 13; 2: bit 5; other: neither.
    uint32_t trigger_action;
    // 1: OPCTRL bit 12; 3: bit 10; other: neither.
    uint32_t flush_action;
    // TRGCNT: 1 -> 8 words, 2 -> size / 8, 3 -> size / 4 - 100 (0 for a
    // buffer under 400 words), other -> 0. Non-zero sets OPCTRL bit 9.
    uint32_t trigger_position;
    uint8_t trigger_input;
    uint8_t flush_input;
    // Forced to 1 at every programming.
    uint8_t formatter_enable;
    uint32_t id_period;
    uint32_t sequence_high;
    uint32_t sequence_low;
    uint8_t formatter_continuous;
    // 1: OPCTRL bit 15, capture stops when the buffer is full.
    uint32_t stop_on_full;
    // Outside mode 1, non-zero: CTRL is written 8 rather than 0.
    uint8_t ctrl_request;
    uint16_t output_level_high;
    uint16_t output_level_low;
};

// What a new handle is programmed with.
constexpr TbrConfig_t kTbrDefaultConfig = {0, 2, 1, 0, 0, 0, 1, 16, 111, 16, 1, 0, 0, 0, 63};

// The status flags, each 0 or 1, in this order.
enum TbrStatusFlag_t {
    kTbrCaptureEnabled = 0,  // CTRL bit 0
    kTbrFlushInProgress,     // OPSTAT bit 0
    kTbrFormatterStopped,    // OPSTAT bit 1
    kTbrResetInProgress,     // STAT bit 6
    kTbrStat5,
    kTbrStat4,
    kTbrStat3,
    kTbrAcquisitionComplete,  // STAT bit 2
    kTbrTriggered,            // STAT bit 1
    kTbrWrapped,              // STAT bit 0
    kTbrStatusFlagCount
};
struct TbrStatus_t {
    uint8_t flags[kTbrStatusFlagCount];
};

// Claims the router, checks its identity, reads its buffer size and
// programs kTbrDefaultConfig with capture disabled. The handle output is
// written only on success; a failure after the claim gives the claim back.
// 0, 1, 2, 3, 4, 5, 7 or 8.
int TBR_open(IpTargetAccess_t* const* access, TbrState_t** handle);
// Programs the record, or the current one again when it is null.
int TBR_configure(TbrState_t* handle, const TbrConfig_t* config);
// Gives the claim back and frees an open block; anything else is ignored.
void TBR_close(TbrState_t* handle);

int TBR_get_buffer_size(TbrState_t* handle, uint32_t* words);
// Both poll CTRL bit 0 (at most 1000 reads); kIpNotProgrammed when it does
// not follow.
int TBR_enable(TbrState_t* handle);
int TBR_disable(TbrState_t* handle);
// Empties the buffer (polls STAT bit 6) and programs the current record.
int TBR_reset(TbrState_t* handle);
// The write pointer to the value, the read pointer to 0.
int TBR_set_write_pointer(TbrState_t* handle, uint32_t pointer);
// The flags, and, when words is not null, the words the buffer holds.
int TBR_get_status(TbrState_t* handle, TbrStatus_t* status, uint32_t* words);
// A manual flush, or with long_flush in mode 1 the long flush. A flush
// that does not finish is no failure; only a failing access is.
int TBR_flush(TbrState_t* handle, int long_flush);
// Disables capture, then reads at most maxWords of the buffer, oldest
// first.
int TBR_read_buffer(TbrState_t* handle, uint32_t maxWords, uint32_t* buffer, uint32_t* wordsRead);
