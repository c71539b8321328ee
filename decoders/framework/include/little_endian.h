// Reading the little-endian fields of trace records and routed records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

// The unsigned value of the given width stored least significant byte first.
template <typename Value>
Value ReadLittleEndian(const std::uint8_t* bytes)
{
    Value value = 0;
    for (std::size_t i = sizeof(Value); i-- > 0;) value = static_cast<Value>((value << 8) | bytes[i]);
    return value;
}

inline std::uint16_t ReadU16(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint16_t>(bytes); }
inline std::uint32_t ReadU32(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint32_t>(bytes); }
inline std::uint64_t ReadU64(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint64_t>(bytes); }

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
