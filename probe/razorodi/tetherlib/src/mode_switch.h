// The switch of the target's combined JTAG/SWD port between its two
// protocols, sent through the entry's device before any other use of it.
#pragma once

#include <cstdint>

#include "TetherLib.h"

namespace TetherLib {

constexpr uint32_t kTowardsJtag = 0;
constexpr uint32_t kTowardsSwd = 1;

// Opens the device by its serial number, sends line reset, the switch
// sequence and line reset in MPSSE mode, and closes it: 0, or 1 when a D2XX
// call failed.
uint32_t DebugModeSwitch(const TetherEnumEntry& entry, uint32_t direction);

}  // namespace TetherLib
