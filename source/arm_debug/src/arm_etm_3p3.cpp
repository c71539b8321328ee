#include "arm_etm_3p3.h"

#include <cstring>
#include <stdexcept>

#include "arm_debug_results.h"

namespace {

// 0x406F is the event NOT(hard-wired TRUE): never.
constexpr uint32_t kNever = 0x406F;

// {name, offset, default value, stride}, one row per register name; "%d"
// stands for the number of a numbered register, which counts from 1.
const std::vector<etm_register_descriptor_t>& kRegisters = *new std::vector<etm_register_descriptor_t>{
    {"ETMCR", 0x000, 0x840, 0},
    {"ETMCCR", 0x004, 0, 0},
    {"ETMTRIGGER", 0x008, kNever, 0},
    {"ETMSR", 0x010, 0, 0},
    {"ETMTSSCR", 0x018, 0, 0},
    {"ETMTECR2", 0x01C, 0, 0},
    {"ETMTEEVR", 0x020, kNever, 0},
    {"ETMTECR1", 0x024, 0, 0},
    {"ETMVDEVR", 0x030, kNever, 0},
    {"ETMVDCR1", 0x034, 0, 0},
    {"ETMVDCR2", 0x038, 0, 0},
    {"ETMVDCR3", 0x03C, 0, 0},
    {"ETMACVR%d", 0x040, 0, 4},
    {"ETMACTR%d", 0x080, 0, 4},
    {"ETMDCVR%d", 0x0C0, 0, 8},
    {"ETMDCMR%d", 0x100, 0, 8},
    {"ETMTRACEIDR", 0x200, 0, 0},
    {"ETMLAR", 0xFB0, 0, 0},
    {"ETMLSR", 0xFB4, 0, 0},
    {"ETMCNTRLDVR%d", 0x140, 0, 4},
    {"ETMCNTENR%d", 0x150, 0, 4},
    {"ETMCNTRLDEVR%d", 0x160, 0, 4},
    {"ETMCNTVR%d", 0x170, 0, 4},
    {"ETMSQ12EVR", 0x180, kNever, 0},
    {"ETMSQ21EVR", 0x184, kNever, 0},
    {"ETMSQ23EVR", 0x188, kNever, 0},
    {"ETMSQ31EVR", 0x18C, kNever, 0},
    {"ETMSQ32EVR", 0x190, kNever, 0},
    {"ETMSQ13EVR", 0x194, kNever, 0},
    {"ETMSQR", 0x19C, 0, 0},
    {"ETMEXTOUTEVRn", 0x1A0, 0, 4},  // every output's record has this name
    {"ETMCIDCVR%d", 0x1B0, 0, 4},
    {"ETMCIDCMR", 0x1BC, 0, 0},
    {"ETMSYNCFR", 0x1E0, 0, 0},
    {"ETMIDR", 0x1E4, 0, 0},
    {"ETMCCER", 0x1E8, 0, 0},
    {"ETMEXTINSELR", 0x1EC, 0, 0},
};

const char* const kSequencerEvents[] = {"ETMSQ12EVR", "ETMSQ21EVR", "ETMSQ23EVR",
                                        "ETMSQ31EVR", "ETMSQ32EVR", "ETMSQ13EVR"};

// ETMLSR: a lock is present (bit 0) and locked (bit 1).
constexpr uint32_t kLocked = 3;

arm_debug_resource_t comparator(uint32_t n)
{
    return arm_etm_base::rsc_id(e_ETM_RSC_ADDRESS_COMPARATOR, n);
}

arm_debug_resource_t data_comparator(uint32_t n)
{
    return arm_etm_base::rsc_id(e_ETM_RSC_DATA_RANGE_COMPARATOR, n);
}

}  // namespace

arm_etm_3p3::arm_etm_3p3(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address)
    : arm_etm_base(target_access, etm_type, trace_id, base_address)
{
}

uint32_t arm_etm_3p3::paired_comparator(arm_debug_resource_t id)
{
    return 2 * rsc_instance(id) - 2 + rsc_sub_selector(id);
}

// Discovery

