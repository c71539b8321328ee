// Memory as the host moves it: one byte per 32-bit element, in the
// library's blocks of at most 4096 bytes, with the software breakpoints
// hidden from reads and kept armed under writes.
#pragma once

#include <cstdint>

#include "driver_state.h"

namespace RazorodiEmu {

// The library's largest block.
constexpr uint32_t kBlockLimit = 4096;

// Each element the byte at its address, sign-extended.
int32_t ReadMemoryBlock(DriverState& state, uint32_t address, uint32_t count, uint32_t* elements);
// The low byte of each element to its address.
int32_t WriteMemoryBlock(DriverState& state, uint32_t address, uint32_t count, const uint32_t* elements);

}  // namespace RazorodiEmu
