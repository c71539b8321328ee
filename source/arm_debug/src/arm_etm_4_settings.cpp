#include <cstdint>

#include "arm_debug_results.h"
#include "arm_etm_4.h"

namespace {

// TRCPRGCTLR
constexpr uint32_t kEnable = 1;
constexpr uint32_t kDisable = 0;

// TRCSTATR: the programmers' model is stable, so the unit can be programmed.
constexpr uint32_t kProgrammersModelStable = 1u << 1;

// TRCVICTLR: the EVENT field, and the start/stop logic begins started.
constexpr uint32_t kViewInstEventBits = 0xFF;
constexpr uint32_t kStartStopStarted = 1u << 9;

// TRCVIIECTLR: include ranges in bits 7:0, exclude ranges in bits 23:16.
constexpr uint32_t kIncludeShift = 0;
constexpr uint32_t kExcludeShift = 16;
constexpr uint32_t kRangeMaskBits = 8;
// TRCVISSCTLR: start comparators in bits 15:0, stop comparators in 31:16.
constexpr uint32_t kSingleMaskBits = 16;

// What start/stop sets before its comparators: no stall on instruction
// trace (TRCSTALLCTLR bits 0, 1 and 8 cleared) and a synchronisation
// request every 2^12 bytes (TRCSYNCPR bits 4:0).
constexpr uint32_t kStallBits = 0x103;
constexpr uint32_t kSyncPeriodBits = 0x1F;
constexpr uint32_t kSyncPeriod = 12;

// An event selector value: selector k, or selector pair p with bit 7 set.
constexpr uint32_t kSelectorBits = 0x1F;
constexpr uint32_t kPairBits = 0xF;
constexpr uint32_t kPairSelected = 1u << 7;
constexpr uint32_t kFalseSelector = 0;
constexpr uint32_t kTrueSelector = 1;
// TRCEVENTCTL0R holds one 8-bit field per event.
constexpr uint32_t kEventFieldBits = 8;

// TRCRSCTLRn: the selected resource is inverted (INV), and the pair's
// result is inverted (PAIRINV, on the even selector of a pair).
constexpr uint32_t kNotSelected = 0xFFFFFF;
constexpr uint32_t kInvert = 1u << 20;
constexpr uint32_t kPairInvert = 1u << 21;
constexpr uint32_t kSingleInverted = 1;
constexpr uint32_t kResourceBits = 0x1F;

// The function of a selector pair, by the selection's type: the bits the
// even (2p) and odd (2p + 1) selector registers add to their selection.
struct pair_function_t {
    uint32_t type;
    uint32_t even;
    uint32_t odd;
};
constexpr pair_function_t kPairFunctions[] = {
    {2, 0, 0},                            // A AND B
    {3, kInvert, 0},                      // NOT(A) AND B
    {4, kInvert, kInvert},                // NOT(A) AND NOT(B)
    {5, kInvert | kPairInvert, kInvert},  // A OR B
    {6, kPairInvert, kInvert},            // NOT(A) OR B
    {7, kPairInvert, 0},                  // NOT(A) OR NOT(B)
};

// TRCACATRn: the comparator matches a context ID (bit 2) or a VMID (bit 3),
// of the context-ID or VMID comparator in bits 6:4.
constexpr uint64_t kContextIdMatch = 1u << 2;
constexpr uint64_t kVmidMatch = 1u << 3;
constexpr uint32_t kContextComparatorShift = 4;
constexpr uint32_t kContextComparatorBits = 0x7;

// TRCSSCCRn: single comparators in bits 15:0, ranges in 23:16, and RST,
// which lets the control fire again.
constexpr uint32_t kSingleShotRangeShift = 16;
constexpr uint32_t kSingleShotReset = 1u << 24;

// TRCCONFIGR
constexpr uint32_t kContextIdTracing = 1u << 6;
constexpr uint32_t kVmidTracing = 1u << 7;
constexpr uint32_t kGlobalTimestamps = 1u << 11;
constexpr uint32_t kReturnStack = 1u << 12;
constexpr uint32_t kTraceOptionBits = kContextIdTracing | kVmidTracing | kGlobalTimestamps | kReturnStack;

// The value a selector id stands for in an event field: 2 for an id that is
// no selector.
int event_selector(arm_debug_resource_t id, uint32_t* value)
{
    const uint32_t instance = arm_etm_base::rsc_instance(id);
    switch (arm_etm_base::rsc_kind(id)) {
    case e_ETM_RSC_SELECTOR:
        *value = instance & kSelectorBits;
        return ARM_DEBUG_OK;
    case e_ETM_RSC_SELECTOR_PAIR:
        *value = kPairSelected | (instance & kPairBits);
        return ARM_DEBUG_OK;
    case e_ETM_RSC_FALSE_SELECTOR:
        *value = kFalseSelector;
        return ARM_DEBUG_OK;
    case e_ETM_RSC_TRUE_SELECTOR:
        *value = kTrueSelector;
        return ARM_DEBUG_OK;
    default:
        return ARM_DEBUG_BAD_PARAMETER;
    }
}

// The ranges of an include or exclude set: bit p for pair p. Single
// comparators have no place there and are skipped; 2 for a count the set
// cannot hold, 51 for an id of another kind or beyond the mask.
int range_mask(const arm_debug_etm_comparator_set_t& set, uint32_t* mask)
{
    if (!arm_etm_base::valid_set_count(set)) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    for (int32_t index = 0; index < set.count; ++index) {
        const arm_debug_resource_t id = set.ids[index];
        switch (arm_etm_base::rsc_kind(id)) {
        case e_ETM_RSC_ADDRESS_COMPARATOR:
        case e_ETM_RSC_DATA_COMPARATOR:
            continue;
        case e_ETM_RSC_ADDRESS_RANGE:
        case e_ETM_RSC_DATA_RANGE_COMPARATOR:
            break;
        default:
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        const uint32_t pair = arm_etm_base::rsc_instance(id);
        if (pair >= kRangeMaskBits) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        *mask |= 1u << pair;
    }
    return ARM_DEBUG_OK;
}

// The single comparators of a start or stop set: bit c for comparator c;
// 51 for a range, another kind or a comparator beyond the mask.
int comparator_mask(const arm_debug_etm_comparator_set_t& set, uint32_t* mask)
{
    for (int32_t index = 0; index < set.count; ++index) {
        const arm_debug_resource_t id = set.ids[index];
        uint32_t bit = 0;
        switch (arm_etm_base::rsc_kind(id)) {
        case e_ETM_RSC_ADDRESS_COMPARATOR:
            bit = arm_etm_base::rsc_instance(id);
            break;
        case e_ETM_RSC_DATA_COMPARATOR:
            bit = arm_etm_base::rsc_instance(id) + arm_etm_base::rsc_sub_selector(id);
            break;
        default:
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        if (bit >= kSingleMaskBits) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        *mask |= 1u << bit;
    }
    return ARM_DEBUG_OK;
}

// The TRCSSCCRn bit of a comparator or a range; 51 for another kind or one
// beyond its field.
int single_shot_bit(arm_debug_resource_t comparator, uint32_t* bit)
{
    const uint32_t instance = arm_etm_base::rsc_instance(comparator);
    switch (arm_etm_base::rsc_kind(comparator)) {
    case e_ETM_RSC_ADDRESS_COMPARATOR:
        if (instance >= kSingleMaskBits) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        *bit = 1u << instance;
        return ARM_DEBUG_OK;
    case e_ETM_RSC_ADDRESS_RANGE:
        if (instance >= kRangeMaskBits) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        *bit = 1u << (kSingleShotRangeShift + instance);
        return ARM_DEBUG_OK;
    default:
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
}

// A selection's resource folded into its selector value.
uint32_t selection(const arm_debug_etm_resource_ref_t& operand)
{
    return operand.base | 1u << (arm_etm_base::rsc_instance(operand.resource) & kResourceBits);
}

}  // namespace

// ViewInst

int arm_etm_4::set_ViewInst_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_view_inst_ranges(id, list, kIncludeShift);
}

int arm_etm_4::set_ViewInst_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list)
{
    return set_view_inst_ranges(id, list, kExcludeShift);
}

int arm_etm_4::set_view_inst_ranges(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list,
                                    uint32_t field_shift)
{
    if (rsc_kind(id) != e_ETM_RSC_VIEW_INST) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    uint32_t mask = 0;
    if (const int result = range_mask(list, &mask)) {
        return result;
    }
    // The ranges join those already set.
    return modify_register("TRCVIIECTLR", mask << field_shift, mask << field_shift);
}

int arm_etm_4::set_ViewInst_startstop(arm_debug_resource_t id, arm_debug_etm_startstop_t startstop)
{
    if (rsc_kind(id) != e_ETM_RSC_VIEW_INST) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    if (!valid_set_count(startstop.start) || !valid_set_count(startstop.stop)) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    // TRCEVENTCTL1R is only marked for the pass, its value kept.
    if (const int result = modify_register("TRCEVENTCTL1R", 0, 0)) {
        return result;
    }
    if (const int result = modify_register("TRCSTALLCTLR", 0, kStallBits)) {
        return result;
    }
    if (const int result = modify_register("TRCSYNCPR", kSyncPeriod, kSyncPeriodBits)) {
        return result;
    }
    uint32_t start = 0;
    uint32_t stop = 0;
    if (const int result = comparator_mask(startstop.start, &start)) {
        return result;
    }
    if (const int result = comparator_mask(startstop.stop, &stop)) {
        return result;
    }
    const uint32_t comparators = stop << 16 | start;
    if (const int result = modify_register("TRCVISSCTLR", comparators, comparators)) {
        return result;
    }
    if (startstop.started) {
        return modify_register("TRCVICTLR", kStartStopStarted, kStartStopStarted);
    }
    return ARM_DEBUG_OK;
}

int arm_etm_4::set_ViewInst_event(arm_debug_resource_t, arm_debug_resource_t selector)
{
    uint32_t value = 0;
    if (const int result = event_selector(selector, &value)) {
        return result;
    }
    return modify_register("TRCVICTLR", value, kViewInstEventBits);
}

// Comparators

template <typename Compare>
uint64_t arm_etm_4::comparator_context(const Compare& compare) const
{
    uint64_t context = (compare.context_id_match ? kContextIdMatch : 0) | (compare.vmid_match ? kVmidMatch : 0);
    // A unit with one comparator of each kind needs no comparator number.
    if (context_id_comparators > 1 || vmid_comparators > 1) {
        const uint32_t number =
            (compare.context_id_match ? rsc_instance(compare.context_id_comparator.resource) : 0) |
            (compare.vmid_match ? rsc_instance(compare.vmid_comparator.resource) : 0);
        context |= uint64_t{number & kContextComparatorBits} << kContextComparatorShift;
    }
    return context;
}

int arm_etm_4::set_addrcompare(arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare)
{
    if (rsc_kind(id) != e_ETM_RSC_ADDRESS_COMPARATOR || !rsc_held(id)) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    const uint32_t n = rsc_instance(id);
    if (const int result = set_register("TRCACVR", n, compare.address)) {
        return result;
    }
    return set_register("TRCACATR", n, comparator_context(compare));
}

int arm_etm_4::set_rangeaddrcompare(arm_debug_resource_t id, arm_debug_etm_rangeaddrcompare_t compare)
{
    if (rsc_kind(id) != e_ETM_RSC_ADDRESS_RANGE || !range_held(rsc_instance(id))) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    const uint32_t first = 2 * rsc_instance(id);
    const uint64_t context = comparator_context(compare);
    if (const int result = set_register("TRCACVR", first, compare.start_address)) {
        return result;
    }
    if (const int result = set_register("TRCACATR", first, context)) {
        return result;
    }
    if (const int result = set_register("TRCACVR", first + 1, compare.end_address)) {
        return result;
    }
    return set_register("TRCACATR", first + 1, context);
}

int arm_etm_4::set_contextidcompare(arm_debug_resource_t id, arm_debug_etm_contextid_t context_id)
{
    if (rsc_kind(id) != e_ETM_RSC_CONTEXT_ID_COMPARATOR || !rsc_held(id)) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    return set_register("TRCCIDCVR", rsc_instance(id), context_id.value);
}

int arm_etm_4::set_vmidcompare(arm_debug_resource_t id, uint32_t vmid)
{
    // Unlike the other comparators, a VMID comparator need not be held.
    if (rsc_kind(id) != e_ETM_RSC_VMID_COMPARATOR) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    return set_register("TRCVMIDCVR", rsc_instance(id), vmid);
}

// Selectors and events

int arm_etm_4::set_rscsel_single(arm_debug_resource_t id, arm_debug_etm_rscsel_t selection_record)
{
    if (rsc_kind(id) != e_ETM_RSC_SELECTOR) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    if (selection_record.a.base == kNotSelected) {
        return ARM_DEBUG_OK;
    }
    if (selection_record.type > kSingleInverted) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    const uint32_t value =
        selection(selection_record.a) | (selection_record.type == kSingleInverted ? kInvert : 0);
    return set_register("TRCRSCTLRn", rsc_instance(id), value);
}

int arm_etm_4::set_rscsel_pair(arm_debug_resource_t id, arm_debug_etm_rscsel_t selection_record)
{
    if (rsc_kind(id) != e_ETM_RSC_SELECTOR_PAIR) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    if (selection_record.a.base == kNotSelected || selection_record.b.base == kNotSelected) {
        return ARM_DEBUG_ETM_RSCTYPE_INVALID;
    }
    for (const pair_function_t& function : kPairFunctions) {
        if (function.type != selection_record.type) {
            continue;
        }
        const uint32_t even = 2 * rsc_instance(id);
        if (const int result = set_register("TRCRSCTLRn", even, selection(selection_record.a) | function.even)) {
            return result;
        }
        return set_register("TRCRSCTLRn", even + 1, selection(selection_record.b) | function.odd);
    }
    return ARM_DEBUG_BAD_PARAMETER;
}

int arm_etm_4::set_trace_event_output(arm_debug_resource_t event, arm_debug_resource_t selector)
{
    uint32_t value = 0;
    if (const int result = event_selector(selector, &value)) {
        return result;
    }
    const uint32_t n = rsc_instance(event);
    if (n >= events) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;  // no field for it
    }
    const uint32_t shift = kEventFieldBits * n;
    return modify_register("TRCEVENTCTL0R", value << shift, 0xFFu << shift);
}

