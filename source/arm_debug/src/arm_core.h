// The hardware breakpoint and watchpoint units of an application or
// real-time Arm core: what arm_core_A53 (Armv8-A external debug),
// arm_core_R5F (Armv7-R debug) and arm_core_A15 (Armv7-A debug) share.
//
// A core has breakpoint units, the highest-numbered of which can match a
// context, and watchpoint units; each unit is a value and a control
// register. The first add discovers how many there are (at most those whose
// registers are mapped). An allocation holds one or two units and its id
// packs them:
//     bits 31:28  resource type 1
//     bit  27     set when the id holds two units
//     bits 7:4    the second unit: bit 7 set for a watchpoint unit, 6:4 its number
//     bits 3:0    the first unit: bit 3 set for a watchpoint unit, 2:0 its number
// A unit is claimed by each allocation that holds it (an Armv8 context unit
// may be shared). remove frees the units of an id that the unit handed out
// and disables every one of them that no allocation still holds. An add that
// fails after it programmed a unit disables that unit again, unless another
// allocation holds it, and leaves it free.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "arm_core_register_tables.h"
#include "arm_resource.h"

// One breakpoint or watchpoint unit.
struct arm_core_unit {
    bool watchpoint;
    uint32_t number;
};

// Where a core keeps its registers and units: its register map (the texts
// of the std::runtime_error for an id past it), the identification register
// that discovery reads and the bit positions of the unit counts in it (each
// 4 bits holding the count minus one), the register ids of unit 0's value
// and control registers of each kind, and how many units of each kind the
// map holds.
struct arm_core_layout {
    // The register table, asked for at each look-up. Each table is made at
    // start-up; a layout that held its address would take it during its own
    // start-up, which a compiler may run first (clang does), and keep null.
    const std::map<uint32_t, arm_register_info>& (*registers)();
    const char* offset_out_of_bounds;
    const char* name_out_of_bounds;
    uint32_t id_register;
    uint32_t breakpoint_count_shift;
    uint32_t watchpoint_count_shift;
    uint32_t context_count_shift;
    uint32_t breakpoint_value0;
    uint32_t breakpoint_control0;
    uint32_t watchpoint_value0;
    uint32_t watchpoint_control0;
    uint32_t mapped_breakpoints;
    uint32_t mapped_watchpoints;
    bool wide_values;  // value registers are written through the 64-bit face
};

// What a request writes into one of its units.
struct arm_core_setting {
    arm_core_unit unit;
    uint64_t value;
    uint32_t control;
    bool write;  // false: a shared unit, left as it is
};

class arm_core_base : public arm_resource_base {
public:
    // The core type of the init record: 1 Cortex-A53, 2 Cortex-A15, 3 Cortex-R5F.
    uint32_t get_core_type() const { return core_type; }

    // The core's register map; an id past it throws std::runtime_error.
    uint32_t get_mem_offset(uint32_t id) override;
    const char* get_reg_name(uint32_t id) override;

protected:
    // The control registers' fields.
    static constexpr uint32_t control_enable = 1;              // E
    static constexpr uint32_t privilege_shift = 1;             // PMC, PAC
    static constexpr uint32_t load_store_shift = 3;            // LSC
    static constexpr uint32_t byte_select_shift = 5;           // BAS
    static constexpr uint32_t higher_mode_control = 1u << 13;  // HMC
    static constexpr uint32_t security_shift = 14;             // SSC
    static constexpr uint32_t linked_unit_shift = 16;          // LBN
    static constexpr uint32_t breakpoint_type_shift = 20;      // BT
    static constexpr uint32_t watchpoint_linked = 1u << 20;    // WT
    static constexpr uint32_t mask_shift = 24;                 // MASK
    // Breakpoint types (BT); bit 0 set is the linked form.
    static constexpr uint32_t linked_address_type = 0b0001;
    static constexpr uint32_t context_id_type = 0b0010;
    static constexpr uint32_t vmid_type = 0b1000;
    static constexpr uint32_t linked_type = 0b0001;
    // All bytes of a word.
    static constexpr uint32_t word_byte_select = 0b1111;

