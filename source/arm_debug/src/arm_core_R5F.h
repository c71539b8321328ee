// The breakpoint and watchpoint units of a Cortex-R5F core (Armv7-R debug):
// up to eight breakpoint units, the highest of which can match a context
// ID, and up to eight watchpoint units.
//
// A context ID match takes the highest free context unit, an address match
// the lowest free unit of its kind; a linked request takes both, each unit
// naming the other.
#pragma once

#include <cstdint>

#include "arm_core.h"

class arm_core_R5F : public arm_core_base {
public:
    arm_core_R5F(TargetAccess_t* target_access, uint32_t core_type, bool register_mode, uint64_t base_address);

    // 0, 65 when no unit is free, or the failed access's code (discovery's
    // included). Throws std::invalid_argument for a null pointer, a type
    // other than 0 (context ID), 1 (address) and 2 (linked) or a malformed
    // address mask, before any access.
    int add_breakpoint(const arm_debug_r5_core_breakpoint_config_t* config, arm_debug_resource_t* id);
    // The same for types 3 (data address) and 4 (linked to a context ID).
    int add_watchpoint(const arm_debug_r5_core_watchpoint_config_t* config, arm_debug_resource_t* id);
    using arm_core_base::remove;
};
