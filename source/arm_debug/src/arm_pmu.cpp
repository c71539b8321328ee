/*
 * Hands out performance counters, programs them and reads them back for two register layouts. The
 * base class works with register ids, and the constructors of the two versions map those ids to
 * names and offsets. The first add_counter triggers discovery, which records how many counters
 * exist; the id it returns carries the counter's number in its low bits, and later calls decode it
 * through counter_named. The bookkeeping of counters in use changes only after the register writes
 * have succeeded, so a failed write leaves it as it was.
 */
#include "arm_pmu.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kPmuResourceType = 3;
// The cycle counter takes number 8 in an id's low four bits, which leaves 0 to 7 for event
// counters.
constexpr uint32_t kCycleCounterLocalPart = 8;
constexpr uint32_t kLocalPartBits = 0xF;

// The cycle counter's bit in the overflow flag status and the count enables.
constexpr uint32_t kCycleCounterFlag = 0x80000000;
// PMCR.E: every other control bit is written 0.
constexpr uint32_t kControlEnable = 1;
constexpr uint32_t kCoreSightKey = 0xC5ACCE55;
// The lock status: lock implemented (bit 0) and locked (bit 1).
constexpr uint32_t kLockImplementedAndLocked = 3;

// Marks a row that has no memory-mapped offset; the constructor then maps the name alone.
constexpr uint32_t kNoOffset = 0xFFFFFFFF;

// One register of a version's map: its name, where register mode reaches it
// (null: not by name), and its offset, where memory mode reaches it.
struct pmu_register_row {
    uint32_t id;
    const char* name;
    uint32_t offset;
};

// Register writes by id, in order, until one fails.
int write_each(arm_resource_base& unit, std::initializer_list<std::pair<uint32_t, uint32_t>> writes)
{
    // Writes made before a failing one stay in effect; nothing is rolled back.
    for (const auto& [register_id, value] : writes) {
        if (const int result = unit.write_register(register_id, value)) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

}  // namespace

arm_pmu_base::arm_pmu_base(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode,
                           uint64_t base_address)
    : arm_mapped_resource(target_access, kPmuResourceType, register_mode, base_address), pmu_type(pmu_type)
{
}

// Splits an id into the kind of counter and its number. Once the id is accepted as this unit's,
// 0x30000002 gives event counter 2, 0x30000008 the cycle counter if it is in use, and 0x30000009
// nothing. The index is written only for an event counter, so callers set it to 0 beforehand.
arm_pmu_base::counter_kind arm_pmu_base::counter_named(arm_debug_resource_t id, uint32_t* index)
{
    if (!owns_register_id(id)) {
        return counter_kind::none;
    }
    const uint32_t local_part = id & kLocalPartBits;
    if (local_part == kCycleCounterLocalPart) {
        return cycle_counter_in_use ? counter_kind::cycle_counter : counter_kind::none;
    }
    if (local_part > kCycleCounterLocalPart) {
        return counter_kind::none;
    }
    *index = local_part;
    return counter_kind::event_counter;
}

void arm_pmu_base::set_discovered(uint32_t event_counter_count, bool has_cycle_counter)
{
    // A unit may report more counters than are mapped; a higher index would
    // reach another counter's registers.
    event_counters = std::min(event_counter_count, mapped_event_counters);
    cycle_counters = has_cycle_counter ? 1 : 0;
    discovered = true;
}

// Type 0 asks for the cycle counter and type 1 for an event counter; another type throws, but only
// after discovery has had its turn. The caller's id is written on success alone.
int arm_pmu_base::add_counter(const arm_debug_pmu_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_pmu_config_t or arm_debug_resource_t pointer was NULL");
    }
    // Discovery is attempted again on each call until it succeeds, because a failure leaves the
    // flag clear.
    if (!discovered) {
        if (const int result = discover()) {
            return result;
        }
    }
    if (config->type == 0) {
        // A unit without a cycle counter gives the same code as one whose cycle counter is already
        // taken.
        if (cycle_counters == 0 || cycle_counter_in_use) {
            return ARM_DEBUG_PMU_COUNTERS_IN_USE;
        }
        // The order matters: the count is zeroed and the old overflow flag cleared before counting
        // starts, so the first reading does not carry anything over from earlier use. The last two
        // registers act on the bits written as 1, so other counters are not disturbed.
        if (const int result = write_each(*this, {{cycle_count_id, 0},
                                                  {overflow_status_id, kCycleCounterFlag},
                                                  {count_enable_set_id, kCycleCounterFlag}})) {
            return result;
        }
        cycle_counter_in_use = true;
        *id = kPmuResourceType << 28 | kCycleCounterLocalPart;
        return ARM_DEBUG_OK;
    }
    if (config->type == 1) {
        // With fewer counters allocated than exist, at least one index below the limit is free, so
        // the search below ends inside the range.
        if (allocated.size() >= event_counters) {
            return ARM_DEBUG_PMU_COUNTERS_IN_USE;
        }
        uint32_t index = 0;
        // Takes the lowest free index, which reuses gaps left by remove_counter. With 0 and 2
        // allocated the result is 1, and the id becomes 0x30000001.
        while (allocated.count(index) != 0) {
            ++index;
        }
        // The version's method marks the index as allocated itself, through enable_event_counter,
        // once its writes have gone through.
        if (const int result = program_event_counter(index, config->event)) {
            return result;
        }
        *id = kPmuResourceType << 28 | index;
        return ARM_DEBUG_OK;
    }
    throw std::invalid_argument("arm_debug_pmu_config_t::type field parameter setting not supported");
}

