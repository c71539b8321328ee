// The DSP core's trace transmitter driver: claims the trace control unit,
// routes trace signals to the chip's pins, programs the trace control block,
// the formatter and, for the on-chip buffer modes, the trace bus formatter
// (ADTF); flushes, starts, stops, disables and releases it, and programs the
// core's global-breakpoint cross-trigger through its trace pins. Only the
// core's trace connection and cross-trigger infrastructure call it, each on
// a handle of its own; the target that owns a handle serialises the calls on
// it.
//
// Results: 0 success, 1 wrong module id, 2 bad parameter, 3 the global
// breakpoint did not take, 4 a register read failed, 5 a register write
// failed, 7 out of memory, 11 the ADTF stayed locked or never got ready,
// 12 unknown function mode, 13 bad test pattern, 14 port width of 32 or
// more, 15 bad pin entry, 29 a handle this driver did not hand out or has
// closed. A failed access ends the operation at once.
#pragma once

#include <cstdint>

#include "target_access.h"

extern "C" {

struct Q5TrcOpenParams {
    IpTargetAccess_t* unit;  // bundle and base of the trace unit; borrowed while open
    IpTargetAccess_t* adtf;  // bundle and base of the ADTF block; borrowed while open
    int32_t adtfKind;        // 0 or 1: which ADTF sequence; any other: no ADTF steps
    uint8_t atbIdValid;      // whether enable writes the trace bus id to the ADTF
    uint32_t atbId;
    int32_t pinMapSelector;  // 0, the built-in pin map; nothing else is offered
};

// One pin-map entry: a trace pin (0 to 26) and the function it carries (0 to
// 30; 29 on odd pins only, 30 on even pins only).
struct Q5TrcPin {
    int32_t pin;
    int32_t function;
};

struct Q5TrcEnableConfig {
    uint8_t programFlow;
    uint8_t timing;
    uint8_t memoryReads;
    uint8_t memoryWrites;
    uint8_t stall;      // stall the CPU to prevent data loss
    uint8_t portWidth;  // pins, 1 to 31; 0 means 20
    const Q5TrcPin* pinMap;  // null or no entries: the built-in map
    uint32_t pinCount;       // at most 255
    uint32_t syncValue;      // written to TR_SYNC
};

// The state block behind a handle.
struct Q5TrcState {
    IpTargetAccess_t* unit;
    IpTargetAccess_t* adtf;
    uint8_t stall;
    uint8_t programFlow;
    uint8_t timing;
    uint8_t memoryReads;
    uint8_t memoryWrites;
    uint8_t atbIdValid;
    uint32_t atbId;
    int32_t pinMapSelector;
    uint8_t portWidth;
    int32_t adtfKind;
    int32_t mode;     // the formatter's function mode
    int32_t pattern;  // the test pattern of the test-pattern modes, 0 to 3
    uint8_t onChip;   // the on-chip buffer modes: built-in pins and the ADTF
};

int Q5_TRC_open(const Q5TrcOpenParams* params, Q5TrcState** handle);
int Q5_TRC_enable(Q5TrcState* handle, const Q5TrcEnableConfig* config);
// Modes 0, 1, 2; test-pattern modes 4, 8, 12 with pattern 1 to 4; on-chip
// buffer modes 13 and 14. Takes effect at the next enable.
int Q5_TRC_set_mode(Q5TrcState* handle, int32_t mode, int32_t pattern);
int Q5_TRC_flush(Q5TrcState* handle);
// The unit's trace-end control: start clears it, stop sets it.
int Q5_TRC_start(Q5TrcState* handle);
int Q5_TRC_stop(Q5TrcState* handle);
int Q5_TRC_disable(Q5TrcState* handle);
int Q5_TRC_close(Q5TrcState* handle);
// The global-breakpoint cross-trigger on trace channel 1 (pin 1) or 0 (pin 0).
int Q5_TRC_globalbp(Q5TrcState* handle, bool channelOne, bool enable);

}  // extern "C"
