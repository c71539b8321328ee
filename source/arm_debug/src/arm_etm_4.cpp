/*
 * Discovers an ETM v4 trace unit, then hands out its comparators, selectors, events and controls
 * and takes them back. Discovery opens the locks, reads how many of each resource the unit has,
 * and sizes the register table and the resource pool by those counts, so the counts must be in
 * place before the table is built. Acquiring offers instances within the same counts, and
 * releasing returns pool entries and puts their table records back to defaults. The descriptor
 * rows supply names and offsets both for the direct accesses of discovery and for the table
 * records. A reset made on release reaches the unit with the next program_etm.
 */
#include "arm_etm_4.h"

#include <stdexcept>

#include "arm_debug_results.h"

namespace {

constexpr int32_t k32 = etm_register_t::kWidth32;
constexpr int32_t k64 = etm_register_t::kWidth64;

// {name, offset, default value, stride, width}, laid out as the unit's
// register map lists them, three to a line. Register n of a numbered row is
// named with n after the row's name and lies n strides on; the 64-bit rows
// are 8 bytes apart. Every default is 0.
const std::vector<etm_register_descriptor_t>& kRegisters = *new std::vector<etm_register_descriptor_t>{
    {"TRCPRGCTLR", 0x004, 0, 0, k32},    {"TRCVICTLR", 0x080, 0, 0, k32},    {"TRCIDR11", 0x18C, 0, 0, k32},
    {"TRCPROCSELR", 0x008, 0, 0, k32},   {"TRCVIIECTLR", 0x084, 0, 0, k32},  {"TRCIDR12", 0x190, 0, 0, k32},
    {"TRCSTATR", 0x00C, 0, 0, k32},      {"TRCVISSCTLR", 0x088, 0, 0, k32},  {"TRCIDR13", 0x194, 0, 0, k32},
    {"TRCCONFIGR", 0x010, 0, 0, k32},    {"TRCRSCTLRn", 0x200, 0, 4, k32},   {"TRCIDR0", 0x1E0, 0, 0, k32},
    {"TRCAUXCTLR", 0x018, 0, 0, k32},    {"TRCSSCCRn", 0x280, 0, 4, k32},    {"TRCIDR1", 0x1E4, 0, 0, k32},
    {"TRCEVENTCTL0R", 0x020, 0, 0, k32}, {"TRCSSCSRn", 0x2A0, 0, 4, k32},    {"TRCIDR2", 0x1E8, 0, 0, k32},
    {"TRCEVENTCTL1R", 0x024, 0, 0, k32}, {"TRCOSLAR", 0x300, 0, 0, k32},     {"TRCIDR4", 0x1F0, 0, 0, k32},
    {"TRCSTALLCTLR", 0x02C, 0, 0, k32},  {"TRCOSLSR", 0x304, 0, 0, k32},     {"TRCACVR", 0x400, 0, 8, k64},
    {"TRCTSCTLR", 0x030, 0, 0, k32},     {"TRCIDR8", 0x180, 0, 0, k32},      {"TRCACATR", 0x480, 0, 8, k64},
    {"TRCSYNCPR", 0x034, 0, 0, k32},     {"TRCIDR9", 0x184, 0, 0, k32},      {"TRCDVCVR", 0x500, 0, 8, k64},
    {"TRCTRACEIDR", 0x040, 0, 0, k32},   {"TRCIDR10", 0x188, 0, 0, k32},     {"TRCDVCMR", 0x580, 0, 8, k64},
    {"TRCLAR", 0xFB0, 0, 0, k32},        {"TRCLSR", 0xFB4, 0, 0, k32},       {"TRCCIDCVR", 0x600, 0, 8, k64},
    {"TRCVMIDCVR", 0x640, 0, 8, k64},    {"TRCCIDCCTLR0", 0x680, 0, 0, k32}, {"TRCCIDCCTLR1", 0x684, 0, 0, k32},
};

// The control records discovery appends after TRCTRACEIDR, in table order.
const char* const kControlRows[] = {"TRCCONFIGR",  "TRCEVENTCTL0R", "TRCEVENTCTL1R", "TRCSTALLCTLR", "TRCSYNCPR",
                                    "TRCTSCTLR",   "TRCVICTLR",     "TRCVISSCTLR",   "TRCVIIECTLR"};

// TRCLSR: the software lock is locked (bit 1). TRCOSLSR: the OS lock is
// locked (bit 1); writing 0 to TRCOSLAR opens it.
constexpr uint32_t kLocked = 1u << 1;
constexpr uint32_t kOsLockLocked = 1u << 1;
constexpr uint32_t kOsUnlock = 0;

// Selectors 0 (FALSE) and 1 (TRUE) are fixed; the others come in pairs.
constexpr uint32_t kFirstFreeSelector = 2;

arm_debug_resource_t comparator(uint32_t n)
{
    return arm_etm_base::rsc_id(e_ETM_RSC_ADDRESS_COMPARATOR, n);
}

arm_debug_resource_t selector(uint32_t n)
{
    return arm_etm_base::rsc_id(e_ETM_RSC_SELECTOR, n);
}

// Instances first to end - 1 of a kind, in that order.
std::vector<arm_debug_resource_t> instances(uint32_t kind, uint32_t first, uint32_t end)
{
    // The list is empty when first is not below end, for example for selectors on a unit with only
    // the fixed pair: first is 2 and end is 2 * 1.
    std::vector<arm_debug_resource_t> ids;
    for (uint32_t n = first; n < end; ++n) {
        ids.push_back(arm_etm_base::rsc_id(kind, n));
    }
    return ids;
}

}  // namespace

