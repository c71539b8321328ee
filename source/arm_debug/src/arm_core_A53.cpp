#include "arm_core_A53.h"

#include <stdexcept>

#include "arm_debug_results.h"

namespace {

// EDFR0 holds the unit counts; the register map holds six breakpoint and
// four watchpoint units.
const arm_core_layout kA53Layout = {
    /* registers */ []() -> const std::map<uint32_t, arm_register_info>& { return arm_core_A53_register_table; },
    /* offset_out_of_bounds */ "arm_core_A53::get_mem_offset out of bounds",
    /* name_out_of_bounds */ "arm_core_A53::get_reg_name out of bounds",
    /* id_register */ 2,
    /* breakpoint_count_shift */ 12,
    /* watchpoint_count_shift */ 20,
    /* context_count_shift */ 28,
    /* breakpoint_value0 */ 3,
    /* breakpoint_control0 */ 9,
    /* watchpoint_value0 */ 15,
    /* watchpoint_control0 */ 19,
    /* mapped_breakpoints */ 6,
    /* mapped_watchpoints */ 4,
    /* wide_values */ true,
};

constexpr uint32_t kInstructionLaneBytes = 4;
constexpr uint32_t kDataLaneBytes = 8;
constexpr uint32_t kAllDataBytes = 0xFF;
constexpr uint32_t kMaskValueBits = 0x1F;

uint32_t bits_1_0(uint32_t field)
{
    return field & 3;
}

uint32_t bit_2(uint32_t field)
{
    return (field >> 2) & 1;
}

}  // namespace

arm_core_A53::context_match arm_core_A53::context_match_of(uint8_t context_id_match, uint32_t context_id,
                                                           uint8_t vmid_match, uint16_t vmid, bool linked)
{
    context_match match{0, linked ? linked_type : 0};
    if (context_id_match != 0) {
        match.value |= context_id;
        match.type |= context_id_type;
    }
    if (vmid_match != 0) {
        match.value |= static_cast<uint64_t>(vmid) << 32;
        match.type |= vmid_type;
    }
    return match;
}

uint32_t arm_core_A53::context_control(const context_match& match, uint32_t privilege, uint32_t security)
{
    return match.type << breakpoint_type_shift | bits_1_0(security) << security_shift | higher_mode_control |
           word_byte_select << byte_select_shift | bits_1_0(privilege) << privilege_shift | control_enable;
}

arm_core_A53::arm_core_A53(TargetAccess_t* target_access, uint32_t core_type, bool register_mode,
                           uint64_t base_address)
    : arm_core_base(target_access, core_type, register_mode, base_address, kA53Layout)
{
}

bool arm_core_A53::find_context_unit(const context_match& match, bool share, uint32_t* number)
{
    if (!share) {
        return highest_free_context_unit(number);
    }
    for (uint32_t candidate = breakpoint_units; candidate-- > first_context_unit();) {
        const arm_core_unit unit{false, candidate};
        if (!in_use(unit)) {
            *number = candidate;
            return true;
        }
        uint64_t held_value = 0;
        uint32_t control = 0;
        if (read_register_64(value_register(unit), &held_value) != ARM_DEBUG_OK ||
            read_register(control_register(unit), &control) != ARM_DEBUG_OK) {
            return false;
        }
        if (held_value == match.value && ((control >> breakpoint_type_shift) & 0xF) == match.type) {
            *number = candidate;
            return true;
        }
    }
    return false;
}

int arm_core_A53::add_breakpoint(const arm_debug_a5x_core_breakpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_a5x_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    const bool address_part = config->address_match != 0;
    const bool context_part = config->context_id_match != 0 || config->vmid_match != 0;
    if (!address_part && !context_part) {
        // Such a breakpoint would never fire, and its id could not be removed.
        return ARM_DEBUG_BAD_PARAMETER;
    }
    if (const int result = discover_when_needed()) {
        return result;
    }

    const context_match match = context_match_of(config->context_id_match, config->context_id, config->vmid_match,
                                                 config->vmid, address_part);
    arm_core_unit context{false, 0};
    if (context_part && !find_context_unit(match, address_part, &context.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    arm_core_unit address{false, 0};
    if (address_part &&
        (!lowest_free(false, &address.number) || (context_part && address.number == context.number))) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    arm_core_setting settings[2];
    uint32_t count = 0;
    if (context_part) {
        // A shared unit keeps its value and type; its other fields follow
        // this request.
        settings[count++] = {context, match.value, context_control(match, config->privilege, config->security), true};
    }
    if (address_part) {
        uint32_t control = control_enable | bits_1_0(config->privilege) << privilege_shift |
                           byte_address_select(config->address, config->size, kInstructionLaneBytes)
                               << byte_select_shift |
                           bit_2(config->privilege) * higher_mode_control |
                           bits_1_0(config->security) << security_shift;
        if (context_part) {
            control |= context.number << linked_unit_shift | linked_address_type << breakpoint_type_shift;
        }
        settings[count++] = {address, config->address & ~uint64_t{3}, control, true};
    }
    return allocate(settings, count, id) == ARM_DEBUG_OK ? ARM_DEBUG_OK : ARM_DEBUG_CORE_UNITS_IN_USE;
}

int arm_core_A53::add_watchpoint(const arm_debug_a5x_core_watchpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_a5x_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (discover_when_needed() != ARM_DEBUG_OK) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    const bool context_part = config->context_id_match != 0 || config->vmid_match != 0;
    const context_match match =
        context_match_of(config->context_id_match, config->context_id, config->vmid_match, config->vmid, true);
    arm_core_unit context{false, 0};
    if (context_part && !find_context_unit(match, true, &context.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    arm_core_unit watch{true, 0};
    if (!lowest_free(true, &watch.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    const uint32_t byte_select =
        config->mask != 0 ? kAllDataBytes : byte_address_select(config->address, config->size, kDataLaneBytes);
    uint32_t control = control_enable | bits_1_0(config->privilege) << privilege_shift |
                       bits_1_0(config->load_store) << load_store_shift | byte_select << byte_select_shift |
                       bit_2(config->privilege) * higher_mode_control | bits_1_0(config->security) << security_shift |
                       (config->mask & kMaskValueBits) << mask_shift;
    if (!context_part) {
        const arm_core_setting setting{watch, config->address & ~uint64_t{7}, control, true};
        return allocate(&setting, 1, id);
    }
    control |= context.number << linked_unit_shift | watchpoint_linked;
    // A shared context unit is left as it is.
    const arm_core_setting settings[2] = {
        {context, match.value, context_control(match, config->privilege, config->security), !in_use(context)},
        {watch, config->address & ~uint64_t{7}, control, true}};
    return allocate(settings, 2, id);
}
