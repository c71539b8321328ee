/*
 * Keeps a trace unit's register table and resource pool in memory and pushes the table to the
 * hardware in one pass. A derived version supplies the descriptor rows, the discovery and the
 * programming hooks; the base does the lookups, the use counting and the write loop. Discovery has
 * to come first, because on an empty table or pool the lookups by name or id report an error.
 * After that, acquires raise counts in the pool, table setters edit records without touching the
 * unit, and program_pass carries the records over. Result codes are zero on success, so a nonzero
 * result in an if statement means failure.
 */
#include "arm_etm_base.h"

#include <cstring>
#include <stdexcept>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kTraceUnitType = 2;

constexpr uint32_t kTypeShift = 28;
constexpr uint32_t kKindShift = 22;
constexpr uint32_t kKindBits = 0x3F;
constexpr uint32_t kInstanceShift = 16;
constexpr uint32_t kInstanceBits = 0x3F;
constexpr uint32_t kSubSelectorShift = 12;
constexpr uint32_t kSubSelectorBits = 0xF;

constexpr int32_t kMaxSetCount = 16;

// The status is read once and then up to ten more times.
constexpr int kMaxStatusReads = 11;

// A null name matches no record; comparing a std::string with a null pointer would be undefined.
bool names(const etm_register_t& record, const char* name)
{
    return name != nullptr && record.name == name;
}

}  // namespace

etm_register_t::etm_register_t(const char* name, uint64_t offset, uint64_t value, bool write_only_when_changed,
                               bool changed, int32_t width)
    : write_only_when_changed(write_only_when_changed),
      changed(changed),
      name(name != nullptr ? name : "unknown"),
      offset(offset),
      value(value),
      width(width)
{
}

// The control record starts as a placeholder named "unknown" with value 0; a version replaces it
// through control_record.
arm_etm_base::arm_etm_base(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id,
                           uint64_t base_address)
    : arm_resource_base(target_access, kTraceUnitType, false, base_address),
      trace_id(trace_id),
      etm_type(etm_type),
      control(nullptr, 0, 0, false, false, etm_register_t::kWidth32)
{
}

int arm_etm_base::discover()
{
    // Returning here keeps table edits and resource holds intact when discover is called again
    // after a success.
    if (discovered) {
        return ARM_DEBUG_OK;
    }
    // An attempt that failed part-way left records and entries behind; a new
    // one starts from nothing so that each register and resource is there
    // once.
    registers.clear();
    pool.clear();
    control = etm_register_t(nullptr, 0, 0, false, false, etm_register_t::kWidth32);
    const int result = discover_unit();
    discovered = result == ARM_DEBUG_OK;
    return result;
}

int arm_etm_base::modify_register(const char* name, uint32_t value, uint32_t mask)
{
    // The loop does not stop at the first match, so records that share a name stay in step. The
    // error code survives only if nothing matched.
    int result = ARM_DEBUG_ETM_UNHANDLED;
    for (etm_register_t& record : registers) {
        if (!names(record, name)) {
            continue;
        }
        const uint32_t old = static_cast<uint32_t>(record.value);
        // Bits outside the mask keep their old state. With old 0xF0, value 0x0F and mask 0x3C,
        // 0xC0 is kept and 0x0C comes in, giving 0xCC.
        record.value = (old & ~mask) | (value & mask);
        // Records that are written unconditionally keep their flag as it is, since
        // write_register_table does not consult it for them.
        record.changed = record.changed || record.write_only_when_changed;
        result = ARM_DEBUG_OK;
    }
    return result;
}

int arm_etm_base::set_register_64(const char* name, uint64_t value)
{
    int result = ARM_DEBUG_ETM_UNHANDLED;
    for (etm_register_t& record : registers) {
        if (!names(record, name)) {
            continue;
        }
        record.value = value;
        record.changed = record.changed || record.write_only_when_changed;
        result = ARM_DEBUG_OK;
    }
    return result;
}

int arm_etm_base::read_mmr(const char* mmr_name, uint64_t* mmr_value)
{
    // Null pointers throw, while an unknown name is reported through the return code at the end.
    if (mmr_name == nullptr || mmr_value == nullptr) {
        throw std::invalid_argument("mmr_name or mmr_value was NULL");
    }
    for (const readable_register_t& readable : readable_registers()) {
        if (std::strcmp(readable.mmr_name, mmr_name) != 0) {
            continue;
        }
        uint32_t value = 0;
        // A failed read returns before the caller's variable is assigned, so it keeps its earlier
        // value.
        if (const int result = direct_mem_read(readable.offset, &value, readable.name)) {
            return result;
        }
        *mmr_value = mmr_result(*mmr_value, value);
        return ARM_DEBUG_OK;
    }
    return ARM_DEBUG_BAD_PARAMETER;
}