// Single-shot comparator controls

int arm_etm_4::read_single_shot(uint32_t control, uint32_t* value)
{
    return direct_mem_read(register_offset("TRCSSCCRn", control), value,
                           register_name("TRCSSCCRn", control).c_str());
}

int arm_etm_4::set_single_shot_cmp(arm_debug_resource_t id, arm_debug_etm_single_shot_t single_shot)
{
    const uint32_t n = rsc_instance(id);
    uint32_t value = 0;
    if (const int result = read_single_shot(n, &value)) {
        return result;
    }
    if (!single_shot.once) {
        value |= kSingleShotReset;
    }
    uint32_t bit = 0;
    if (const int result = single_shot_bit(single_shot.comparator, &bit)) {
        return result;
    }
    return set_register("TRCSSCCRn", n, value | bit);
}

int arm_etm_4::clear_single_shot_cmp(arm_debug_resource_t id, arm_debug_resource_t comparator)
{
    const uint32_t n = rsc_instance(id);
    uint32_t value = 0;
    if (const int result = read_single_shot(n, &value)) {
        return result;
    }
    uint32_t bit = 0;
    if (const int result = single_shot_bit(comparator, &bit)) {
        return result;
    }
    return set_register("TRCSSCCRn", n, value & ~bit);
}

// Trace id and options

