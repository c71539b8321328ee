// Run control and core registers of the kind-0 back end through the
// Armv7-M halting-debug registers (core_control.cpp), and the hardware
// breakpoints of the flash patch unit (breakpoints.cpp). Each takes the
// library lock; kinds 1 and 2 go to the GDB back end. A DHCSR poll reads
// DHCSR until an awaited bit shows, 1001 reads at most (then
// TETHER_STATUS_TIMEOUT); a failed read ends it with that read's status.
#pragma once

#include <cstdint>

namespace TetherLib {

// DHCSR read: the library's halted flag takes C_HALT, its debug-enabled
// flag C_DEBUGEN.
uint32_t DebugGetCoreState(uint32_t* dhcsr);
// 0 at once when the halted flag is set; 7 (the flag cleared) when
// CTRL/STAT showed the sticky error flag after the halt request.
uint32_t DebugHaltCore();
// 0 at once when the halted flag is clear; else the core let run, 100 ms,
// then a poll for an instruction retired or a reset.
uint32_t DebugStartCore();
// One instruction: TETHER_STATUS_NOT_HALTED when the core was not halted
// before or is not halted after.
uint32_t DebugStepCore();
// Register numbers as DCRSR takes them (0-127; another:
// TETHER_STATUS_BAD_ARGUMENT); TETHER_STATUS_NOT_HALTED while the core
// runs.
uint32_t DebugWriteCoreRegister(int32_t registerNumber, uint32_t value);
uint32_t DebugReadCoreRegister(int32_t registerNumber, uint32_t* value);

// The lowest free of the six code comparators; the same address may take
// several. TETHER_STATUS_NO_COMPARATOR when none is free;
// TETHER_STATUS_BAD_ARGUMENT for an address outside the code region
// (0x20000000 and above), which the unit cannot compare.
uint32_t DebugSetBreakpoint(uint32_t address);
// The lowest comparator set to the address; TETHER_STATUS_NO_COMPARATOR
// when none is.
uint32_t DebugClearBreakpoint(uint32_t address);

}  // namespace TetherLib
