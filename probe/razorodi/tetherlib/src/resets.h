// The resets of the part (resets.cpp): the core's and the system's through
// AIRCR, the register-restoring reset of the revisions whose system reset
// cannot be trusted, the port-B release before them, and the reset line of
// the board. Each takes the library lock; kinds 1 and 2 go to the GDB back
// end. Every access is a word DebugReadMem or DebugWriteMem.
#pragma once

#include <cstdint>

namespace TetherLib {

// The exports: 3 when the library is not open; 4 when DHCSR's S_RESET_ST
// does not show within 1001 reads or does not clear within 1000 more.
uint32_t DebugCoreReset();
// Halted at the reset vector; 7 (the flag cleared) when the debug port's
// sticky error flag was set after the reset.
uint32_t DebugSystemReset();
// nSRST pulsed (JTAG) or the SWD line driven; the library must be
// initialised again after it (3 when it is not initialised).
uint32_t DebugHardwareReset();

// Classes 0 and 1: pin PB7 driven high, then port B reset and released;
// 0 at once for the other classes.
uint32_t DebugResetPB7();
// The clock, reset and flash controller registers brought back by hand,
// then a core reset.
uint32_t DebugSystemResetC3();

}  // namespace TetherLib
