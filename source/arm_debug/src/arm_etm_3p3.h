// The trace unit of ETM architecture v3.3: TraceEnable with include, exclude
// and start/stop control, ViewData, address and data value comparators,
// counters, the sequencer, context-ID comparators and the ETMv3 event words,
// on the model of arm_etm_base.
//
// Resource instances count from 1. A data value comparator is handed out
// with one address comparator (kind 3, the sub-selector saying which of the
// pair) or with a pair (kind 4); counters and context-ID comparators are
// shared; the sequencer, TraceEnable, trigger and ViewData controls are
// singletons whose registers return to their defaults only when their last
// holder lets go.
//
// The operations change the register table only; program_etm writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arm_etm_base.h"

class arm_etm_3p3 : public arm_etm_base {
public:
    // etm_type is the unit type the caller chose the class by; trace_id the
    // first value of ETMTRACEIDR.
    arm_etm_3p3(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address);

    // 71 for a kind the unit does not hand out, 70 when none is free.
    // Throws std::invalid_argument for a null id.
    int acquire_rsc(uint32_t kind, arm_debug_resource_t* id);
    // Gives back what the id holds and, once nobody holds it, resets its
    // registers. 51 for an id nobody holds or of a kind the unit does not
    // hand out.
    int release_rsc(arm_debug_resource_t id);

    // TraceEnable (a kind 12 id): the comparators that include or exclude
    // code from trace, and the start/stop comparators.
    int set_TraceEnable_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_TraceEnable_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_TraceEnable_startstop(arm_debug_resource_t id, arm_debug_etm_startstop_t startstop);
    int set_TraceEnable_event(arm_debug_resource_t id, arm_debug_etm_event_t event);
    // ViewData (a kind 14 id): the comparators whose data accesses are traced.
    int set_ViewData_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_ViewData_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_ViewData_event(arm_debug_resource_t id, arm_debug_etm_event_t event);

    int set_addrcompare(arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare);
    int set_rangeaddrcompare(arm_debug_resource_t id, arm_debug_etm_rangeaddrcompare_t compare);
    int set_contextidcompare(arm_debug_resource_t id, arm_debug_etm_contextid_t context_id);
    int set_trace_id(uint32_t trace_id);

    // Writes the table in the programming state and leaves that state only
    // when the unit was enabled. The answer is the first failure, else the
    // re-enable's.
    int program_etm(arm_debug_etm_program_options_t options);
    // Clear (enable) or set (disable) the programming bit and wait for the
    // status to follow; 3 when it does not.
    int enable();
    int disable();

    // The event word of an event: function << 14 | code(b) << 7 | code(a).
    static uint32_t event_word(const arm_debug_etm_event_t& event);

    // The address comparator a kind 3 id holds beside data value
    // comparator n: the odd (sub-selector 1) or even (2) one of pair n.
    static uint32_t paired_comparator(arm_debug_resource_t id);

protected:
    // What a PTM does differently.
    const std::vector<etm_register_descriptor_t>& register_descriptors() const override;
    virtual bool has_view_data() const { return true; }
    // Opens the unit's locks, the last step of discovery.
    virtual int unlock_unit();
    // The ETMTECR1 bits a start/stop configuration sets.
    virtual uint32_t startstop_enable_bits() const;
    // The ETMCR value the programming bit is set on.
    virtual int control_before_programming(uint32_t* control);
    // Trace everything when nothing configured TraceEnable.
    virtual int apply_default_trace_enable();

    int discover_unit() override;
    int enter_programming_state(const arm_debug_etm_program_options_t& options) override;
    status_bit_t programming_status() const override;
    int apply_programming_options(const arm_debug_etm_program_options_t& options) override;
    int leave_programming_state(int result) override;
    const std::vector<readable_register_t>& readable_registers() const override;
    uint64_t mmr_result(uint64_t caller_value, uint32_t value) const override;
    // Numbered rows carry "%d" for the number, which counts from 1; n = 0
    // is the register of a row of one.
    std::string register_name(const char* row, uint32_t n) const override;
    uint32_t register_offset(const char* row, uint32_t n) const override;

private:
    // The registers of a released resource back to their defaults.
    int release_address_comparator(uint32_t number);
    int reset_address_comparator(uint32_t comparator);
    int reset_data_comparator(uint32_t comparator);
    int reset_counter(uint32_t counter);
    int reset_sequencer();
    int reset_trace_enable();
    // Either comparator of the pair is held.
    bool range_held(uint32_t pair) const;

    int set_event(arm_debug_resource_t id, uint32_t kind, const char* row, const arm_debug_etm_event_t& event);
    int set_trace_enable_range(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list, bool exclude);
    int set_view_data_range(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list, bool exclude);

    // ETMCCR
    uint32_t address_comparator_pairs = 0;
    uint32_t data_comparators = 0;
    uint32_t counters = 0;
    uint32_t context_id_comparators = 0;
    uint32_t external_inputs = 0;
    uint32_t external_outputs = 0;
    bool sequencer_present = false;
    bool startstop_present = false;

    // A start/stop configuration asked the unit to begin started.
    bool startstop_state_set = false;
    // The ETMCR value the programming bit was set on, for the pass's update.
    uint32_t control_in_programming = 0;
};
