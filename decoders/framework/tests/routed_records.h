// Routed records and output items for the framework's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "decoder_records.h"

namespace DecoderTests {

using Bytes = std::vector<std::uint8_t>;

// A 9-byte record of kind 4, 5 or 10.
inline Bytes WordRecord(std::uint8_t kind, std::uint64_t value)
{
    Bytes record{kind};
    for (int i = 0; i < 8; ++i) {
        record.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return record;
}

// A message record of kind 1 or 7 with a 2-byte payload.
inline Bytes MessageRecord(std::uint8_t kind, std::uint8_t master)
{
    return {kind, master, 0x03, 0x44, 2, 0, 0, 0, 0xAB, 0xCD};
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A text item: the column, a 32-bit length and the text.
inline Bytes TextItem(std::uint8_t column, const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    // Sized once: GCC's array-bounds check misreads an insert into a vector
    // of five bytes.
    Bytes item(5 + text.size());
    item[0] = column;
    for (int i = 0; i < 4; ++i) {
        item[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::copy(text.begin(), text.end(), item.begin() + 5);
    return item;
}

}  // namespace DecoderTests
