// The data watchpoint and trace unit of a microcontroller-class Arm core:
// profiling counters, comparators (watchpoints, ETM triggers, data and PC
// trace, data value matching) and the trace requests that choose the DWT's
// event and sampling packets.
//
// arm_v7m_dwt carries all three services; arm_v8m_dwt and arm_v6m_dwt carry
// their register maps only.
//
// Ids handed out: 4 << 28 | kind << 16 | local part, kind 1 for a counter
// (local part: its type), 2 for a watchpoint (the comparators it holds,
// counted from 1, in bits 3:0 and 7:4) and 3 for a trace request (its key).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "arm_resource.h"

class arm_v7m_dwt : public arm_mapped_resource {
public:
    // Enables trace in DEMCR and discovers the unit; a unit that cannot be
    // reached now is discovered by the first add.
    arm_v7m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address);

    // Counter types 1 cycle count (DWT_CYCCNT), 2 CPI, 3 exception overhead,
    // 4 sleep, 5 load/store, 6 folded instructions.
    int add_counter(const arm_debug_dwt_counter_config_t* config, arm_debug_resource_t* id);
    int remove_counter(arm_debug_resource_t id);
    int read_counter(arm_debug_resource_t id, arm_debug_dwt_counter_status_t* status);

    int add_watchpoint(const arm_debug_dwt_watchpoint_config_t* request, arm_debug_resource_t* id);
    int remove_watchpoint(arm_debug_resource_t id);
    // The COMP register of a comparator in use; 2 for any other.
    int read_comparator(uint32_t comparator_number, uint32_t* value);

    int add_trace(const arm_debug_dwt_trace_config_t* config, arm_debug_resource_t* id);
    // 0 without a change for an id that names no held request.
    int remove_trace(arm_debug_resource_t id);

private:
    static constexpr uint32_t kCounterTypes = 6;

    struct comparator {
        bool in_use = false;
        bool data_value_capable = false;
    };

    struct counter {
        bool implemented = false;
        bool in_use = false;
        uint32_t start_value = 0;  // the counter's value when it was added
    };

    int discover();
    int discover_when_needed();
    int enable_counter(uint32_t counter_type);
    int disable_counter(uint32_t counter_type);
    // The counter type of a counter id this unit holds, else 0.
    uint32_t held_counter_type(arm_debug_resource_t id);
    // DWT_CTRL as the held trace requests and enabled counters need it.
    uint32_t computed_control() const;
    int write_computed_control();
    int write_computed_control_keeping_enable();

    static uint32_t comp_id(uint32_t number) { return 9 + 3 * number; }
    static uint32_t mask_id(uint32_t number) { return 10 + 3 * number; }
    static uint32_t function_id(uint32_t number) { return 11 + 3 * number; }

    uint32_t dwt_type;
    bool discovered = false;
    std::vector<comparator> comparators;  // NUMCOMP of them, from discovery
    counter counters[kCounterTypes + 1];  // by counter type; 0 is not one
    std::map<uint16_t, arm_debug_dwt_trace_config_t> trace_requests;
    uint16_t trace_key = 0;
};

// No mask registers.
class arm_v8m_dwt : public arm_mapped_resource {
public:
    arm_v8m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address);

private:
    uint32_t dwt_type;
};

// No counters and two comparators.
class arm_v6m_dwt : public arm_mapped_resource {
public:
    arm_v6m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address);

private:
    uint32_t dwt_type;
};
