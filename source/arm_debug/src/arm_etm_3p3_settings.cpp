#include <cstdint>

#include "arm_debug_results.h"
#include "arm_etm_3p3.h"

namespace {

// ETMCR
constexpr uint32_t kDataAccessShift = 2;
constexpr uint32_t kDataAccessBits = 3u << kDataAccessShift;
constexpr uint32_t kProgramming = 1u << 10;
constexpr uint32_t kDataOnly = 1u << 20;

// ETMSR
constexpr uint32_t kProgrammingStatus = 1u << 1;
constexpr uint32_t kStartStopStatus = 1u << 2;

// ETMTECR1
constexpr uint32_t kExcludeMode = 1u << 24;
constexpr uint32_t kStartStopEnable = 1u << 25;

// The resource groups of event operands: base plus the index of the
// resource (its instance minus one).
constexpr uint32_t kEventGroups[] = {0x00, 0x10, 0x18, 0x20, 0x30, 0x40, 0x58, 0x60};
constexpr uint32_t kEventCodeBits = 0x7F;
constexpr uint32_t kEventWordBits = 0x1FFFF;

// The bits of single comparators and of ranges in the include, exclude and
// start/stop masks.
constexpr uint32_t kSingleMaskBits = 16;
constexpr uint32_t kRangeMaskBits = 8;

// An operand without a resource (instance 0, as in a zeroed record) names
// the group's first member rather than the last code of the group before.
uint32_t event_code(const arm_debug_etm_resource_ref_t& operand)
{
    for (const uint32_t group : kEventGroups) {
        if (operand.base == group) {
            const uint32_t instance = arm_etm_base::rsc_instance(operand.resource);
            return (operand.base + (instance > 0 ? instance - 1 : 0)) & kEventCodeBits;
        }
    }
    return operand.base & kEventCodeBits;
}

// ETMACTRn of one comparator or of both of a range.
template <typename Compare>
uint32_t address_control(const Compare& compare)
{
    const uint32_t context_id =
        compare.context_id_match ? arm_etm_base::rsc_instance(compare.context_id_comparator.resource) & 3 : 0;
    return (compare.access_type & 7) | (compare.size & 3) << 3 | (compare.exact_match ? 1u << 7 : 0) |
           context_id << 8 | (compare.security & 3) << 10;
}

struct comparator_masks_t {
    uint32_t single = 0;  // bit n - 1: address comparator n
    uint32_t range = 0;   // bit p - 1: range p
};

// The masks of the first count ids of a set: 2 for a count the set cannot
// hold, 51 for an id that is not a comparator (or a range, where ranges are
// refused) or has no bit in its mask.
int comparator_masks(const arm_debug_etm_comparator_set_t& set, bool ranges_allowed, comparator_masks_t* masks)
{
    if (!arm_etm_base::valid_set_count(set)) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    for (int32_t index = 0; index < set.count; ++index) {
        const arm_debug_resource_t id = set.ids[index];
        uint32_t number = 0;
        uint32_t bits = 0;
        uint32_t* mask = nullptr;
        switch (arm_etm_base::rsc_kind(id)) {
        case e_ETM_RSC_ADDRESS_COMPARATOR:
            number = arm_etm_base::rsc_instance(id);
            bits = kSingleMaskBits;
            mask = &masks->single;
            break;
        case e_ETM_RSC_DATA_COMPARATOR:
            number = arm_etm_3p3::paired_comparator(id);
            bits = kSingleMaskBits;
            mask = &masks->single;
            break;
        case e_ETM_RSC_ADDRESS_RANGE:
        case e_ETM_RSC_DATA_RANGE_COMPARATOR:
            if (!ranges_allowed) {
                return ARM_DEBUG_INVALID_RESOURCE_ID;
            }
            number = arm_etm_base::rsc_instance(id);
            bits = kRangeMaskBits;
            mask = &masks->range;
            break;
        default:
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        if (number < 1 || number > bits) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        *mask |= 1u << (number - 1);
    }
    return ARM_DEBUG_OK;
}

}  // namespace

// Settings

int arm_etm_3p3::set_TraceEnable_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_trace_enable_range(id, list, false);
}

int arm_etm_3p3::set_TraceEnable_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_trace_enable_range(id, list, true);
}