// The resource counts stay 0 until read_resource_counts has run, so before discovery the lists and
// groups that acquire_rsc builds are empty.
arm_etm_4::arm_etm_4(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address)
    : arm_etm_base(target_access, etm_type, trace_id, base_address)
{
}

// Discovery

int arm_etm_4::discover_unit()
{
    // The locks come first because a locked unit ignores writes, and discovery ends with one in
    // disable.
    if (const int result = unlock_unit()) {
        return result;
    }
    if (const int result = read_resource_counts()) {
        return result;
    }
    // An exception must not leave discovery, which reports through result codes, so whatever
    // build_table throws becomes an allocation error.
    try {
        build_table();
    } catch (...) {
        return ARM_DEBUG_ALLOCATION_ERROR;
    }
    // Discovery leaves the unit disabled.
    return disable();
}

// The software lock is opened before the OS lock, since the write to TRCOSLAR would have no effect
// while the software lock is closed. Each lock is written only when its status register shows it
// locked: a status of 0x3 has bit 1 set and leads to the write, 0x1 does not.
int arm_etm_4::unlock_unit()
{
    uint32_t status = 0;
    if (const int result = read_unit_register("TRCLSR", &status)) {
        return result;
    }
    if ((status & kLocked) != 0) {
        if (const int result = write_unit_register("TRCLAR", kLockAccessKey)) {
            return result;
        }
    }
    if (const int result = read_unit_register("TRCOSLSR", &status)) {
        return result;
    }
    if ((status & kOsLockLocked) != 0) {
        return write_unit_register("TRCOSLAR", kOsUnlock);
    }
    return ARM_DEBUG_OK;
}

int arm_etm_4::read_resource_counts()
{
    uint32_t resources = 0;
    if (const int result = read_unit_register("TRCIDR4", &resources)) {
        return result;
    }
    // Each count is a 4-bit field. A TRCIDR4 of 0x11170004 gives 4 address comparator pairs, no
    // data comparators, 7 + 1 = 8 selector pairs, and one each of single-shot controls, context-ID
    // and VMID comparators.
    address_comparator_pairs = resources & 0xF;
    data_comparators = resources >> 4 & 0xF;
    // The field holds one less than the number of pairs, and the result includes the fixed pair 0;
    // loops over free selectors therefore start past that pair but still end at 2 *
    // selector_pairs.
    selector_pairs = (resources >> 16 & 0xF) + 1;
    single_shot_controls = resources >> 20 & 0xF;
    context_id_comparators = resources >> 24 & 0xF;
    vmid_comparators = resources >> 28 & 0xF;

    uint32_t features = 0;
    if (const int result = read_unit_register("TRCIDR0", &features)) {
        return result;
    }
    // This 2-bit field also holds one less than the count, so there are 1 to 4 events. Four events
    // at 8 bits each just fill the 32 bits of TRCEVENTCTL0R.
    events = (features >> 10 & 0x3) + 1;
    return ARM_DEBUG_OK;
}

