/*
 * Turns breakpoint and watchpoint requests for an Armv7-R core into the value and control words of
 * one or two comparator units. Each add checks the request, runs discovery if needed, picks every
 * unit and only then builds the words, which go to the base class's allocate together; a request
 * refused before that has programmed no unit. A linked request becomes two settings, context unit
 * first, and each control word carries the other unit's number. The layout table tells the base
 * class where these units' registers lie.
 */
#include "arm_core_R5F.h"

#include <stdexcept>

#include "arm_debug_results.h"

namespace {

// The Armv7-R register map of arm_core_base, which holds eight units of
// each kind; DBGDIDR holds the unit counts.
const arm_core_layout kR5FLayout = {
    /* registers */ []() -> const std::map<uint32_t, arm_register_info>& { return arm_core_base_register_table; },
    /* offset_out_of_bounds */ "arm_core_base::get_mem_offset out of bounds",
    /* name_out_of_bounds */ "arm_core_base::get_reg_name out of bounds",
    /* id_register */ 0,
    /* breakpoint_count_shift */ 24,
    /* watchpoint_count_shift */ 28,
    /* context_count_shift */ 20,
    /* breakpoint_value0 */ 11,
    /* breakpoint_control0 */ 19,
    /* watchpoint_value0 */ 27,
    /* watchpoint_control0 */ 35,
    /* mapped_breakpoints */ 8,
    /* mapped_watchpoints */ 8,
    /* wide_values */ false,
};

// BAS of an instruction by its address's bits 1:0: an Arm instruction
// (word-aligned), or a Thumb instruction in the lower or upper halfword.
constexpr uint32_t kInstructionByteSelect[4] = {0b1111, 0b0011, 0b1100, 0b1100};

// Keeps a request's field inside its two control bits, so a larger number cannot spill into the
// neighbouring ones: 5 becomes 1.
uint32_t bits_1_0(uint32_t field)
{
    return field & 3;
}

}  // namespace

arm_core_R5F::arm_core_R5F(TargetAccess_t* target_access, uint32_t core_type, bool register_mode,
                           uint64_t base_address)
    : arm_core_base(target_access, core_type, register_mode, base_address, kR5FLayout)
{
}

int arm_core_R5F::add_breakpoint(const arm_debug_r5_core_breakpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_r5_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    // One upper bound admits types 0, 1 and 2; the watchpoint types 3 and 4 stop here, before
    // discovery can touch the target.
    if (config->type > linked_address_match) {
        throw std::invalid_argument("arm_debug_r5_core_breakpoint_config_t::type is not supported");
    }
    check_address_mask(config->ins_add_mask, "arm_debug_r5_core_breakpoint_config_t::ins_add_mask");
    if (const int result = discover_when_needed()) {
        return result;
    }

    // A linked request (2) equals neither single type, so both flags come out true; type 0 sets
    // only context_part and type 1 only address_part.
    const bool context_part = config->type != address_match;
    const bool address_part = config->type != context_id_match;
    arm_core_unit context{false, 0};
    if (context_part && !highest_free_context_unit(&context.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    arm_core_unit address{false, 0};
    // Nothing is marked as taken before allocate, so this search can return the unit just chosen
    // for the context. The context search takes the highest free unit and this one the lowest, so
    // they meet only when a single unit is free, and the linked request then fails with 65.
    if (address_part &&
        (!lowest_free(false, &address.number) || (context_part && address.number == context.number))) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    const uint32_t privilege = bits_1_0(config->privilege) << privilege_shift;
    arm_core_setting settings[2];
    uint32_t count = 0;
    if (context_part) {
        uint32_t control = word_byte_select << byte_select_shift | privilege | control_enable;
        if (address_part) {
            control |= (context_id_type | linked_type) << breakpoint_type_shift |
                       address.number << linked_unit_shift;
        } else {
            control |= context_id_type << breakpoint_type_shift;
        }
        settings[count++] = {context, config->context_id, control, true};
    }
    if (address_part) {
        // Without a mask the low address bits pick the halfword: 0x8002 gives 0b1100, and the
        // word-aligned 0x8000 gives 0b1111. A masked range is compared by whole words.
        const uint32_t byte_select =
            config->ins_add_mask != 0 ? word_byte_select : kInstructionByteSelect[config->address & 3];
        uint32_t control = control_enable | privilege | byte_select << byte_select_shift |
                           mask_bits(config->ins_add_mask) << mask_shift;
        if (context_part) {
            control |= linked_address_type << breakpoint_type_shift | context.number << linked_unit_shift;
        }
        // Without a mask, the two address bits cleared here live on in the byte select.
        settings[count++] = {address, config->address & ~3u, control, true};
    }
    return allocate(settings, count, id);
}

int arm_core_R5F::add_watchpoint(const arm_debug_r5_core_watchpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_r5_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (config->type != data_address_match && config->type != linked_data_address_match) {
        throw std::invalid_argument("arm_debug_r5_core_watchpoint_config_t::type is not supported");
    }
    check_address_mask(config->add_mask, "arm_debug_r5_core_watchpoint_config_t::add_mask");
    if (const int result = discover_when_needed()) {
        return result;
    }

    // Both units are chosen before either is programmed, so that a request
    // that cannot have both writes nothing.
    const bool context_part = config->type == linked_data_address_match;
    arm_core_unit context{false, 0};
    if (context_part && !highest_free_context_unit(&context.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    arm_core_unit watch{true, 0};
    // No clash test as in add_breakpoint: watchpoint units are numbered apart, so context unit 2
    // and watchpoint unit 2 can serve one request.
    if (!lowest_free(true, &watch.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    const uint32_t privilege = bits_1_0(config->privilege) << privilege_shift;
    uint32_t control =
        watchpoint_control_word(config->address, config->size, config->add_mask, config->load_store, config->privilege);
    if (!context_part) {
        // The value register takes a doubleword address: 0x1004 is written as 0x1000, while
        // watchpoint_control_word was given the full address.
        const arm_core_setting setting{watch, config->address & ~7u, control, true};
        return allocate(&setting, 1, id);
    }
    control |= context.number << linked_unit_shift | watchpoint_linked;
    const uint32_t context_control = (context_id_type | linked_type) << breakpoint_type_shift |
                                     watch.number << linked_unit_shift | word_byte_select << byte_select_shift |
                                     privilege | control_enable;
    const arm_core_setting settings[2] = {{context, config->context_id, context_control, true},
                                          {watch, config->address & ~7u, control, true}};
    return allocate(settings, 2, id);
}