int arm_pmu_base::remove_counter(arm_debug_resource_t id)
{
    uint32_t index = 0;
    const counter_kind kind = counter_named(id, &index);
    // counter_named has already checked that a cycle counter is in use; for an event counter that
    // is looked up here. Removing the same id twice therefore gives an error.
    if (kind == counter_kind::none || (kind == counter_kind::event_counter && allocated.count(index) == 0)) {
        return ARM_DEBUG_PMU_COUNTER_INVALID;
    }
    // Counting is stopped before the counter is released. If the write fails, the counter stays
    // allocated and the caller can try again.
    if (const int result = write_register(count_enable_clear_id, counter_flag(kind, index))) {
        return result;
    }
    if (kind == counter_kind::cycle_counter) {
        cycle_counter_in_use = false;
    } else {
        allocated.erase(index);
    }
    return ARM_DEBUG_OK;
}

int arm_pmu_base::write_counter(arm_debug_resource_t id, uint32_t value)
{
    uint32_t index = 0;
    const counter_kind kind = counter_named(id, &index);
    if (kind == counter_kind::none) {
        return ARM_DEBUG_PMU_COUNTER_INVALID;
    }
    // Clears the flag before the new count goes in, so an overflow of the old count is not taken
    // for one of the new.
    if (const int result = write_register(overflow_status_id, counter_flag(kind, index))) {
        return result;
    }
    if (kind == counter_kind::cycle_counter) {
        return write_register(cycle_count_id, value);
    }
    return write_each(*this, {{counter_selection_id, index}, {selected_count_id, value}});
}

// Uses the registers that belong to one index, without the selection register. The counter is not
// started here; enable_event_counter does that afterwards.
int arm_pmu_base::write_event_type_and_count(uint32_t index, uint8_t event)
{
    // The event type's filter bits are written 0.
    return write_each(*this, {{event_type_id(index), event}, {event_count_id(index), 0}});
}

// Clears a stale overflow before the enable, then records the index. Both writes use the counter's
// own bit, so index 3 writes 0x8 to each register.
int arm_pmu_base::enable_event_counter(uint32_t index)
{
    if (const int result = write_each(*this, {{overflow_status_id, 1u << index}, {count_enable_set_id, 1u << index}})) {
        return result;
    }
    allocated.insert(index);
    return ARM_DEBUG_OK;
}

// The common first half of read_counter: it checks the arguments, decodes the id and fills in the
// overflow field. The version then reads the count according to the kind and index handed back.
int arm_pmu_base::start_read(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status, counter_kind* kind,
                             uint32_t* index)
{
    if (status == nullptr) {
        throw std::invalid_argument("arm_debug_pmu_counter_status_t pointer was NULL");
    }
    *kind = counter_named(id, index);
    if (*kind == counter_kind::none) {
        return ARM_DEBUG_PMU_COUNTER_INVALID;
    }
    uint32_t flags = 0;
    if (const int result = read_register(overflow_status_id, &flags)) {
        return result;
    }
    // The field is reduced to 0 or 1, whichever bit the flag sits in. It is set before the count
    // is read, so it may be new even when that later read fails.
    status->overflow = (flags & counter_flag(*kind, *index)) != 0 ? 1 : 0;
    return ARM_DEBUG_OK;
}

// The index is ignored for the cycle counter, whose flag is the top bit. Event counter 2 gives
// 0x4.
uint32_t arm_pmu_base::counter_flag(counter_kind kind, uint32_t index)
{
    return kind == counter_kind::cycle_counter ? kCycleCounterFlag : 1u << index;
}