void arm_etm_4::build_table()
{
    // TRCPRGCTLR is kept in the control record, apart from the appended rows, because it switches
    // the unit on and off around a programming pass.
    const etm_register_descriptor_t& control = descriptor("TRCPRGCTLR");
    control_record() = etm_register_t(control.name, control.offset, control.default_value, false, false, control.width);

    // The trace id given to the constructor is used here in place of the row's default, which is
    // why this row does not go through append_row.
    append_register("TRCTRACEIDR", register_offset("TRCTRACEIDR", 0), trace_id);
    for (const char* row : kControlRows) {
        append_row(row);
    }
    add_pool_entry(rsc_id(e_ETM_RSC_VIEW_INST, 0));
    // Comparators count singly, so 4 pairs give TRCACVR and TRCACATR records 0 to 7 and eight pool
    // entries. Address ranges get no entry of their own; a range is held through its two
    // comparators.
    for (uint32_t n = 0; n < 2 * address_comparator_pairs; ++n) {
        append_row("TRCACVR", n);
        append_row("TRCACATR", n);
        add_pool_entry(comparator(n));
    }
    for (uint32_t n = 0; n < data_comparators; ++n) {
        append_row("TRCDVCVR", n);
        append_row("TRCDVCMR", n);
        add_pool_entry(rsc_id(e_ETM_RSC_DATA_RANGE_COMPARATOR, n));
    }
    for (uint32_t n = 0; n < context_id_comparators; ++n) {
        append_row("TRCCIDCVR", n);
        add_pool_entry(rsc_id(e_ETM_RSC_CONTEXT_ID_COMPARATOR, n));
    }
    for (uint32_t n = 0; n < vmid_comparators; ++n) {
        append_row("TRCVMIDCVR", n);
        add_pool_entry(rsc_id(e_ETM_RSC_VMID_COMPARATOR, n));
    }
    // Selectors 0 and 1 get neither a record nor a pool entry. With 8 pairs the loop covers
    // selectors 2 to 15, and with one pair it does not run.
    for (uint32_t n = kFirstFreeSelector; n < 2 * selector_pairs; ++n) {
        append_row("TRCRSCTLRn", n);
        add_pool_entry(selector(n));
    }
    for (uint32_t n = 0; n < events; ++n) {
        add_pool_entry(rsc_id(e_ETM_RSC_EVENT, n));
    }
    for (uint32_t n = 0; n < single_shot_controls; ++n) {
        append_row("TRCSSCCRn", n);
        append_row("TRCSSCSRn", n);
        add_pool_entry(rsc_id(e_ETM_RSC_SINGLE_SHOT_CONTROL, n));
    }
}

// Resources