    arm_core_base(TargetAccess_t* target_access, uint32_t core_type, bool register_mode, uint64_t base_address,
                  const arm_core_layout& layout);

    // 0, 66 for an id that this unit did not hand out or took back already
    // (nothing written), or the failed write's code: the id's units are free
    // then, and those after the failed one not disabled.
    int remove(arm_debug_resource_t id);

    // 0 or the failed access's code; after a success it reads nothing
    // again. Reads the unit counts, then runs prepare_units.
    int discover_when_needed();
    // What a core does once it knows its units, before they are handed out
    // (open a lock, keep a unit back): 0 or the failed access's code, and
    // discovery runs again at the next add.
    virtual int prepare_units() { return 0; }
    // Keeps the unit from ever being handed out.
    void reserve(arm_core_unit unit) { claim(unit); }

    bool in_use(arm_core_unit unit) const;
    // The lowest-numbered free unit of the kind.
    bool lowest_free(bool watchpoint, uint32_t* number) const;
    // The highest-numbered free unit that can match a context.
    bool highest_free_context_unit(uint32_t* number) const;
    uint32_t first_context_unit() const { return breakpoint_units - context_units; }
    uint32_t value_register(arm_core_unit unit) const;
    uint32_t control_register(arm_core_unit unit) const;

    // Writes each unit's value, then its control, and claims it, in order;
    // then hands out the id of the units, the first in bits 3:0. When a
    // write fails, the units claimed before are taken back: one that no
    // other allocation holds is disabled again and left free. 0 or the
    // failed write's code.
    int allocate(const arm_core_setting* settings, uint32_t count, arm_debug_resource_t* id);

    // The type field of an Armv7 core's breakpoint and watchpoint requests.
    enum request_type : uint32_t {
        context_id_match = 0,
        address_match = 1,
        linked_address_match = 2,
        data_address_match = 3,
        linked_data_address_match = 4,
    };

    // BAS: one bit per byte of an access of size_bits at the address, counted
    // from the address's byte within a lane of lane_bytes (4 for an
    // instruction, 8 for data); only the lane's bits.
    static uint32_t byte_address_select(uint64_t address, uint32_t size_bits, uint32_t lane_bytes);
    // MASK: the number of low-order one bits.
    static uint32_t mask_bits(uint32_t mask);
    // A watchpoint unit's control word, unlinked: enabled, the privilege and
    // load/store fields (bits 1:0 of each), the bytes of an access of
    // size_bits at the address (every byte under a mask) and the mask.
    static uint32_t watchpoint_control_word(uint32_t address, uint32_t size_bits, uint32_t mask, uint32_t load_store,
                                            uint32_t privilege);
    // An address mask is 0 or a run of 3 to 31 ones from bit 0; else
    // std::invalid_argument with a text that starts with the field's name.
    static void check_address_mask(uint32_t mask, const char* field);

    uint32_t core_type;
    // From discovery.
    uint32_t breakpoint_units = 0;
    uint32_t watchpoint_units = 0;
    uint32_t context_units = 0;

private:
    static constexpr uint32_t kinds = 2;  // breakpoint, watchpoint

    int program(const arm_core_setting& setting);
    void claim(arm_core_unit unit);
    // A holder less; true when the unit is free then.
    bool release(arm_core_unit unit);
    arm_debug_resource_t make_id(const arm_core_unit* units, uint32_t count) const;

    // The row of the register map, or std::runtime_error with the text.
    const arm_register_info& register_row(uint32_t id, const char* out_of_bounds) const;

    arm_core_layout layout;
    bool discovered = false;
    // Per kind, the claimed units and their holders beyond the first.
    std::map<uint32_t, uint32_t> claims[kinds];
    std::set<arm_debug_resource_t> handed_out;
};
