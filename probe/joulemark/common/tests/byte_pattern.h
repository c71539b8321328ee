// Stream bytes whose value depends on their position, so that a byte read
// from the wrong place (a ring or file offset off, a gap, a repeat) shows.
#pragma once

#include <cstdint>
#include <vector>

namespace JoulemarkStreamTesting {

inline uint8_t PatternByte(uint64_t position)
{
    return static_cast<uint8_t>((position * 0x9E3779B97F4A7C15ull) >> 56);
}

// The bytes at [first, first + count).
inline std::vector<uint8_t> Pattern(uint64_t first, uint64_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint64_t index = 0; index < count; ++index) {
        bytes[index] = PatternByte(first + index);
    }
    return bytes;
}

}  // namespace JoulemarkStreamTesting