int arm_etm_4::acquire_rsc(uint32_t kind, arm_debug_resource_t* id)
{
    if (id == nullptr) {
        throw std::invalid_argument("arm_debug_resource_t pointer was NULL");
    }
    switch (kind) {
    case e_ETM_RSC_ADDRESS_COMPARATOR:
        return acquire_checked(instances(kind, 0, 2 * address_comparator_pairs), id);
    case e_ETM_RSC_ADDRESS_RANGE: {
        std::vector<rsc_group_t> pairs;
        // Range p stands for comparators 2p and 2p + 1, so range 1 claims comparators 2 and 3.
        // release_rsc and set_rangeaddrcompare rely on the same numbering.
        for (uint32_t pair = 0; pair < address_comparator_pairs; ++pair) {
            pairs.push_back({rsc_id(kind, pair), {comparator(2 * pair), comparator(2 * pair + 1)}});
        }
        return acquire_compound(pairs, id);
    }
    case e_ETM_RSC_COUNTER:
        return ARM_DEBUG_ETM_RESOURCE_NOT_AVAILABLE;  // the unit has none
    case e_ETM_RSC_CONTEXT_ID_COMPARATOR:
        return acquire_checked(instances(kind, 0, context_id_comparators), id);
    case e_ETM_RSC_EVENT:
        return acquire_checked(instances(kind, 0, events), id);
    case e_ETM_RSC_VMID_COMPARATOR:
        return acquire_checked(instances(kind, 0, vmid_comparators), id);
    case e_ETM_RSC_SELECTOR:
        return acquire_checked(instances(kind, kFirstFreeSelector, 2 * selector_pairs), id);
    case e_ETM_RSC_SELECTOR_PAIR: {
        std::vector<rsc_group_t> pairs;
        // The first free pair is 2 / 2 = 1, made of selectors 2 and 3.
        for (uint32_t pair = kFirstFreeSelector / 2; pair < selector_pairs; ++pair) {
            pairs.push_back({rsc_id(kind, pair), {selector(2 * pair), selector(2 * pair + 1)}});
        }
        return acquire_compound(pairs, id);
    }
    case e_ETM_RSC_VIEW_INST:
    case e_ETM_RSC_SINGLE_SHOT_CONTROL:
        return acquire_singleton(kind, id);
    // Both ids carry instance 0, so only the kind tells FALSE from TRUE. The settings code turns
    // the kind into selector value 0 or 1.
    case e_ETM_RSC_FALSE_SELECTOR:
    case e_ETM_RSC_TRUE_SELECTOR:
        // Fixed selectors 0 and 1: anyone may name them.
        *id = rsc_id(kind, 0);
        return ARM_DEBUG_OK;
    default:
        return ARM_DEBUG_ETM_RSCTYPE_INVALID;
    }
}

