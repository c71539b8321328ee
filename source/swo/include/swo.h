// The serial-wire output driver: the CoreSight TPIU of a microcontroller
// used as an asynchronous serial-wire (NRZ, UART encoding) trace port, one
// pin wide, whose bit rate is the trace clock divided by ACPR + 1. Functions
// and results as every cell driver's (ip_driver.h); the handle is a tagged
// state block, and every function but SWO_open refuses a handle that is not
// an open serial-wire output block: the void ones do nothing, SWO_flush
// answers kIpBadParameter.
#pragma once

#include <cstdint>

#include "target_access.h"

struct SwoState_t;

// Opens the unit that the record reaches: unlocks it, checks it is a trace
// port (DEVTYPE low byte 0x11), then sets it up for serial-wire output:
// normal output (no test pattern), formatter bypassed, prescaler 0,
// asynchronous NRZ protocol, port width 1. The set-up writes' results are
// not taken. The handle output is cleared first and written only on
// success. 0, 1, 2, 4, 5, 7 or 9.
int SWO_open(IpTargetAccess_t* const* access, SwoState_t** handle);

// Frees an open block; anything else is ignored.
void SWO_close(SwoState_t* handle);

// Writes ACPR; the caller keeps the value within the register's 13 bits.
void SWO_set_prescaler(SwoState_t* handle, uint32_t prescaler);

// Sets the formatter mode bits 1:0 of FFCR (EnFCont, EnFTC) to the mode's
// and keeps the other bits; nothing is written when FFCR cannot be read.
void SWO_set_formatter(SwoState_t* handle, uint32_t mode);

// Requests a manual flush and waits for it to end (kIpNotProgrammed when it
// does not).
int SWO_flush(SwoState_t* handle);