int arm_etm_3p3::set_trace_enable_range(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list,
                                        bool exclude)
{
    if (rsc_kind(id) != e_ETM_RSC_TRACE_ENABLE) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    comparator_masks_t masks;
    if (const int result = comparator_masks(list, true, &masks)) {
        return result;
    }
    // The ranges join those already set; bit 24 says include or exclude.
    if (const int result =
            modify_register("ETMTECR1", masks.range | (exclude ? kExcludeMode : 0), masks.range | kExcludeMode)) {
        return result;
    }
    return modify_register("ETMTECR2", masks.single, 0xFFFF);
}

int arm_etm_3p3::set_TraceEnable_startstop(arm_debug_resource_t id, arm_debug_etm_startstop_t startstop)
{
    if (rsc_kind(id) != e_ETM_RSC_TRACE_ENABLE) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    comparator_masks_t start;
    comparator_masks_t stop;
    if (const int result = comparator_masks(startstop.start, false, &start)) {
        return result;
    }
    if (const int result = comparator_masks(startstop.stop, false, &stop)) {
        return result;
    }
    const uint32_t comparators = stop.single << 16 | start.single;
    if (const int result = modify_register("ETMTSSCR", comparators, comparators)) {
        return result;
    }
    const uint32_t enable_bits = startstop_enable_bits();
    if (const int result = modify_register("ETMTECR1", enable_bits, enable_bits)) {
        return result;
    }
    if (startstop.started) {
        startstop_state_set = true;
        return modify_register("ETMSR", kStartStopStatus, kStartStopStatus);
    }
    if (startstop.stopped) {
        startstop_state_set = false;
        return modify_register("ETMSR", 0, kStartStopStatus);
    }
    return ARM_DEBUG_OK;
}

uint32_t arm_etm_3p3::startstop_enable_bits() const
{
    return kStartStopEnable;
}

int arm_etm_3p3::set_TraceEnable_event(arm_debug_resource_t id, arm_debug_etm_event_t event)
{
    return set_event(id, e_ETM_RSC_TRACE_ENABLE, "ETMTEEVR", event);
}

int arm_etm_3p3::set_ViewData_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_view_data_range(id, list, false);
}

int arm_etm_3p3::set_ViewData_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_view_data_range(id, list, true);
}

int arm_etm_3p3::set_view_data_range(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list,
                                     bool exclude)
{
    if (rsc_kind(id) != e_ETM_RSC_VIEW_DATA) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    comparator_masks_t masks;
    if (const int result = comparator_masks(list, true, &masks)) {
        return result;
    }
    // Include in the low halves, exclude in the high ones; bit 16 of
    // ETMVDCR3 cleared either way.
    const int result = exclude ? modify_register("ETMVDCR1", masks.single << 16, 0xFFFF0000)
                               : modify_register("ETMVDCR1", masks.single, 0xFFFF);
    if (result != ARM_DEBUG_OK) {
        return result;
    }
    return exclude ? modify_register("ETMVDCR3", masks.range << 8, 0x1FF00)
                   : modify_register("ETMVDCR3", masks.range, 0x100FF);
}

int arm_etm_3p3::set_ViewData_event(arm_debug_resource_t id, arm_debug_etm_event_t event)
{
    return set_event(id, e_ETM_RSC_VIEW_DATA, "ETMVDEVR", event);
}

int arm_etm_3p3::set_event(arm_debug_resource_t id, uint32_t kind, const char* row,
                           const arm_debug_etm_event_t& event)
{
    if (rsc_kind(id) != kind) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    return set_register(row, 0, event_word(event));
}

uint32_t arm_etm_3p3::event_word(const arm_debug_etm_event_t& event)
{
    return ((event.function & 7) << 14 | event_code(event.b) << 7 | event_code(event.a)) & kEventWordBits;
}

int arm_etm_3p3::set_addrcompare(arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare)
{
    if (rsc_kind(id) != e_ETM_RSC_ADDRESS_COMPARATOR || !rsc_held(id)) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    const uint32_t n = rsc_instance(id);
    if (const int result = set_register("ETMACVR%d", n, static_cast<uint32_t>(compare.address))) {
        return result;
    }
    return set_register("ETMACTR%d", n, address_control(compare));
}