int arm_pmu_base::read_count(uint32_t register_id, arm_debug_pmu_counter_status_t* status)
{
    uint32_t count = 0;
    if (const int result = read_register(register_id, &count)) {
        return result;
    }
    // A 32-bit count is put in both value fields, so a caller may read either one. These fields
    // are left alone if the read failed.
    status->is_64bit = 0;
    status->value_32 = count;
    status->value_64 = count;
    return ARM_DEBUG_OK;
}

arm_pmu_v2::arm_pmu_v2(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode, uint64_t base_address)
    : arm_pmu_base(target_access, pmu_type, register_mode, base_address)
{
    // Three rows have no offset: the counter selection, the event selection and the selected
    // count. They are reached by name, and memory mode uses the registers mapped per index below
    // instead.
    const pmu_register_row rows[] = {
        // id, name, offset
        {control_id,                "CP15_PERFORMANCE_MONITOR_CONTROL", 0xE04},
        {count_enable_set_id,       "CP15_COUNT_ENABLE_SET",            0xC00},
        {count_enable_clear_id,     "CP15_COUNT_ENABLE_CLEAR",          0xC20},
        {overflow_status_id,        "CP15_OVERFLOW_FLAG_STATUS",        0xC80},
        {software_increment_id,     "CP15_SOFTWARE_INCREMENT",          0xCA0},
        {counter_selection_id,      "CP15_COUNTER_SELECTION",           kNoOffset},
        {cycle_count_id,            "CP15_CYCLE_COUNT",                 0x07C},
        {event_selection_id,        "CP15_EVENT_SELECTION",             kNoOffset},
        {selected_count_id,         "CP15_PERFORMANCE_MONITOR_COUNT",   kNoOffset},
        {user_enable_id,            "CP15_USER_ENABLE",                 0xE08},
        {interrupt_enable_set_id,   "CP15_INTERRUPT_ENABLE_SET",        0xC40},
        {interrupt_enable_clear_id, "CP15_INTERRUPT_ENABLE_CLEAR",      0xC60},
        {lock_access_id,            "PMLAR",                            0xFB0},
        {lock_status_id,            "PMLSR",                            0xFB4},
    };
    for (const pmu_register_row& row : rows) {
        map_name(row.id, row.name);
        if (row.offset != kNoOffset) {
            map_offset(row.id, row.offset);
        }
    }
    // The memory-mapped event registers, named so that memory mode can
    // reach them (an access by id needs a name for its access line).
    for (uint32_t index = 0; index < mapped_event_counters; ++index) {
        // Both rows of registers lie 4 bytes apart, so index 2 has its count at 0x008 and its
        // event type at 0x408.
        map_register(event_count_id(index), "PMXEVCNTR" + std::to_string(index), 0x000 + 4 * index);
        map_register(event_type_id(index), "PMXEVTYPER" + std::to_string(index), 0x400 + 4 * index);
    }
}

int arm_pmu_v2::discover()
{
    // Read before the control register is overwritten below; the counter count is taken from this
    // value at the end.
    uint32_t control = 0;
    if (const int result = read_register(control_id, &control)) {
        return result;
    }
    // The lock is checked on the memory-mapped path only, and before the control write, since a
    // locked unit would ignore that write.
    if (!register_mode) {
        uint32_t lock_status = 0;
        if (const int result = read_register(lock_status_id, &lock_status)) {
            return result;
        }
        // Both bits must be set. A status of 1 means the lock exists but is open, so no key is
        // written; 3 means the key is needed.
        if ((lock_status & kLockImplementedAndLocked) == kLockImplementedAndLocked) {
            if (const int result = write_register(lock_access_id, kCoreSightKey)) {
                return result;
            }
        }
    }
    if (const int result = write_register(control_id, kControlEnable)) {
        return result;
    }
    // Done last, so that a failure above leaves the unit undiscovered. A control value of 0x2000
    // gives 4 event counters. This version reports a cycle counter in every case.
    set_discovered((control >> 11) & 0x1F, true);  // PMCR.N
    return ARM_DEBUG_OK;
}

int arm_pmu_v2::program_event_counter(uint32_t index, uint8_t event)
{
    if (register_mode) {
        // The event and the count go to whichever counter is selected, so the selection has to be
        // written first.
        if (const int result =
                write_each(*this, {{counter_selection_id, index}, {event_selection_id, event}, {selected_count_id, 0}})) {
            return result;
        }
    } else if (const int result = write_event_type_and_count(index, event)) {
        return result;
    }
    // Both access paths meet here, so the counter starts only after its event and count are in
    // place.
    return enable_event_counter(index);
}

