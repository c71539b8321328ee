// The recovery of a part whose debug port is locked (recovery.cpp): the
// JTAG/SWD switch sequences bit-banged at its port while its reset is held.
// Only while the library is closed; kinds 1 and 2 go to the GDB back end.
#pragma once

#include <cstdint>

namespace TetherLib {

// TETHER_STATUS_LIBRARY_OPEN while open; TETHER_STATUS_BAD_ARGUMENT for a
// frequency outside 91 Hz to 6 MHz, an index of 8 or past the list, or class
// 0, whose parts are not recovered this way. Variant 1 ends a part of class
// 4 or 6 in SWD. The selected kind becomes the interface's; the library
// stays closed.
uint32_t DebugUnlock(uint32_t frequencyHz, uint32_t variant, uint32_t index, uint32_t deviceClass);

}  // namespace TetherLib
