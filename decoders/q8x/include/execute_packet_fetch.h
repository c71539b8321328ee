// Reads the execute packet at a program address through the program-image
// reader and decodes it.
#pragma once

#include <cstdint>

#include "instruction_effect.h"
#include "memory_access.h"
#include "opcode_table.h"

namespace q8x {

// Result codes of FetchExecutePacket.
namespace FetchResult {
constexpr int32_t Decoded = 0;         // `packet` is complete
constexpr int32_t NotInImage = 129;    // no reader, or the packet's bytes could not be read
constexpr int32_t InvalidPacket = 130; // an invalid word, or more than 16 words
}  // namespace FetchResult

// Reads 64 bytes at `packetAddress` for (vmid, context) and decodes the packet
// there into `packet`. When the reader fails `packet` is left as it was; when
// the words are no valid packet it holds the words decoded before the fault.
// Exceptions other than the decoder's std::runtime_error pass through.
int32_t FetchExecutePacket(OpcodeTable& table, MemoryAccess_t* reader, uint32_t vmid, uint32_t context,
                           uint64_t packetAddress, ExecutePacket* packet);

}  // namespace q8x
