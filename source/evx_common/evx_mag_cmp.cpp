#include "evx_common/evx_mag_cmp.h"

namespace evx_common {

namespace {

// One half (value or mask) of the data reference: its low word repeated
// over the lanes the size leaves free, and into the high word.
void replicate(std::int32_t size, std::uint32_t& low, std::uint32_t& high)
{
    switch (size) {
    case 0:
        low |= low << 8;
        low |= low << 16;
        high |= low;
        break;
    case 1:
        low |= low << 16;
        high |= low;
        break;
    case 2:
        high |= low;
        break;
    default:
        break;
    }
}

}  // namespace

data_reference replicate_data(std::int32_t size, std::uint64_t value, std::uint64_t mask)
{
    std::uint32_t value_low = static_cast<std::uint32_t>(value);
    std::uint32_t value_high = static_cast<std::uint32_t>(value >> 32);
    std::uint32_t mask_low = static_cast<std::uint32_t>(mask);
    std::uint32_t mask_high = static_cast<std::uint32_t>(mask >> 32);
    replicate(size, value_low, value_high);
    replicate(size, mask_low, mask_high);
    return {{value_low, mask_low, value_high, mask_high}};
}

}  // namespace evx_common
