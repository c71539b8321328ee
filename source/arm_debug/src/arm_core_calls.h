// The frame of the functions that drive a core's breakpoint and watchpoint
// units: the handle's core unit, when it is the kind of core the function
// serves (63 without a core unit, 64 for another kind).
#pragma once

#include <cstdint>

#include "arm_core.h"
#include "arm_debug_frame.h"

// Runs the work on the handle's core unit when it is the kind of core the
// function serves.
template <typename Core, typename Work>
int core_call(const arm_debug_site& site, int handle, uint32_t core_type, Work&& work)
{
    return arm_debug_call(site, handle, [&](arm_debug_system_t& system) {
        if (system.core == nullptr) {
            return ARM_DEBUG_CORE_NOT_AVAILABLE;
        }
        if (system.core->get_core_type() != core_type) {
            return ARM_DEBUG_CORE_INCOMPATIBLE;
        }
        return work(static_cast<Core&>(*system.core));
    });
}

// An add of the core unit, writing the id only on success.
template <typename Core, typename Config>
int core_add(const arm_debug_site& site, int handle, uint32_t core_type,
             int (Core::*add)(const Config*, arm_debug_resource_t*), const Config* config, arm_debug_resource_t* id)
{
    return core_call<Core>(site, handle, core_type, [&](Core& core) {
        return add_resource(id, [&](arm_debug_resource_t* added) { return (core.*add)(config, added); });
    });
}
