// Reading the fields of a decoded record as the reading worker hands it
// over: a number is an unsigned little-endian integer of its field's bytes,
// a text field a 32-bit offset and a 16-bit length into the delivery's
// string pool. Shared by TraceDB's columns and ItmDB's row hook.
#pragma once

#include <cstdint>
#include <string>

namespace WebDb {

inline std::uint64_t ReadLittleEndian(const unsigned char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

inline bool IsNumberSize(int size)
{
    return size == 1 || size == 2 || size == 4 || size == 8;
}

// The pool text a 6-byte text field names; false when it is empty or leaves
// the pool.
inline bool PoolText(const unsigned char* field, const std::string& pool, const char*& text, std::uint32_t& length)
{
    const std::uint64_t offset = ReadLittleEndian(field, 4);
    length = static_cast<std::uint32_t>(ReadLittleEndian(field + 4, 2));
    if (length == 0 || offset + length > pool.size()) {
        return false;
    }
    text = pool.data() + offset;
    return true;
}

}  // namespace WebDb
