// The trace unit of ETM architecture v4: ViewInst with include and exclude
// ranges and start/stop comparators, 64-bit address, context-ID and VMID
// comparators, resource selectors and selector pairs, ETM events and
// single-shot comparator controls, on the model of arm_etm_base.
//
// Resource instances count from 0. Selectors 0 (FALSE) and 1 (TRUE) are
// fixed: the constant selector kinds hand out their id and take nothing,
// the selectors handed out start at 2 and the selector pairs at 1. ViewInst
// and the single-shot control are singletons whose registers return to their
// defaults only when their last holder lets go.
//
// The operations change the register table only; program_etm writes it and
// leaves the unit enabled. enable and disable write TRCPRGCTLR at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arm_etm_base.h"

class arm_etm_4 : public arm_etm_base {
public:
    // etm_type is the unit type the caller chose the class by; trace_id the
    // first value of TRCTRACEIDR.
    arm_etm_4(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address);

    // 71 for a kind the unit does not hand out, 70 when none is free.
    // Throws std::invalid_argument for a null id.
    int acquire_rsc(uint32_t kind, arm_debug_resource_t* id);
    // Gives back what the id holds and, once nobody holds it, resets its
    // registers. 51 for an id nobody holds or of a kind the unit does not
    // hand out.
    int release_rsc(arm_debug_resource_t id);

    // ViewInst (a kind 15 id): the ranges that include or exclude code from
    // trace, the start/stop comparators, and the event (a selector id; the
    // ViewInst id is not read).
    int set_ViewInst_include(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_ViewInst_exclude(arm_debug_resource_t id, arm_debug_etm_comparator_set_t list);
    int set_ViewInst_startstop(arm_debug_resource_t id, arm_debug_etm_startstop_t startstop);
    int set_ViewInst_event(arm_debug_resource_t id, arm_debug_resource_t selector);

    int set_addrcompare(arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare);
    int set_rangeaddrcompare(arm_debug_resource_t id, arm_debug_etm_rangeaddrcompare_t compare);
    int set_contextidcompare(arm_debug_resource_t id, arm_debug_etm_contextid_t context_id);
    int set_vmidcompare(arm_debug_resource_t id, uint32_t vmid);

    // A selector (kind 17) or a selector pair (kind 18) and what it selects.
    int set_rscsel_single(arm_debug_resource_t id, arm_debug_etm_rscsel_t selection);
    int set_rscsel_pair(arm_debug_resource_t id, arm_debug_etm_rscsel_t selection);
    // ETM event n (a kind 8 id) fires on the selector.
    int set_trace_event_output(arm_debug_resource_t event, arm_debug_resource_t selector);

    // Single-shot control n, starting from TRCSSCCRn as the unit holds it.
    int set_single_shot_cmp(arm_debug_resource_t id, arm_debug_etm_single_shot_t single_shot);
    int clear_single_shot_cmp(arm_debug_resource_t id, arm_debug_resource_t comparator);

    int set_trace_id(uint32_t trace_id);
    int set_trace_options(arm_debug_etm_trace_options_t options);

    // Disables the unit, waits for its programmers' model to be stable,
    // writes the table and enables the unit; a failure leaves it disabled.
    int program_etm();
    // TRCPRGCTLR = 1 or 0, without waiting for the status.
    int enable();
    int disable();

protected:
    const std::vector<etm_register_descriptor_t>& register_descriptors() const override;
    // Numbered rows take the instance, from 0, after the row's name.
    std::string register_name(const char* row, uint32_t n) const override;
    uint32_t register_offset(const char* row, uint32_t n) const override;

    int discover_unit() override;
    int enter_programming_state(const arm_debug_etm_program_options_t& options) override;
    status_bit_t programming_status() const override;
    int apply_programming_options(const arm_debug_etm_program_options_t& options) override;
    int leave_programming_state(int result) override;
    const std::vector<readable_register_t>& readable_registers() const override;

private:
    // The steps of discovery: the locks, the counts, then the table and the
    // pool (which throws only when it cannot be built).
    int unlock_unit();
    int read_resource_counts();
    void build_table();

    // Gives back a resource of one register and resets that register.
    int release_register(arm_debug_resource_t id, const char* row);
    // The registers of a released resource back to their defaults.
    int release_comparator(uint32_t comparator);
    int reset_view_inst();
    int reset_single_shot(uint32_t control);
    // Either comparator of the pair is held.
    bool range_held(uint32_t pair) const;

    int set_view_inst_ranges(arm_debug_resource_t id, const arm_debug_etm_comparator_set_t& list,
                             uint32_t field_shift);
    // TRCACATRn of a comparator linked to the context-ID and VMID
    // comparators the record names.
    template <typename Compare>
    uint64_t comparator_context(const Compare& compare) const;
    // TRCSSCCRn as the unit holds it, then changed by the caller.
    int read_single_shot(uint32_t control, uint32_t* value);

    // TRCIDR0
    uint32_t events = 0;
    // TRCIDR4
    uint32_t address_comparator_pairs = 0;
    uint32_t data_comparators = 0;
    uint32_t context_id_comparators = 0;
    uint32_t vmid_comparators = 0;
    uint32_t selector_pairs = 0;  // the fixed pair 0 included
    uint32_t single_shot_controls = 0;
};
