// The host's register numbering: core registers by the library's selector,
// the breakpoint unit's, the watchpoint unit's, the floating-point unit's
// and a few system registers as words of memory.
#pragma once

#include <cstdint>

#include "driver_state.h"

namespace RazorodiEmu {

constexpr uint32_t kPcRegisterId = 527;

int32_t ReadRegister(DriverState& state, uint32_t id, uint32_t* value);
int32_t WriteRegister(DriverState& state, uint32_t id, uint32_t value);

}  // namespace RazorodiEmu