int arm_etm_3p3::discover_unit()
{
    uint32_t configuration = 0;
    if (const int result = read_unit_register("ETMCCR", &configuration)) {
        return result;
    }
    address_comparator_pairs = configuration & 0xF;
    data_comparators = configuration >> 4 & 0xF;
    counters = configuration >> 13 & 0x7;
    sequencer_present = (configuration >> 16 & 1) != 0;
    external_inputs = configuration >> 17 & 0x7;
    external_outputs = configuration >> 20 & 0x7;
    context_id_comparators = configuration >> 24 & 0x3;
    startstop_present = (configuration >> 26 & 1) != 0;

    const etm_register_descriptor_t& control = descriptor("ETMCR");
    control_record() = etm_register_t(control.name, control.offset, control.default_value, false, false,
                                      etm_register_t::kWidth32);

    append_register("ETMTRACEIDR", register_offset("ETMTRACEIDR", 0), trace_id);
    append_row("ETMTRIGGER");
    add_pool_entry(rsc_id(e_ETM_RSC_TRIGGER, 0));
    // The status is written by every pass, changed or not.
    append_register("ETMSR", register_offset("ETMSR", 0), descriptor("ETMSR").default_value, etm_register_t::kWidth32,
                    false);
    append_row("ETMTEEVR");
    append_row("ETMTECR1");
    append_row("ETMTECR2");
    add_pool_entry(rsc_id(e_ETM_RSC_TRACE_ENABLE, 0));
    if (startstop_present) {
        append_row("ETMTSSCR");
    }
    if (has_view_data()) {
        append_row("ETMVDEVR");
        append_row("ETMVDCR1");
        append_row("ETMVDCR2");
        append_row("ETMVDCR3");
        add_pool_entry(rsc_id(e_ETM_RSC_VIEW_DATA, 0));
    }
    for (uint32_t n = 1; n <= 2 * address_comparator_pairs; ++n) {
        append_row("ETMACVR%d", n);
        append_row("ETMACTR%d", n);
        add_pool_entry(comparator(n));
    }
    for (uint32_t n = 1; n <= data_comparators; ++n) {
        append_row("ETMDCVR%d", n);
        append_row("ETMDCMR%d", n);
        add_pool_entry(data_comparator(n));
    }
    for (uint32_t n = 1; n <= counters; ++n) {
        append_row("ETMCNTRLDVR%d", n);
        append_row("ETMCNTENR%d", n);
        append_row("ETMCNTRLDEVR%d", n);
        append_row("ETMCNTVR%d", n);
        add_pool_entry(rsc_id(e_ETM_RSC_COUNTER, n));
    }
    if (sequencer_present) {
        for (const char* event : kSequencerEvents) {
            append_row(event);
        }
        append_row("ETMSQR");
        add_pool_entry(rsc_id(e_ETM_RSC_SEQUENCER, 0));
    }
    if (external_inputs != 0) {
        append_row("ETMEXTINSELR");
        add_pool_entry(rsc_id(e_ETM_RSC_EXTERNAL_INPUT_SELECTOR, 0));
    }
    for (uint32_t n = 1; n <= external_outputs; ++n) {
        append_row("ETMEXTOUTEVRn", n);
        add_pool_entry(rsc_id(e_ETM_RSC_EVENT, n));
    }
    if (context_id_comparators > 0) {
        for (uint32_t n = 1; n <= context_id_comparators; ++n) {
            append_row("ETMCIDCVR%d", n);
            add_pool_entry(rsc_id(e_ETM_RSC_CONTEXT_ID_COMPARATOR, n));
        }
        append_row("ETMCIDCMR");
    }
    return unlock_unit();
}

int arm_etm_3p3::unlock_unit()
{
    uint32_t status = 0;
    if (const int result = read_unit_register("ETMLSR", &status)) {
        return result;
    }
    if ((status & kLocked) == kLocked) {
        return write_unit_register("ETMLAR", kLockAccessKey);
    }
    return ARM_DEBUG_OK;
}

// Resources

