// The cells of a decoded row (trace_columns.h gives the layout): whether a
// column holds a value in a row, a number column's value and a text
// column's slice of the block's string table. Every reader of blocks (the
// pages, the graph and recent rows, the MTB and ITM views) reads cells
// through these, so that a row read off the decoder can never make a
// reader look outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace TraceCells {

// Column c of a row holds a value when bit c % 8 of byte c / 8 of the
// row's valid bytes is set; the same rule reaches every column, also those
// from the 33rd on.
inline bool IsValid(const unsigned char* validRow, std::uint32_t column)
{
    return ((validRow[column >> 3] >> (column & 7u)) & 1u) != 0;
}

// The unsigned little-endian number of 1, 2, 4 or 8 bytes at `at`; false,
// with value 0, for another size.
inline bool ReadNumber(const unsigned char* at, int byteSize, std::uint64_t& value)
{
    switch (byteSize) {
    case 1:
        value = at[0];
        return true;
    case 2:
        value = static_cast<std::uint64_t>(at[0]) | static_cast<std::uint64_t>(at[1]) << 8;
        return true;
    case 4:
        value = static_cast<std::uint64_t>(at[0]) | static_cast<std::uint64_t>(at[1]) << 8 |
                static_cast<std::uint64_t>(at[2]) << 16 | static_cast<std::uint64_t>(at[3]) << 24;
        return true;
    case 8:
        value = 0;
        for (int i = 7; i >= 0; --i) {
            value = value << 8 | at[i];
        }
        return true;
    default:
        value = 0;
        return false;
    }
}

// A text cell: a 32-bit offset and then a 16-bit length in the block's
// string table. True with the text when the length is not 0 and the whole
// slice lies within the table; a slice that reaches past the table's end
// is no text.
inline bool ReadText(const unsigned char* at, const std::string& strings, std::string_view& text)
{
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    ReadNumber(at, 4, offset);
    ReadNumber(at + 4, 2, length);
    if (length == 0 || offset >= strings.size() || length > strings.size() - offset) {
        return false;
    }
    text = std::string_view(strings.data() + offset, static_cast<std::size_t>(length));
    return true;
}

}  // namespace TraceCells
