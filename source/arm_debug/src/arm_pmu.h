// The performance monitor of a Cortex-R core (Armv7, arm_pmu_v2) or a
// Cortex-A core (Armv8, arm_pmu_v3): its cycle counter and event counters,
// handed out, programmed with an event, read back with their overflow flag
// and released.
//
// The first add_counter discovers the unit: how many event counters it has
// (at most the six whose registers are mapped) and whether it has a cycle
// counter; then it enables the unit. A counter's id is 3 << 28 | local part,
// 8 for the cycle counter and n for event counter n. Nothing is written when
// the resource is destroyed: counters still allocated stay enabled.
#pragma once

#include <cstdint>
#include <set>

#include "arm_resource.h"

class arm_pmu_base : public arm_mapped_resource {
public:
    // The performance monitors' operations follow the resource's, in this
    // order.

    // 0, 53 when no counter of the kind is free, or the failed access's code
    // (discovery's included), the counter staying free. Throws
    // std::invalid_argument for a null pointer or a type other than 0
    // (cycle counter) and 1 (event counter).
    virtual int add_counter(const arm_debug_pmu_config_t* config, arm_debug_resource_t* id);
    // Disables the counter. 0, 54 for an id that names no allocated counter,
    // or the failed write's code (the counter stays allocated).
    virtual int remove_counter(arm_debug_resource_t id);
    // The count and its overflow flag; the flag is not cleared. An event
    // counter is read whether allocated or not (one past the mapped counters
    // throws through the register mapping); the cycle counter only while
    // allocated, else 54, as for an id that names no counter. Throws
    // std::invalid_argument for a null status.
    virtual int read_counter(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status) = 0;
    // Clears the counter's overflow flag and sets its count. Event counters
    // are reached through the counter selection, which only an Armv7 unit in
    // register mode has; elsewhere the register mapping throws.
    virtual int write_counter(arm_debug_resource_t id, uint32_t value);
    // Sets the counter's event and count 0, then clears its overflow flag,
    // enables it and marks it allocated.
    virtual int program_event_counter(uint32_t index, uint8_t event) = 0;
    // Reads the unit's counters and enables it; 0 or the failed access's
    // code, after which the next add discovers again.
    virtual int discover() = 0;

protected:
    // Register ids, one per role; each version maps those it has.
    static constexpr uint32_t control_id = 1;
    static constexpr uint32_t configuration_id = 2;
    static constexpr uint32_t count_enable_set_id = 3;
    static constexpr uint32_t count_enable_clear_id = 4;
    static constexpr uint32_t overflow_status_id = 5;
    static constexpr uint32_t software_increment_id = 6;
    static constexpr uint32_t counter_selection_id = 7;
    static constexpr uint32_t cycle_count_id = 8;
    static constexpr uint32_t cycle_count_low_id = 9;
    static constexpr uint32_t cycle_count_high_id = 10;
    static constexpr uint32_t event_selection_id = 11;
    static constexpr uint32_t cycle_count_filter_id = 12;
    static constexpr uint32_t selected_count_id = 13;
    static constexpr uint32_t user_enable_id = 14;
    static constexpr uint32_t interrupt_enable_set_id = 15;
    static constexpr uint32_t interrupt_enable_clear_id = 16;
    static constexpr uint32_t lock_access_id = 36;
    static constexpr uint32_t lock_status_id = 37;
    static uint32_t event_count_id(uint32_t index) { return 20 + index; }
    static uint32_t event_type_id(uint32_t index) { return 30 + index; }

    // The event counters whose registers are mapped.
    static constexpr uint32_t mapped_event_counters = 6;

    arm_pmu_base(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode, uint64_t base_address);

    // What an id names.
    enum class counter_kind { none, cycle_counter, event_counter };
    // The allocated cycle counter, or an event counter (index set) whether
    // allocated or not; none for an id of another resource or any other
    // local part.
    counter_kind counter_named(arm_debug_resource_t id, uint32_t* index);

    // Records what discovery found; the count is cut to the mapped counters.
    void set_discovered(uint32_t event_counter_count, bool has_cycle_counter);
    // The event into the counter's type register, 0 into its count register.
    int write_event_type_and_count(uint32_t index, uint8_t event);
    // Clears the counter's overflow flag, enables it and marks it allocated.
    int enable_event_counter(uint32_t index);
    // The counter's bit in the overflow flags and the count enables.
    static uint32_t counter_flag(counter_kind kind, uint32_t index);
    // The first steps of a read: the status pointer is checked (throws
    // std::invalid_argument for a null one), the counter named (54 for
    // none) and its overflow flag read into the status.
    int start_read(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status, counter_kind* kind,
                   uint32_t* index);
    // The status's count from a 32-bit count register.
    int read_count(uint32_t register_id, arm_debug_pmu_counter_status_t* status);

private:
    uint32_t pmu_type;
    bool discovered = false;
    uint32_t event_counters = 0;
    uint32_t cycle_counters = 0;
    bool cycle_counter_in_use = false;
    std::set<uint32_t> allocated;  // event counter indices
};

// Armv7: reached by CP15 register names or in memory. In register mode an
// event counter is reached through the counter selection.
class arm_pmu_v2 : public arm_pmu_base {
public:
    arm_pmu_v2(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode, uint64_t base_address);

    int read_counter(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status) override;
    int program_event_counter(uint32_t index, uint8_t event) override;
    // In memory mode the CoreSight lock is opened when it is locked.
    int discover() override;
};

// Armv8: in memory only; the cycle counter is 64 bits wide.
class arm_pmu_v3 : public arm_pmu_base {
public:
    // Throws std::invalid_argument when asked for register mode.
    arm_pmu_v3(TargetAccess_t* target_access, uint32_t pmu_type, bool register_mode, uint64_t base_address);

    int read_counter(arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status) override;
    int program_event_counter(uint32_t index, uint8_t event) override;
    int discover() override;
};