int arm_etm_3p3::acquire_rsc(uint32_t kind, arm_debug_resource_t* id)
{
    if (id == nullptr) {
        throw std::invalid_argument("arm_debug_resource_t pointer was NULL");
    }
    switch (kind) {
    case e_ETM_RSC_ADDRESS_COMPARATOR: {
        std::vector<arm_debug_resource_t> candidates;
        for (uint32_t n = 2 * address_comparator_pairs; n >= 1; --n) {
            candidates.push_back(comparator(n));
        }
        return acquire_checked(candidates, id);
    }
    case e_ETM_RSC_ADDRESS_RANGE: {
        std::vector<rsc_group_t> pairs;
        for (uint32_t pair = address_comparator_pairs; pair >= 1; --pair) {
            pairs.push_back({rsc_id(kind, pair), {comparator(2 * pair - 1), comparator(2 * pair)}});
        }
        return acquire_compound(pairs, id);
    }
    case e_ETM_RSC_DATA_COMPARATOR: {
        std::vector<rsc_group_t> groups;
        for (uint32_t n = 1; n <= data_comparators; ++n) {
            groups.push_back({rsc_id(kind, n, 1), {data_comparator(n), comparator(2 * n - 1)}});
            groups.push_back({rsc_id(kind, n, 2), {data_comparator(n), comparator(2 * n)}});
        }
        return acquire_compound(groups, id);
    }
    case e_ETM_RSC_DATA_RANGE_COMPARATOR: {
        std::vector<rsc_group_t> groups;
        for (uint32_t n = 1; n <= data_comparators; ++n) {
            groups.push_back({rsc_id(kind, n), {data_comparator(n), comparator(2 * n - 1), comparator(2 * n)}});
        }
        return acquire_compound(groups, id);
    }
    case e_ETM_RSC_COUNTER:
    case e_ETM_RSC_CONTEXT_ID_COMPARATOR:
        return acquire_shared(kind, 1, id);
    case e_ETM_RSC_SEQUENCER:
    case e_ETM_RSC_TRACE_ENABLE:
    case e_ETM_RSC_TRIGGER:
    case e_ETM_RSC_VIEW_DATA:
        return acquire_singleton(kind, id);
    default:
        return ARM_DEBUG_ETM_RSCTYPE_INVALID;
    }
}