int arm_pmu_v2::read_counter(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status)
{
    counter_kind kind = counter_kind::none;
    uint32_t index = 0;
    if (const int result = start_read(id, status, &kind, &index)) {
        return result;
    }
    if (kind == counter_kind::cycle_counter) {
        return read_count(cycle_count_id, status);
    }
    if (register_mode) {
        // The selection is shared by all event counters and may still point at another one, so it
        // is written again before each read.
        if (const int result = write_register(counter_selection_id, index)) {
            return result;
        }
        return read_count(selected_count_id, status);
    }
    return read_count(event_count_id(index), status);
}

arm_pmu_v3::arm_pmu_v3(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode, uint64_t base_address)
    : arm_pmu_base(target_access, pmu_type, register_mode, base_address)
{
    // Rejected at construction, so the methods of this class can rely on memory access.
    if (register_mode) {
        throw std::invalid_argument("arm_pmu_v3 resources are not accessible via CPU register accesses");
    }
    const pmu_register_row rows[] = {
        // id, name, offset
        {control_id,                "PMCR_EL0",          0xE04},
        {configuration_id,          "PMCFGR_EL0",        0xE00},
        {count_enable_set_id,       "PMCNTENSET_EL0",    0xC00},
        {count_enable_clear_id,     "PMCNTENCLR_EL0",    0xC20},
        {overflow_status_id,        "PMOVSCLR_EL0",      0xC80},
        {software_increment_id,     "PMSWINC_EL0",       0xCA0},
        {cycle_count_id,            "PMCCNTR_EL0[31:0]", 0x0F8},
        {cycle_count_low_id,        "PMCCNTR_EL0[31:0]", 0x0F8},
        {cycle_count_high_id,       "PMCCNTR_EL0[63:0]", 0x0FC},
        {cycle_count_filter_id,     "PMCCFILTR_EL0",     0x47C},
        {interrupt_enable_set_id,   nullptr,             0xC40},
        {interrupt_enable_clear_id, nullptr,             0xC60},
    };
    // Rows with a null name receive an offset but no name. The cycle count id and the low-word id
    // share one offset: the base class uses the first, read_counter below the second.
    for (const pmu_register_row& row : rows) {
        if (row.name != nullptr) {
            map_name(row.id, row.name);
        }
        map_offset(row.id, row.offset);
    }
    for (uint32_t index = 0; index < mapped_event_counters; ++index) {
        const std::string number = std::to_string(index);
        // Counts lie 8 bytes apart and event types 4, so index 2 has its count at 0x010 and its
        // type at 0x408.
        map_register(event_count_id(index), "PMEVCNTR" + number + "_EL0", 0x000 + 8 * index);
        map_register(event_type_id(index), "PMEVTYPER" + number + "_EL0", 0x400 + 4 * index);
    }
}

// The counter count comes from the configuration register here, not from the control register, and
// there is no lock step.
int arm_pmu_v3::discover()
{
    uint32_t configuration = 0;
    if (const int result = read_register(configuration_id, &configuration)) {
        return result;
    }
    if (const int result = write_register(control_id, kControlEnable)) {
        return result;
    }
    // A configuration of 0x4006 gives 6 event counters, and with bit 14 set also a cycle counter.
    set_discovered(configuration & 0xFF, (configuration & (1u << 14)) != 0);  // PMCFGR.N and PMCFGR.CC
    return ARM_DEBUG_OK;
}

int arm_pmu_v3::program_event_counter(uint32_t index, uint8_t event)
{
    // One path is enough, because the constructor has ruled out register mode.
    if (const int result = write_event_type_and_count(index, event)) {
        return result;
    }
    return enable_event_counter(index);
}

int arm_pmu_v3::read_counter(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status)
{
    counter_kind kind = counter_kind::none;
    uint32_t index = 0;
    if (const int result = start_read(id, status, &kind, &index)) {
        return result;
    }
    // Event counters are read as 32 bits; what follows is for the cycle counter, the one kind left
    // after start_read has succeeded.
    if (kind == counter_kind::event_counter) {
        return read_count(event_count_id(index), status);
    }
    // The 64-bit cycle counter, a word at a time.
    uint32_t low = 0;
    uint32_t high = 0;
    if (const int result = read_register(cycle_count_low_id, &low)) {
        return result;
    }
    if (const int result = read_register(cycle_count_high_id, &high)) {
        return result;
    }
    // The value fields are filled only after both words have arrived. value_32 holds the low word
    // alone: high 1 and low 2 give 2 there and 0x100000002 in value_64.
    status->is_64bit = 1;
    status->value_32 = low;
    status->value_64 = static_cast<uint64_t>(high) << 32 | low;
    return ARM_DEBUG_OK;
}