// The unnamed first argument is what the caller's variable held before the read. An override may
// combine it with the new word; this default ignores it.
uint64_t arm_etm_base::mmr_result(uint64_t, uint32_t value) const
{
    return value;
}

// Each field is masked before it is shifted, so an oversized number wraps instead of spilling into
// its neighbour: instance 64 becomes 0. Kind 5, instance 3 and sub-selector 1 give 0x21431000.
arm_debug_resource_t arm_etm_base::rsc_id(uint32_t kind, uint32_t instance, uint32_t sub_selector)
{
    return kTraceUnitType << kTypeShift | (kind & kKindBits) << kKindShift |
           (instance & kInstanceBits) << kInstanceShift | (sub_selector & kSubSelectorBits) << kSubSelectorShift;
}

uint32_t arm_etm_base::rsc_kind(arm_debug_resource_t id)
{
    // The shift binds tighter than the mask. For 0x21431000 the shift leaves 0x85, and the mask
    // drops the type bits to give 5.
    return id >> kKindShift & kKindBits;
}

uint32_t arm_etm_base::rsc_instance(arm_debug_resource_t id)
{
    return id >> kInstanceShift & kInstanceBits;
}

uint32_t arm_etm_base::rsc_sub_selector(arm_debug_resource_t id)
{
    return id >> kSubSelectorShift & kSubSelectorBits;
}

bool arm_etm_base::valid_set_count(const arm_debug_etm_comparator_set_t& set)
{
    return set.count >= 0 && set.count <= kMaxSetCount;
}

// The result refers to an element of the version's own list, so it stays valid only as long as
// that list does.
const etm_register_descriptor_t& arm_etm_base::descriptor(const char* row) const
{
    for (const etm_register_descriptor_t& candidate : register_descriptors()) {
        if (std::strcmp(candidate.name, row) == 0) {
            return candidate;
        }
    }
    throw std::logic_error(std::string("no register row ") + row);
}

int arm_etm_base::read_unit_register(const char* row, uint32_t* value)
{
    // The temporary string behind c_str lives until the full call has ended, so the pointer is
    // valid during the access.
    return direct_mem_read(register_offset(row, 0), value, register_name(row, 0).c_str());
}

int arm_etm_base::write_unit_register(const char* row, uint32_t value)
{
    return direct_mem_write(register_offset(row, 0), value, register_name(row, 0).c_str());
}

void arm_etm_base::append_row(const char* row, uint32_t n)
{
    const etm_register_descriptor_t& found = descriptor(row);
    append_register(register_name(row, n), register_offset(row, n), found.default_value, found.width);
}

int arm_etm_base::set_register(const char* row, uint32_t n, uint64_t value)
{
    const std::string name = register_name(row, n);
    // The row's width picks the setter. For a 32-bit row the full mask turns modify_register into
    // a plain replacement.
    if (descriptor(row).width == etm_register_t::kWidth64) {
        return set_register_64(name.c_str(), value);
    }
    return modify_register(name.c_str(), static_cast<uint32_t>(value), 0xFFFFFFFF);
}

int arm_etm_base::reset_register(const char* row, uint32_t n)
{
    // Going through set_register marks the record as changed where that matters, so the default
    // reaches the unit on the next pass.
    return set_register(row, n, descriptor(row).default_value);
}

void arm_etm_base::append_register(const std::string& name, uint64_t offset, uint64_t value, int32_t width,
                                   bool write_only_when_changed)
{
    // The changed flag starts true, so the first programming pass writes the record even if no
    // caller has touched it.
    registers.emplace_back(name.c_str(), offset, value, write_only_when_changed, true, width);
}

