// Block transfers of the kind-0 back end (memory_access.cpp; the single
// accesses and the block write are in kind0_port.h). Each takes the library lock; kinds 1 and 2
// go to the GDB back end. Blocks move through the access port's
// auto-increment, TAR and CSW set again at each 4 KiB boundary; in the
// checked modes the words of a block travel in one queued sequence.
#pragma once

#include <cstdint>

namespace TetherLib {

// The export: at most 4096 bytes (more: TETHER_STATUS_BAD_ARGUMENT, no
// access), a null array only for none.
uint32_t DebugReadBlock(uint32_t address, uint8_t* bytes, int32_t count);
// Any count, in pieces of 4096 bytes; the first failing piece's status.
uint32_t DebugReadLargeBlock(uint32_t address, uint8_t* bytes, int32_t count);

// A block of up to 4096 bytes: the head and the last 16 bytes or fewer
// singly, the rest through DebugReadBlockR until it is all read. 3 when not
// open; 7 (the sticky error flag cleared) when a pipelined read delivered
// nothing; a single read's status.
uint32_t DebugReadBlockCore(uint32_t address, uint8_t* bytes, uint32_t count);
// The pipelined read of count bytes at a word address: the bytes
// delivered, from the first on; 0 on failure.
uint32_t DebugReadBlockR(uint32_t address, uint8_t* bytes, uint32_t count);

}  // namespace TetherLib
