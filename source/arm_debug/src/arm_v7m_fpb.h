// The hardware breakpoints of a microcontroller-class Arm core: the
// instruction-address comparators of its flash patch and breakpoint unit
// (Armv7-M, Armv8-M) or breakpoint unit (Armv6-M). The three share one body
// and differ in their register names.
//
// A comparator holds one word address and matches either halfword of it, or
// both: two breakpoints in the same word share a comparator. A breakpoint's
// id is 5 << 28 | upper-halfword flag << 20 | comparator number.
#pragma once

#include <cstdint>
#include <vector>

#include "arm_resource.h"

class arm_fpb_base : public arm_mapped_resource {
public:
    // 0, 2 for a size other than 16 or 32 bits or an address outside the code
    // region (nothing written), 62 when no comparator is free, or the failed
    // access's code. Throws std::invalid_argument for a null pointer.
    int add_breakpoint(const arm_debug_fpb_breakpoint_config_t* config, arm_debug_resource_t* id);
    // 0, 51 for an id this unit does not hold, or the failed access's code.
    int remove_breakpoint(arm_debug_resource_t id);

protected:
    // The comparators' registers follow the control register and, where the
    // unit has one, the remap register.
    arm_fpb_base(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address, const char* control_name,
                 const char* remap_name, const char* comparator_prefix);

private:
    struct comparator {
        bool lower = false;  // halfwords in use
        bool upper = false;
        uint32_t word_address = 0;
    };

    int discover();
    int write_comparator(uint32_t number, uint32_t value);

    uint32_t fpb_type;
    uint32_t control_id;
    uint32_t comparator0_id;
    bool discovered = false;
    // One per code comparator, from discovery.
    std::vector<comparator> comparators;
    int32_t active_breakpoints = 0;
};

class arm_v7m_fpb : public arm_fpb_base {
public:
    arm_v7m_fpb(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address);
};

// Programmed with the Armv7-M comparator format (a REPLACE field and code
// region addresses), as the other two.
class arm_v8m_fpb : public arm_fpb_base {
public:
    arm_v8m_fpb(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address);
};

class arm_v6m_bpu : public arm_fpb_base {
public:
    arm_v6m_bpu(TargetAccess_t* target_access, uint32_t fpb_type, uint64_t base_address);
};
