/*
 * Works out where a bus comparator's registers lie and what its control word holds. Both functions
 * derive their result from their arguments alone and touch no hardware, so the caller does the
 * writing.
 */
#include "evx_mag_cmp.h"

namespace q9_evx {

namespace {

constexpr std::int32_t kProgramBus = 2;

constexpr std::uint32_t kProgramBusWidths = 1u << 16;
constexpr std::uint32_t kReads = 1u << 22;
constexpr std::uint32_t kDataCompared = 1u << 23;
constexpr std::uint32_t kQualified = 1u << 24;
constexpr std::uint32_t kRangeMarked = 1u << 25;
constexpr std::uint32_t kNotRangeMarked = 1u << 26;
constexpr unsigned kWidthsShift = 14;
constexpr unsigned kSizeShift = 27;
constexpr unsigned kPrivilegeShift = 8;

// Relation bits (3..1) by comparison 0 to 5: bit 1 equal, bit 2 less,
// bit 3 greater; another comparison compares for equal.
constexpr std::uint32_t kRelation[] = {0x4, 0x6, 0x2, 0xA, 0x8, 0xC};
constexpr std::uint32_t kEqual = 0x2;

std::uint32_t relation(std::int32_t comparison)
{
    // The range check also guards the table index: 3 gives 0xA, greater or equal, while -1 or 6
    // gives 0x2.
    return comparison >= 0 && comparison <= 5 ? kRelation[comparison] : kEqual;
}

}  // namespace

evx_common::comparator_registers mag_cmp_traits::registers(std::int32_t id)
{
    const std::uint32_t n = static_cast<std::uint32_t>(id);
    // For id 3, p is 2: the control register is at 752, but the first data reference is at 688,
    // shared with comparator 2.
    const std::uint32_t p = id == 1 || id == 3 ? n - 1 : n;
    return {
        {80 * n + 512, "DRC_CNTL_"},
        {{80 * n + 517, "DRC_AREF0_"}, {80 * n + 518, "DRC_AREF1_"}},
        {
            {80 * p + 528, "DCQ_DREF0_"},
            {80 * p + 560, "DCQ_MREF0_"},
            {80 * p + 529, "DCQ_DREF1_"},
            {80 * p + 561, "DCQ_MREF1_"},
        },
    };
}

std::uint32_t mag_cmp_traits::control_word(const record& event, std::int32_t function)
{
    const bool program_bus = event.bus == kProgramBus;
    std::uint32_t control = 0;
    if (program_bus) {
        // One of the two range bits is set in either case, and the event's own access widths are
        // ignored on this bus.
        control |= (event.range_mark == 2 ? kRangeMarked : kNotRangeMarked) | kProgramBusWidths;
    } else {
        control |= static_cast<std::uint32_t>(event.access_widths) << kWidthsShift;
    }
    if (event.data_qualifier != no_data_qualifier) {
        control |= kDataCompared;
    }
    if (event.access_kind == 0) {
        control |= kReads;
    }
    if (event.qualifier_flag == 1) {
        control |= kQualified;
    }
    // Only the function is masked. Privilege modes must fit in six bits, or they would run into
    // the widths at bit 14.
    return control | static_cast<std::uint32_t>(event.size) << kSizeShift |
           static_cast<std::uint32_t>(event.privilege_modes) << kPrivilegeShift | relation(event.comparison) |
           (static_cast<std::uint32_t>(function) & 0xF) << 4;
}

}  // namespace q9_evx
