// The part's flash (flash.cpp): its page size, page and mass erases through
// the flash controller, and programming by a loader the part's core runs
// (flash_loaders.h). Each takes the library lock; kinds 1 and 2 go to the
// GDB back end. Flash time-outs give TETHER_STATUS_TIMEOUT; a failing
// access gives its status.
#pragma once

#include <cstdint>

namespace TetherLib {

// Classes below 10: 1024 bytes; the others from the flash properties.
// TETHER_STATUS_FAILED when the library is not open.
uint32_t DebugGetDeviceFlashPageSize(uint32_t* pageSize);
// The pages from the address to address + length - 1, each with its own
// 500 reads (5 ms apart) of the controller; both 0: the whole flash; a
// length of 0 with another address: TETHER_STATUS_BAD_ARGUMENT.
uint32_t DebugFlashEraseBlock(uint32_t address, uint32_t length);
// The whole flash, the protection of class 3 opened first.
uint32_t DebugMassErase();
// Into erased flash, at a word address (else TETHER_STATUS_BAD_ARGUMENT); a
// count that is no multiple of 4 has its last word filled with 0xFF, which
// leaves flash as it is.
uint32_t DebugFlashProgramBlock(uint32_t address, const uint8_t* bytes, int32_t count);
// The loader the part has the controller for, then the bytes in chunks of
// 4096 (2048 for class 0): a chunk whose loader stopped with words left gives
// TETHER_STATUS_FAILED, and no later chunk is written.
uint32_t DebugProgramFlash(uint32_t address, const uint8_t* bytes, uint32_t count);

}  // namespace TetherLib
