// The breakpoint and watchpoint units of a Cortex-A53 core, in its Armv8-A
// external debug view: up to six breakpoint units, the highest of which can
// match a context ID or a VMID, and up to four watchpoint units. Value
// registers are 64 bits wide.
//
// A breakpoint or watchpoint linked to a context takes a context unit: one
// already programmed with the same context value and type is shared. The
// address part then takes the lowest free unit of its kind.
#pragma once

#include <cstdint>

#include "arm_core.h"

class arm_core_A53 : public arm_core_base {
public:
    arm_core_A53(TargetAccess_t* target_access, uint32_t core_type, bool register_mode, uint64_t base_address);

    // 0, 2 for a request that matches nothing (nothing written), 65 when no
    // unit is free or an access fails after discovery, or discovery's failed
    // read's code. Throws std::invalid_argument for a null pointer.
    int add_breakpoint(const arm_debug_a5x_core_breakpoint_config_t* config, arm_debug_resource_t* id);
    // 0, 65 when discovery fails, no unit is free or a read fails while a
    // context unit is sought, or the failed write's code. Throws
    // std::invalid_argument for a null pointer.
    int add_watchpoint(const arm_debug_a5x_core_watchpoint_config_t* config, arm_debug_resource_t* id);
    using arm_core_base::remove;

private:
    // What a context unit compares: the context ID in bits 31:0 and the
    // VMID in bits 47:32 of its value, and its breakpoint type.
    struct context_match {
        uint64_t value;
        uint32_t type;
    };

    static context_match context_match_of(uint8_t context_id_match, uint32_t context_id, uint8_t vmid_match,
                                          uint16_t vmid, bool linked);
    // The context unit's control: all bytes, HMC set.
    static uint32_t context_control(const context_match& match, uint32_t privilege, uint32_t security);
    // A context unit for the match. With sharing, the walk from the highest
    // context unit down takes a unit in use that holds the same value and
    // type, or the first free one; without, the highest free one. False
    // when there is none or a read fails.
    bool find_context_unit(const context_match& match, bool share, uint32_t* number);
};
