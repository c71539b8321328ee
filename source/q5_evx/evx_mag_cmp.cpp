#include "evx_mag_cmp.h"

namespace q5_evx {

namespace {

constexpr std::int32_t kProgramBus = 2;

// The upper half of DRC_CNTL, as bits of its own.
constexpr std::uint32_t kDataCompared = 1u << 5;
constexpr std::uint32_t kReads = 1u << 4;
constexpr std::uint32_t kQualified = 1u << 6;
constexpr std::uint32_t kRangeMarked = 1u << 7;
constexpr std::uint32_t kNotRangeMarked = 1u << 8;
constexpr std::uint32_t kAllWidths = 0xF;
constexpr unsigned kSizeShift = 9;
constexpr unsigned kUpperHalfShift = 16;

// Relation bits (3..2) by comparison 0 to 5: less (01), equal (00),
// greater (10), not equal (11); another comparison sets none.
constexpr std::uint32_t kRelation[] = {0x4, 0x4, 0x0, 0x8, 0x8, 0xC};

// Byte lanes by size: those an equal value covers, and how far a greater
// value starts past the address.
constexpr std::uint32_t kEqualLanes[] = {0x1, 0x3, 0xF, 0xFF};
constexpr unsigned kGreaterLaneShift[] = {1, 2, 4, 8};
constexpr std::uint32_t kAllLanes = 0xFF;

std::uint32_t relation(std::int32_t comparison)
{
    return comparison >= 0 && comparison <= 5 ? kRelation[comparison] : 0;
}

// The lanes of the 8-byte word that the comparison takes at the address.
std::uint32_t byte_lanes(const Q5EvxBusCmpEvent& event)
{
    const unsigned shift = event.address & 0x3;
    switch (event.comparison) {
    case 2:
    case 5:
        return (kEqualLanes[event.size] << shift) & kAllLanes;
    case 3:
        return (kAllLanes << shift) & kAllLanes;
    case 0:
        return ~(kAllLanes << shift) & kAllLanes;
    case 4:
        return (kAllLanes << (shift + kGreaterLaneShift[event.size])) & kAllLanes;
    case 1:
        return ~(kAllLanes << (shift + kGreaterLaneShift[event.size])) & kAllLanes;
    default:
        return kAllLanes;
    }
}

}  // namespace

evx_common::comparator_registers mag_cmp_traits::registers(std::int32_t id)
{
    const std::uint32_t n = static_cast<std::uint32_t>(id);
    const bool block0 = id == 0 || id == 1;
    return {
        {8 * n, "DRC_CNTL_"},
        {{8 * n + 1, "DRC_AREF_"}, {0, nullptr}},
        {
            {block0 ? 2u : 10u, "DCQ_DREFL_"},
            {block0 ? 3u : 11u, "DCQ_MREFL_"},
            {block0 ? 4u : 12u, "DCQ_DREFH_"},
            {block0 ? 5u : 13u, "DCQ_MREFH_"},
        },
    };
}

std::uint32_t mag_cmp_traits::control_word(const record& event, std::int32_t function)
{
    const bool program_bus = event.bus == kProgramBus;
    std::uint32_t upper = 0;
    if (program_bus) {
        upper |= event.range_mark == 2 ? kRangeMarked : kNotRangeMarked;
    }
    if (event.data_qualifier != no_data_qualifier) {
        upper |= kDataCompared;
    }
    upper |= program_bus || event.access_widths == 15 ? kAllWidths
                                                      : static_cast<std::uint32_t>(event.access_widths) & kAllWidths;
    if (event.access_kind == 0) {
        upper |= kReads;
    }
    if (event.qualifier_flag == 1) {
        upper |= kQualified;
    }
    upper |= (static_cast<std::uint32_t>(event.size) & 0x3) << kSizeShift;
    return upper << kUpperHalfShift | relation(event.comparison) | (static_cast<std::uint32_t>(function) & 0xF) << 4 |
           byte_lanes(event) << 8;
}

}  // namespace q5_evx