int arm_etm_4::set_trace_id(uint32_t trace_id)
{
    return set_register("TRCTRACEIDR", 0, trace_id);
}

int arm_etm_4::set_trace_options(arm_debug_etm_trace_options_t options)
{
    const uint32_t bits = (options.context_id ? kContextIdTracing : 0) | (options.vmid ? kVmidTracing : 0) |
                          (options.timestamp ? kGlobalTimestamps : 0) | (options.return_stack ? kReturnStack : 0);
    return modify_register("TRCCONFIGR", bits, kTraceOptionBits);
}

// Programming

int arm_etm_4::program_etm()
{
    return program_pass(arm_debug_etm_program_options_t{});
}

int arm_etm_4::enter_programming_state(const arm_debug_etm_program_options_t&)
{
    // Whatever the write did, the unit no longer counts as tracing.
    enabled = false;
    return write_unit_register("TRCPRGCTLR", kDisable);
}

arm_etm_base::status_bit_t arm_etm_4::programming_status() const
{
    return {register_offset("TRCSTATR", 0), "TRCSTATR", kProgrammersModelStable};
}

int arm_etm_4::apply_programming_options(const arm_debug_etm_program_options_t&)
{
    return ARM_DEBUG_OK;
}

int arm_etm_4::leave_programming_state(int result)
{
    // A failed pass leaves the unit disabled.
    if (result != ARM_DEBUG_OK) {
        return result;
    }
    return enable();
}

int arm_etm_4::enable()
{
    if (const int result = write_unit_register("TRCPRGCTLR", kEnable)) {
        return result;
    }
    enabled = true;
    return ARM_DEBUG_OK;
}

int arm_etm_4::disable()
{
    if (const int result = write_unit_register("TRCPRGCTLR", kDisable)) {
        return result;
    }
    enabled = false;
    return ARM_DEBUG_OK;
}
