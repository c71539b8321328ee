/*
 * Packs 10-bit opcodes into bytes, lowest bit first, with bitCount_ as the position that carries
 * over between calls.
 */
#include "q8x_trace_testing/opcode_packer.h"

namespace q8xtesting {

OpcodePacker& OpcodePacker::Add(uint16_t opcode)
{
    return AddBits(opcode & 0x3FFu, 10);
}

OpcodePacker& OpcodePacker::AddAlignment()
{
    return Add(0x000).Add(0x000).Add(0x03F);
}

OpcodePacker& OpcodePacker::AddBits(uint64_t bits, uint32_t count)
{
    // On an empty packer, 0x03F with count 10 gives 3F 00.
    for (uint32_t i = 0; i < count && i < 64; ++i, ++bitCount_) {
        if (bitCount_ % 8 == 0) {
            bytes_.push_back(0);
        }
        bytes_.back() |= static_cast<uint8_t>(((bits >> i) & 1u) << (bitCount_ % 8));
    }
    return *this;
}

}  // namespace q8xtesting
