// The functions that drive the breakpoint and watchpoint units of a
// Cortex-A15 core's Arm system by handle. The library of the SoCs with that
// core exports them.
#include "arm_core_A15.h"
#include "arm_core_calls.h"
#include "arm_debug.h"

extern "C" int ARM_DEBUG_A15_core_add_breakpoint(int handle, const arm_debug_a15_core_breakpoint_config_t* config,
                                                 arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create breakpoint"), handle, e_ARM_DEBUG_CORE_A15,
                    &arm_core_A15::add_breakpoint, config, id);
}

extern "C" int ARM_DEBUG_A15_core_remove_breakpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_A15>(ARM_DEBUG_SITE("Unable to remove hardware breakpoint"), handle,
                                   e_ARM_DEBUG_CORE_A15, [&](arm_core_A15& core) { return core.remove(id); });
}

extern "C" int ARM_DEBUG_A15_core_add_watchpoint(int handle, const arm_debug_a15_core_watchpoint_config_t* config,
                                                 arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create watchpoint"), handle, e_ARM_DEBUG_CORE_A15,
                    &arm_core_A15::add_watchpoint, config, id);
}

extern "C" int ARM_DEBUG_A15_core_remove_watchpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_A15>(ARM_DEBUG_SITE("Unable to remove watchpoint"), handle, e_ARM_DEBUG_CORE_A15,
                                   [&](arm_core_A15& core) { return core.remove(id); });
}
