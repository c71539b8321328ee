// Bit fields of a vector-DSP instruction word, bits counted from bit 0.
#pragma once

#include <cstdint>

namespace q8x {

// The unsigned field of bits `first`-`last`; 0 when last < first.
constexpr uint32_t Field(uint32_t word, int first, int last)
{
    if (last < first) {
        return 0;
    }
    const int width = last - first + 1;
    const uint32_t mask = width >= 32 ? ~0u : (1u << width) - 1;
    return (word >> first) & mask;
}

}  // namespace q8x