// The pointer leads into the table's vector; appending a record or rediscovering can invalidate
// it, so don't keep it across those.
const etm_register_t* arm_etm_base::find_register(const std::string& name) const
{
    for (const etm_register_t& record : registers) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

void arm_etm_base::add_pool_entry(arm_debug_resource_t id)
{
    // emplace leaves an existing entry alone, so adding an id twice does not reset its holder
    // count.
    pool.emplace(id, 0);
}

bool arm_etm_base::rsc_unavailable(arm_debug_resource_t id) const
{
    const auto entry = pool.find(id);
    // Counting a missing entry as unavailable lets callers offer candidates that the unit may not
    // have.
    return entry == pool.end() || entry->second > 0;
}

int arm_etm_base::rsc_take(arm_debug_resource_t id)
{
    const auto entry = pool.find(id);
    if (entry == pool.end()) {
        return ARM_DEBUG_ETM_UNHANDLED;
    }
    // There is no upper limit here. Exclusive use comes from acquire_checked and acquire_compound
    // testing rsc_unavailable first.
    ++entry->second;
    return ARM_DEBUG_OK;
}

int arm_etm_base::rsc_give(arm_debug_resource_t id)
{
    const auto entry = pool.find(id);
    if (entry == pool.end()) {
        return ARM_DEBUG_ETM_UNHANDLED;
    }
    // Refusing at zero keeps the count from going negative, which would make a later take look
    // like a free resource.
    if (entry->second <= 0) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    --entry->second;
    return ARM_DEBUG_OK;
}

bool arm_etm_base::rsc_held(arm_debug_resource_t id) const
{
    const auto entry = pool.find(id);
    return entry != pool.end() && entry->second > 0;
}

int arm_etm_base::release_shared(arm_debug_resource_t id, const std::function<int()>& reset)
{
    if (const int result = rsc_give(id)) {
        return result;
    }
    // The hold is already given back here, so rsc_held sees the other holders. With two holders,
    // the first release goes from 2 to 1 and skips the reset; the second reaches 0 and runs it.
    return rsc_held(id) ? ARM_DEBUG_OK : reset();
}

int arm_etm_base::acquire_checked(const std::vector<arm_debug_resource_t>& candidates, arm_debug_resource_t* id)
{
    // Candidates are tried in the order given, so that order is the caller's preference.
    for (const arm_debug_resource_t candidate : candidates) {
        if (!rsc_unavailable(candidate)) {
            *id = candidate;
            return rsc_take(candidate);
        }
    }
    return ARM_DEBUG_ETM_RESOURCE_NOT_AVAILABLE;
}

int arm_etm_base::acquire_compound(const std::vector<rsc_group_t>& groups, arm_debug_resource_t* id)
{
    for (const rsc_group_t& group : groups) {
        // A group is checked completely before a part is taken. If one part is free and another
        // held, the group is skipped and the free part's count stays 0.
        bool free = true;
        for (const arm_debug_resource_t part : group.parts) {
            free = free && !rsc_unavailable(part);
        }
        if (!free) {
            continue;
        }
        for (const arm_debug_resource_t part : group.parts) {
            rsc_take(part);  // cannot fail: every part has an entry
        }
        *id = group.id;
        return ARM_DEBUG_OK;
    }
    return ARM_DEBUG_ETM_RESOURCE_NOT_AVAILABLE;
}

int arm_etm_base::acquire_shared(uint32_t kind, uint32_t first_instance, arm_debug_resource_t* id)
{
    const arm_debug_resource_t first = rsc_id(kind, first_instance);
    // The take is not preceded by a check for holders, which is what allows sharing; it fails only
    // when the pool has no entry.
    if (rsc_take(first) != ARM_DEBUG_OK) {
        return ARM_DEBUG_ETM_RESOURCE_NOT_AVAILABLE;
    }
    *id = first;
    return ARM_DEBUG_OK;
}

int arm_etm_base::acquire_singleton(uint32_t kind, arm_debug_resource_t* id)
{
    return acquire_shared(kind, 0, id);
}

int arm_etm_base::poll_status(const status_bit_t& status, bool set, uint32_t* last_value)
{
    uint32_t value = 0;
    bool shows = false;
    for (int read = 0; read < kMaxStatusReads && !shows; ++read) {
        if (direct_mem_read(status.offset, &value, status.name) != ARM_DEBUG_OK) {
            break;  // no value read that could show the state
        }
        // Both sides are booleans, so one comparison serves waiting for set and for clear. Value 6
        // with mask 2 counts as set.
        shows = ((value & status.mask) != 0) == set;
    }
    if (last_value != nullptr) {
        *last_value = value;
    }
    return shows ? ARM_DEBUG_OK : ARM_DEBUG_NOT_PROGRAMMED;
}

int arm_etm_base::program_pass(const arm_debug_etm_program_options_t& options)
{
    int result = enter_programming_state(options);
    if (result == ARM_DEBUG_OK) {
        result = poll_status(programming_status(), true);
    }
    if (result == ARM_DEBUG_OK) {
        result = apply_programming_options(options);
    }
    if (result == ARM_DEBUG_OK) {
        result = write_register_table();
    }
    // This runs even when entering failed, and its return value is the one the caller gets, so the
    // version decides how an earlier error is reported.
    return leave_programming_state(result);
}

int arm_etm_base::write_register_table()
{
    for (const etm_register_t& record : registers) {
        if (record.write_only_when_changed && !record.changed) {
            continue;
        }
        // Records go out in the order they were appended. Those written before a failure stay
        // written in the unit.
        const int result =
            record.width == etm_register_t::kWidth64
                ? direct_mem_write_64(record.offset, record.value, record.name.c_str())
                : direct_mem_write(static_cast<uint32_t>(record.offset), static_cast<uint32_t>(record.value),
                                   record.name.c_str());
        if (result != ARM_DEBUG_OK) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}
