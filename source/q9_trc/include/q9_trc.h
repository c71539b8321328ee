// The vector-DSP core's trace transmitter driver: claims the block, programs
// its streams, options, synchronisation period and export stage, flushes
// and releases it. Only the core's trace connection calls it; the handle of
// a core belongs to its target, which serialises the calls on it.
//
// Results: 0 success, 1 wrong module id, 2 bad parameter, 4 a register read
// failed, 5 a register write failed, 7 out of memory, 8 the block is owned
// elsewhere, 29 a handle this driver did not hand out or has closed. A
// failed access ends the operation at once.
#pragma once

#include <cstdint>

#include "target_access.h"

extern "C" {

struct Q9TrcOpenParams {
    IpTargetAccess_t* unit;  // bundle and base of the block; borrowed while open
    uint32_t atid;           // trace bus id written at enable
};

// Each non-zero flag sets one bit of the control register (q9_trc.cpp has
// the table).
struct Q9TrcEnableConfig {
    uint8_t flags[19];
    uint32_t syncPeriod;  // bytes on the trace bus between periodic sync points
};

// The state block behind a handle.
struct Q9TrcState {
    IpTargetAccess_t* unit;
    uint8_t flags[19];
    uint32_t syncPeriod;
    uint32_t atid;
};

int Q9_TRC_open(const Q9TrcOpenParams* params, Q9TrcState** handle);
int Q9_TRC_enable(Q9TrcState* handle, const Q9TrcEnableConfig* config);
int Q9_TRC_flush(Q9TrcState* handle);
int Q9_TRC_disable(Q9TrcState* handle);
int Q9_TRC_close(Q9TrcState* handle);

}  // extern "C"
