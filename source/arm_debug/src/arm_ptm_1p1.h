// The trace unit of PTM architecture v1.1: the ETMv3.3 unit without data
// trace. It has no ViewData, releases an OS lock after the software lock,
// puts TraceEnable into exclude mode with its start/stop enable, and
// programs from ETMCR as the unit holds it, so that a change made by another
// tool is undone, without a default TraceEnable.
#pragma once

#include <cstdint>
#include <vector>

#include "arm_etm_3p3.h"

class arm_ptm_1p1 : public arm_etm_3p3 {
public:
    arm_ptm_1p1(TargetAccess_t* target_access, uint32_t etm_type, uint32_t trace_id, uint64_t base_address);

    // ETMCR option bits for the next programming pass.
    static constexpr uint32_t stall_processor = 1u << 7;
    static constexpr uint32_t branch_broadcast = 1u << 8;
    static constexpr uint32_t cycle_accurate = 1u << 12;
    static constexpr uint32_t context_id_32bit = 0b11u << 14;
    static constexpr uint32_t timestamp = 1u << 28;
    static constexpr uint32_t return_stack = 1u << 29;
    static constexpr uint32_t vmid = 1u << 30;
    // Replaces the option bits of the unit's ETMCR image, which the next
    // programming pass writes; the image's other bits stay. Throws
    // std::invalid_argument for the return stack with branch broadcast,
    // which the PTM cannot trace together.
    void set_trace_options(uint32_t options);

protected:
    const std::vector<etm_register_descriptor_t>& register_descriptors() const override;
    bool has_view_data() const override { return false; }
    int unlock_unit() override;
    uint32_t startstop_enable_bits() const override;
    int control_before_programming(uint32_t* control) override;
    int apply_default_trace_enable() override;
};
