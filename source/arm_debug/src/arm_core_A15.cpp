#include "arm_core_A15.h"

#include <stdexcept>

#include "arm_debug_results.h"

namespace {

// DBGDIDR holds the unit counts; the register map holds six breakpoint and
// four watchpoint units.
const arm_core_layout kA15Layout = {
    /* registers */ []() -> const std::map<uint32_t, arm_register_info>& { return arm_core_A15_register_table; },
    /* offset_out_of_bounds */ "arm_core_A15::get_mem_offset out of bounds",
    /* name_out_of_bounds */ "arm_core_A15::get_reg_name out of bounds",
    /* id_register */ 0,
    /* breakpoint_count_shift */ 24,
    /* watchpoint_count_shift */ 28,
    /* context_count_shift */ 20,
    /* breakpoint_value0 */ 2,
    /* breakpoint_control0 */ 8,
    /* watchpoint_value0 */ 14,
    /* watchpoint_control0 */ 18,
    /* mapped_breakpoints */ 6,
    /* mapped_watchpoints */ 4,
    /* wide_values */ false,
};

constexpr uint32_t kCpuRegisterResourceType = 0;

// The lock registers of the core's debug block.
constexpr uint32_t kLockAccess = 24;  // DBGLAR
constexpr uint32_t kLockStatus = 25;  // DBGLSR
// DBGLSR: the lock is implemented (bit 0) and set (bit 1).
constexpr uint32_t kLockedAndImplemented = 0b11;
// The CoreSight key that opens the software lock.
constexpr uint32_t kUnlockKey = 0xC5ACCE55;

constexpr uint32_t kInstructionLaneBytes = 4;

}  // namespace

arm_core_A15::arm_core_A15(TargetAccess_t* target_access, uint32_t core_type, bool register_mode,
                           uint64_t base_address)
    : arm_core_base(target_access, core_type, register_mode, base_address, kA15Layout)
{
}

int arm_core_A15::prepare_units()
{
    uint32_t lock = 0;
    if (const int result = read_register(kLockStatus, &lock)) {
        return result;
    }
    if ((lock & kLockedAndImplemented) == kLockedAndImplemented) {
        if (const int result = write_register(kLockAccess, kUnlockKey)) {
            return result;
        }
    }
    reserve({false, 0});
    return ARM_DEBUG_OK;
}

bool arm_core_A15::check_breakpoint_request(const arm_debug_a15_core_breakpoint_config_t& config) const
{
    uint32_t unit = 0;
    switch (config.type) {
    case context_id_match:
    case linked_address_match:
        return highest_free_context_unit(&unit);
    case address_match:
        return lowest_free(false, &unit);
    default:
        throw std::invalid_argument("arm_debug_a15_core_breakpoint_config_t::type is not supported");
    }
}

bool arm_core_A15::check_watchpoint_request(const arm_debug_a15_core_watchpoint_config_t& config) const
{
    uint32_t unit = 0;
    bool available = false;
    if (config.type == data_address_match) {
        available = lowest_free(true, &unit);
    } else if (config.type != linked_data_address_match) {
        // A watchpoint linked to a context is not served: its context unit
        // could not be given back with it.
        throw std::invalid_argument("arm_debug_a15_core_watchpoint_config_t::type is not supported");
    }
    check_address_mask(config.add_mask, "arm_debug_a15_core_watchpoint_config_t::add_mask");
    return available;
}

int arm_core_A15::add_breakpoint(const arm_debug_a15_core_breakpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_a15_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (const int result = discover_when_needed()) {
        return result;
    }
    if (!check_breakpoint_request(*config)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    const bool context_part = config->type != address_match;
    const bool address_part = config->type != context_id_match;
    arm_core_unit context{false, 0};
    if (context_part) {
        highest_free_context_unit(&context.number);
    }
    arm_core_unit address{false, 0};
    if (address_part &&
        (!lowest_free(false, &address.number) || (context_part && address.number == context.number))) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }

    const uint32_t common = control_enable | (config->privilege & 3) << privilege_shift | higher_mode_control |
                            (config->security_state & 3) << security_shift;
    arm_core_setting settings[2];
    uint32_t count = 0;
    if (context_part) {
        uint32_t control = common | word_byte_select << byte_select_shift;
        if (address_part) {
            control |= (context_id_type | linked_type) << breakpoint_type_shift | address.number << linked_unit_shift;
        } else {
            control |= context_id_type << breakpoint_type_shift;
        }
        settings[count++] = {context, config->context_id, control, true};
    }
    if (address_part) {
        uint32_t control = common | byte_address_select(config->address, config->access_size, kInstructionLaneBytes)
                                        << byte_select_shift;
        if (context_part) {
            control |= linked_address_type << breakpoint_type_shift | context.number << linked_unit_shift;
        }
        settings[count++] = {address, config->address & ~3u, control, true};
    }
    return allocate(settings, count, id);
}

int arm_core_A15::add_watchpoint(const arm_debug_a15_core_watchpoint_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_a15_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (const int result = discover_when_needed()) {
        return result;
    }
    arm_core_unit watch{true, 0};
    if (!check_watchpoint_request(*config) || !lowest_free(true, &watch.number)) {
        return ARM_DEBUG_CORE_UNITS_IN_USE;
    }
    const uint32_t control = watchpoint_control_word(config->address, config->access_size, config->add_mask,
                                                     config->access_type, config->privilege);
    const arm_core_setting setting{watch, config->address & ~7u, control, true};
    return allocate(&setting, 1, id);
}

arm_cpu_reg_base::arm_cpu_reg_base(TargetAccess_t* target_access, uint32_t core_type, uint64_t base_address)
    : arm_resource_base(target_access, kCpuRegisterResourceType, true, base_address), core_type(core_type)
{
}

arm_cpu_reg_A15::arm_cpu_reg_A15(TargetAccess_t* target_access, uint32_t core_type, uint64_t base_address)
    : arm_cpu_reg_base(target_access, core_type, base_address)
{
}

int arm_cpu_reg_A15::read_cpu_register(const char* name, uint32_t* value)
{
    return direct_reg_read(name, value);
}
