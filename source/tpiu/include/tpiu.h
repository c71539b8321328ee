// The TPIU driver: the CoreSight trace port interface unit, which formats
// the SoC's ATB trace and drives it onto the trace pins towards an external
// receiver. Functions and results as every cell driver's (ip_driver.h); the
// handle is a tagged state block, and every function but TPIU_open and
// TPIU_close refuses a handle that is not an open TPIU block with
// kIpBadParameter. Only TPIU_open writes an entry record.
#pragma once

#include <cstdint>

#include "target_access.h"

struct tpiu_state;

// What the formatter is to do (TPIU_configure).
struct TpiuConfig_t {
    // 1 flush on a trigger event (FFCR bit 14), 2 flush on trigger (bit 5).
    uint32_t flushMode;
    // 1 stop on flush (StopFl, bit 12), 3 trigger on flush complete (bit 10).
    uint32_t stopMode;
    bool triggerOnTrigIn;
    bool flushOnFlushIn;
    // Continuous formatting once started.
    bool continuous;
    uint8_t extCtlOutPort;
    // Only bits 7:0 are written.
    uint32_t triggerCounter;
    uint32_t triggerMultiplier;
    // Frames between synchronisation packets.
    uint32_t syncCount;
    // Test pattern bits 3:0; 0 is normal trace output.
    uint32_t testPattern;
    // Test pattern mode bits 17:16.
    uint32_t testPatternMode;
};

// What the unit supports, as read at open.
struct TpiuCapabilities_t {
    bool triggerCounter8;
    // Trigger multipliers x2, x4, x16, x256, x64k in bits 4:0.
    uint8_t supportedMultipliers;
    // Bit n set: port size n + 1 is supported.
    uint32_t supportedPortSizes;
    uint32_t supportedPatterns;
    uint32_t supportedPatternModes;
};

struct TpiuStatus_t {
    bool running;
    bool stopped;
    bool flushInProgress;
};

// Opens the TPIU that the record reaches: unlocks it, checks it is a TPIU,
// reads its capabilities, selects the parallel trace port and leaves it out
// of test-pattern mode, with stop on flush set and a flush requested. The
// handle output is cleared first and written only on success. 0, 1, 2, 4,
// 5, 7 or 9.
int TPIU_open(IpTargetAccess_t* const* access, tpiu_state** handle);

// Writes the one-hot port size (1 << (size - 1)).
int TPIU_set_port_size(tpiu_state* handle, uint32_t value);
int TPIU_get_capabilities(tpiu_state* handle, TpiuCapabilities_t* capabilities);
// One FFSR read; a null status reads nothing and answers 0.
int TPIU_get_status(tpiu_state* handle, TpiuStatus_t* status);

// Stops a running formatter first. With a test pattern it drives the
// pattern and leaves the formatter stopped; else it programs the trigger,
// flush and synchronisation settings and starts the formatter (kIpNotProgrammed
// when it does not start).
int TPIU_configure(tpiu_state* handle, const TpiuConfig_t* config);
// Requests a manual flush and waits for it to end (kIpNotProgrammed when it
// does not).
int TPIU_flush(tpiu_state* handle);
// Ends test-pattern mode and stops a running formatter.
int TPIU_disable(tpiu_state* handle);

// Frees an open block; anything else is ignored.
void TPIU_close(tpiu_state* handle);