int arm_etm_3p3::set_rangeaddrcompare(arm_debug_resource_t id, arm_debug_etm_rangeaddrcompare_t compare)
{
    if (rsc_kind(id) != e_ETM_RSC_ADDRESS_RANGE || !range_held(rsc_instance(id))) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    const uint32_t first = 2 * rsc_instance(id) - 1;
    const uint32_t control = address_control(compare);
    if (const int result = set_register("ETMACVR%d", first, static_cast<uint32_t>(compare.start_address))) {
        return result;
    }
    if (const int result = set_register("ETMACTR%d", first, control)) {
        return result;
    }
    if (const int result = set_register("ETMACVR%d", first + 1, static_cast<uint32_t>(compare.end_address))) {
        return result;
    }
    return set_register("ETMACTR%d", first + 1, control);
}

int arm_etm_3p3::set_contextidcompare(arm_debug_resource_t id, arm_debug_etm_contextid_t context_id)
{
    if (rsc_kind(id) != e_ETM_RSC_CONTEXT_ID_COMPARATOR || !rsc_held(id)) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    if (const int result = set_register("ETMCIDCVR%d", rsc_instance(id), context_id.value)) {
        return result;
    }
    // One mask for all context-ID comparators.
    return set_register("ETMCIDCMR", 0, context_id.mask);
}

int arm_etm_3p3::set_trace_id(uint32_t trace_id)
{
    return set_register("ETMTRACEIDR", 0, trace_id);
}

// Programming

int arm_etm_3p3::program_etm(arm_debug_etm_program_options_t options)
{
    return program_pass(options);
}

int arm_etm_3p3::control_before_programming(uint32_t* control)
{
    *control = static_cast<uint32_t>(control_record().value);
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::enter_programming_state(const arm_debug_etm_program_options_t&)
{
    if (const int result = control_before_programming(&control_in_programming)) {
        return result;
    }
    return write_unit_register("ETMCR", control_in_programming | kProgramming);
}

arm_etm_base::status_bit_t arm_etm_3p3::programming_status() const
{
    return {register_offset("ETMSR", 0), "ETMSR", kProgrammingStatus};
}

int arm_etm_3p3::apply_programming_options(const arm_debug_etm_program_options_t& options)
{
    // The data fields change on request, and the record is written again
    // when ETMCR no longer holds it.
    etm_register_t& control = control_record();
    const uint32_t recorded = static_cast<uint32_t>(control.value);
    if (options.update_control || (control_in_programming & ~kProgramming) != recorded) {
        const uint32_t updated = (recorded & ~(kDataAccessBits | kDataOnly)) |
                                 (options.data_access << kDataAccessShift & kDataAccessBits) |
                                 (options.data_only ? kDataOnly : 0) | kProgramming;
        if (updated != (control_in_programming | kProgramming)) {
            control.value = updated & ~kProgramming;
            if (const int result = write_unit_register("ETMCR", updated)) {
                return result;
            }
        }
    }
    return apply_default_trace_enable();
}

int arm_etm_3p3::apply_default_trace_enable()
{
    // Exclude mode with nothing excluded traces everything the TraceEnable
    // event allows.
    const etm_register_t* singles = find_register("ETMTECR2");
    const etm_register_t* ranges = find_register("ETMTECR1");
    if (singles == nullptr || ranges == nullptr) {
        return ARM_DEBUG_OK;
    }
    if (singles->value == 0 && (ranges->value & ~uint64_t{kExcludeMode | kStartStopEnable}) == 0) {
        return modify_register("ETMTECR1", kExcludeMode, kExcludeMode);
    }
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::leave_programming_state(int result)
{
    if (!enabled) {
        return result;
    }
    // An enabled unit goes back to tracing whatever happened; the answer
    // still says what failed first.
    const int reenabled = enable();
    return result != ARM_DEBUG_OK ? result : reenabled;
}

int arm_etm_3p3::enable()
{
    const uint32_t control = static_cast<uint32_t>(control_record().value) & ~kProgramming;
    if (const int result = write_unit_register("ETMCR", control)) {
        return result;
    }
    if (const int result = poll_status(programming_status(), false)) {
        return result;
    }
    enabled = true;
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::disable()
{
    const uint32_t control = static_cast<uint32_t>(control_record().value) | kProgramming;
    if (const int result = write_unit_register("ETMCR", control)) {
        return result;
    }
    uint32_t status = 0;
    if (const int result = poll_status(programming_status(), true, &status)) {
        return result;
    }
    // Keep the start/stop logic started across the programming state.
    if ((status & kStartStopStatus) != 0 && startstop_state_set) {
        if (const int result = write_unit_register("ETMSR", status)) {
            return result;
        }
    }
    enabled = false;
    return ARM_DEBUG_OK;
}