int arm_etm_3p3::release_rsc(arm_debug_resource_t id)
{
    const uint32_t n = rsc_instance(id);
    switch (rsc_kind(id)) {
    case e_ETM_RSC_ADDRESS_COMPARATOR:
        return release_address_comparator(n);
    case e_ETM_RSC_ADDRESS_RANGE:
        if (const int result = release_address_comparator(2 * n - 1)) {
            return result;
        }
        return release_address_comparator(2 * n);
    case e_ETM_RSC_DATA_COMPARATOR: {
        const uint32_t c = paired_comparator(id);
        if (const int result = rsc_give(comparator(c))) {
            return result;
        }
        if (const int result = rsc_give(data_comparator(n))) {
            return result;
        }
        if (const int result = reset_address_comparator(c)) {
            return result;
        }
        return reset_data_comparator(n);
    }
    case e_ETM_RSC_DATA_RANGE_COMPARATOR:
        if (const int result = rsc_give(data_comparator(n))) {
            return result;
        }
        if (const int result = reset_data_comparator(n)) {
            return result;
        }
        if (const int result = release_address_comparator(2 * n - 1)) {
            return result;
        }
        return release_address_comparator(2 * n);
    // Counters and context-ID comparators are shared like the controls:
    // their registers are reset once the last holder has let go.
    case e_ETM_RSC_COUNTER:
        return release_shared(rsc_id(e_ETM_RSC_COUNTER, n), [this, n] { return reset_counter(n); });
    case e_ETM_RSC_CONTEXT_ID_COMPARATOR:
        return release_shared(rsc_id(e_ETM_RSC_CONTEXT_ID_COMPARATOR, n),
                              [this, n] { return reset_register("ETMCIDCVR%d", n); });
    case e_ETM_RSC_SEQUENCER:
        return release_shared(rsc_id(e_ETM_RSC_SEQUENCER, 0), [this] { return reset_sequencer(); });
    case e_ETM_RSC_TRACE_ENABLE:
        return release_shared(rsc_id(e_ETM_RSC_TRACE_ENABLE, 0), [this] { return reset_trace_enable(); });
    case e_ETM_RSC_TRIGGER:
        // The trigger never leaves its default, so resetting it under a
        // remaining holder changes nothing.
        if (const int result = rsc_give(rsc_id(e_ETM_RSC_TRIGGER, 0))) {
            return result;
        }
        return reset_register("ETMTRIGGER");
    case e_ETM_RSC_VIEW_DATA:
        if (!has_view_data()) {
            return ARM_DEBUG_INVALID_RESOURCE_ID;
        }
        // The ViewData comparator sets keep their values.
        return release_shared(rsc_id(e_ETM_RSC_VIEW_DATA, 0), [this] { return reset_register("ETMVDEVR"); });
    default:
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
}

int arm_etm_3p3::reset_counter(uint32_t counter)
{
    for (const char* row : {"ETMCNTRLDVR%d", "ETMCNTENR%d", "ETMCNTRLDEVR%d", "ETMCNTVR%d"}) {
        if (const int result = reset_register(row, counter)) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::reset_sequencer()
{
    // Every sequencer record exists when the sequencer does.
    for (const char* event : kSequencerEvents) {
        reset_register(event);
    }
    reset_register("ETMSQR");
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::reset_trace_enable()
{
    startstop_state_set = false;
    // A unit without the start/stop block has no ETMTSSCR to reset.
    for (const char* row : {"ETMSR", "ETMTEEVR", "ETMTSSCR", "ETMTECR1", "ETMTECR2"}) {
        if (!startstop_present && std::strcmp(row, "ETMTSSCR") == 0) {
            continue;
        }
        if (const int result = reset_register(row)) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

int arm_etm_3p3::release_address_comparator(uint32_t number)
{
    if (const int result = rsc_give(comparator(number))) {
        return result;
    }
    return reset_address_comparator(number);
}

int arm_etm_3p3::reset_address_comparator(uint32_t comparator)
{
    if (const int result = reset_register("ETMACVR%d", comparator)) {
        return result;
    }
    return reset_register("ETMACTR%d", comparator);
}

int arm_etm_3p3::reset_data_comparator(uint32_t comparator)
{
    if (const int result = reset_register("ETMDCVR%d", comparator)) {
        return result;
    }
    return reset_register("ETMDCMR%d", comparator);
}

bool arm_etm_3p3::range_held(uint32_t pair) const
{
    return rsc_held(comparator(2 * pair - 1)) || rsc_held(comparator(2 * pair));
}

// Identification registers

const std::vector<arm_etm_base::readable_register_t>& arm_etm_3p3::readable_registers() const
{
    static const std::vector<readable_register_t>& kReadable = *new std::vector<readable_register_t>{
        {"ETMCR", "ETMCR", 0x000},         {"ETMCCR", "ETMCCR", 0x004}, {"ETMCCER", "ETMCCER", 0x1E8},
        {"ETMSYNCFR", "ETMSYNCFR", 0x1E0}, {"ETMIDR", "ETMIDR", 0x1E4},
    };
    return kReadable;
}

uint64_t arm_etm_3p3::mmr_result(uint64_t caller_value, uint32_t value) const
{
    return (caller_value & 0xFFFFFFFF00000000) | value;
}

// The descriptor rows

const std::vector<etm_register_descriptor_t>& arm_etm_3p3::register_descriptors() const
{
    return kRegisters;
}

std::string arm_etm_3p3::register_name(const char* row, uint32_t n) const
{
    std::string name = descriptor(row).name;
    const std::size_t placeholder = name.find("%d");
    if (placeholder != std::string::npos) {
        name.replace(placeholder, 2, std::to_string(n));
    }
    return name;
}

uint32_t arm_etm_3p3::register_offset(const char* row, uint32_t n) const
{
    const etm_register_descriptor_t& found = descriptor(row);
    return n == 0 ? found.offset : found.offset + found.stride * (n - 1);
}
