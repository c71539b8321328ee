// Packs 10-bit opcodes into trace bytes the way the vector DSP sends them:
// without gaps, least significant bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace q8xtesting {

class OpcodePacker {
public:
    // The opcode's low 10 bits.
    OpcodePacker& Add(uint16_t opcode);
    // The alignment sequence: two 0x000 opcodes, then 0x03F. The grid it
    // sets starts right after it.
    OpcodePacker& AddAlignment();
    // `count` (at most 64) bits of `bits`, bit 0 first: to set a stream off
    // the grid.
    OpcodePacker& AddBits(uint64_t bits, uint32_t count);

    uint64_t BitCount() const { return bitCount_; }
    // The bytes so far; the last one filled up with zero bits.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t bitCount_ = 0;
};

}  // namespace q8xtesting
