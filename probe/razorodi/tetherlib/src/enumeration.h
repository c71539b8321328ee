// The enumeration of the attached debug interfaces (OSALDebugEnum): the USB
// boards through the board's USB driver, then the board's serial ports, then
// the boards on the USB chip through the D2XX driver. It takes no library
// lock.
#pragma once

#include <cstdint>

#include "TetherLib.h"

namespace TetherLib {

// 0; 1 when the chip's device list could not be built or read (the count
// then 0, the entries written stay); std::bad_alloc without memory (the
// count stays at what was found).
uint32_t OSALDebugEnum(TetherEnumEntry* entries, uint32_t capacity, uint32_t* count);

}  // namespace TetherLib
