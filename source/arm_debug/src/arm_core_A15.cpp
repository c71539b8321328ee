#include "arm_core_A15.h"

namespace {

// DBGDIDR holds the unit counts; the register map holds six breakpoint and
// four watchpoint units.
const arm_core_layout kA15Layout = {
    /* registers */ &arm_core_A15_register_table,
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

}  // namespace

arm_core_A15::arm_core_A15(TargetAccess_t* target_access, uint32_t core_type, bool register_mode,
                           uint64_t base_address)
    : arm_core_base(target_access, core_type, register_mode, base_address, kA15Layout)
{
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