int arm_etm_4::release_rsc(arm_debug_resource_t id)
{
    const uint32_t kind = rsc_kind(id);
    const uint32_t n = rsc_instance(id);
    // The id is rebuilt from kind and instance alone, so that the pool is asked for the same form
    // of id that build_table entered.
    const arm_debug_resource_t own = rsc_id(kind, n);
    switch (kind) {
    case e_ETM_RSC_ADDRESS_COMPARATOR:
        return release_comparator(n);
    case e_ETM_RSC_ADDRESS_RANGE:
        // A range stops at the first failure: if comparator 2n cannot be given back, comparator 2n
        // + 1 keeps its holder and its registers.
        if (const int result = release_comparator(2 * n)) {
            return result;
        }
        return release_comparator(2 * n + 1);
    // build_table enters no counters or sequencers in the pool, and there is no register to reset
    // for them.
    case e_ETM_RSC_COUNTER:
    case e_ETM_RSC_SEQUENCER:
        return rsc_give(own);
    case e_ETM_RSC_CONTEXT_ID_COMPARATOR:
        return release_register(own, "TRCCIDCVR");
    case e_ETM_RSC_VMID_COMPARATOR:
        return release_register(own, "TRCVMIDCVR");
    case e_ETM_RSC_SELECTOR:
        return release_register(own, "TRCRSCTLRn");
    // All events share one register, so only the released event's field may be cleared: event 2
    // has the mask 0xFF0000, which leaves the other three fields as they are.
    case e_ETM_RSC_EVENT:
        if (const int result = rsc_give(own)) {
            return result;
        }
        // Only the events the unit has hold an entry, so the field exists.
        return modify_register("TRCEVENTCTL0R", 0, 0xFFu << 8 * n);
    case e_ETM_RSC_VIEW_INST:
        // The reset is passed as a callback because other holders may still depend on these
        // registers; it must run only when the last of them lets go.
        return release_shared(own, [this] { return reset_view_inst(); });
    case e_ETM_RSC_SELECTOR_PAIR: {
        // Both selectors are given back even when the first was not held,
        // and the first failure is the answer.
        int answer = ARM_DEBUG_OK;
        for (const uint32_t c : {2 * n, 2 * n + 1}) {
            int result = rsc_give(selector(c));
            // Only a selector that was really given back is reset, so one that was not held keeps
            // its register value.
            if (result == ARM_DEBUG_OK) {
                result = reset_register("TRCRSCTLRn", c);
            }
            answer = answer != ARM_DEBUG_OK ? answer : result;
        }
        return answer;
    }
    case e_ETM_RSC_FALSE_SELECTOR:
    case e_ETM_RSC_TRUE_SELECTOR:
        return ARM_DEBUG_OK;
    case e_ETM_RSC_SINGLE_SHOT_CONTROL:
        return release_shared(own, [this, n] { return reset_single_shot(n); });
    default:
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
}

// Giving the id back comes first, so an id that is not held cannot wipe a register. The row must
// be numbered like the resource, because the id's instance picks the register.
int arm_etm_4::release_register(arm_debug_resource_t id, const char* row)
{
    if (const int result = rsc_give(id)) {
        return result;
    }
    return reset_register(row, rsc_instance(id));
}

// Serves both a single comparator and each half of a range. The address and its attributes are
// reset together, so the next holder does not inherit an old context-ID or VMID match.
int arm_etm_4::release_comparator(uint32_t number)
{
    if (const int result = rsc_give(comparator(number))) {
        return result;
    }
    if (const int result = reset_register("TRCACVR", number)) {
        return result;
    }
    return reset_register("TRCACATR", number);
}

int arm_etm_4::reset_view_inst()
{
    for (const char* row : {"TRCVICTLR", "TRCVIIECTLR", "TRCVISSCTLR"}) {
        if (const int result = reset_register(row)) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

int arm_etm_4::reset_single_shot(uint32_t control)
{
    if (const int result = reset_register("TRCSSCCRn", control)) {
        return result;
    }
    return reset_register("TRCSSCSRn", control);
}

// Ranges have no pool entry to ask, so the answer comes from the two comparators;
// set_rangeaddrcompare uses it to accept or refuse an id.
bool arm_etm_4::range_held(uint32_t pair) const
{
    return rsc_held(comparator(2 * pair)) || rsc_held(comparator(2 * pair + 1));
}

// Identification registers

const std::vector<arm_etm_base::readable_register_t>& arm_etm_4::readable_registers() const
{
    // Built on the first call and never destroyed, so the returned reference stays valid until the
    // process ends. The offsets repeat those in kRegisters and have to be changed together with
    // them.
    static const std::vector<readable_register_t>& kReadable = *new std::vector<readable_register_t>{
        {"ETMTRCCONFIGR", "TRCCONFIGR", 0x010}, {"ETMTRCIDR0", "TRCIDR0", 0x1E0},
        {"ETMTRCIDR1", "TRCIDR1", 0x1E4},       {"ETMTRCIDR2", "TRCIDR2", 0x1E8},
        {"ETMTRCIDR8", "TRCIDR8", 0x180},       {"ETMTRCIDR9", "TRCIDR9", 0x184},
        {"ETMTRCIDR10", "TRCIDR10", 0x188},     {"ETMTRCIDR11", "TRCIDR11", 0x18C},
        {"ETMTRCIDR12", "TRCIDR12", 0x190},     {"ETMTRCIDR13", "TRCIDR13", 0x194},
    };
    return kReadable;
}

// The descriptor rows

const std::vector<etm_register_descriptor_t>& arm_etm_4::register_descriptors() const
{
    return kRegisters;
}

// A stride other than 0 marks a numbered row; for the others n is ignored. The number follows the
// whole row name, including a final n, so TRCACVR with 3 becomes TRCACVR3 but TRCRSCTLRn with 2
// becomes TRCRSCTLRn2.
std::string arm_etm_4::register_name(const char* row, uint32_t n) const
{
    const etm_register_descriptor_t& found = descriptor(row);
    return found.stride != 0 ? found.name + std::to_string(n) : found.name;
}

// For example, TRCACATR 3 lies at 0x480 + 8 * 3 = 0x498. A row with stride 0 yields its own offset
// whatever n is.
uint32_t arm_etm_4::register_offset(const char* row, uint32_t n) const
{
    const etm_register_descriptor_t& found = descriptor(row);
    return found.offset + found.stride * n;
}
