// The functions that drive the FPB, ITM and DWT of a Cortex-M core's Arm
// system by handle.
#include <stdexcept>

#include "arm_debug.h"
#include "arm_debug_frame.h"
#include "arm_v7m_dwt.h"
#include "arm_v7m_fpb.h"
#include "arm_v7m_itm.h"

namespace {

// The ITM has no result code of its own: a system without one answers the
// FPB's.
template <typename Work>
int fpb_call(const arm_debug_site& site, int handle, Work&& work, bool arguments_valid = true)
{
    return arm_debug_call(
        site, handle,
        [&](arm_debug_system_t& system) {
            return system.fpb != nullptr ? work(static_cast<arm_fpb_base&>(*system.fpb))
                                         : ARM_DEBUG_FPB_NOT_AVAILABLE;
        },
        arguments_valid);
}

template <typename Work>
int itm_call(const arm_debug_site& site, int handle, Work&& work)
{
    return arm_debug_call(site, handle, [&](arm_debug_system_t& system) {
        return system.itm != nullptr ? work(static_cast<arm_itm_base&>(*system.itm)) : ARM_DEBUG_FPB_NOT_AVAILABLE;
    });
}

// Only the Armv7-M DWT has counters, watchpoints and trace requests; the
// other DWT kinds count as missing.
template <typename Work>
int dwt_call(const arm_debug_site& site, int handle, Work&& work, bool arguments_valid = true)
{
    return arm_debug_call(
        site, handle,
        [&](arm_debug_system_t& system) {
            auto* dwt = dynamic_cast<arm_v7m_dwt*>(system.dwt);
            return dwt != nullptr ? work(*dwt) : ARM_DEBUG_DWT_NOT_AVAILABLE;
        },
        arguments_valid);
}

// ITMENA changed in ITM_TCR as it reads; the rest stays.
int set_itm_enable(arm_itm_base& itm, bool enable)
{
    uint32_t control = 0;
    if (const int result = itm.read_register(arm_itm_base::trace_control_register, &control)) {
        return result;
    }
    control = enable ? control | arm_itm_base::itm_enable : control & ~arm_itm_base::itm_enable;
    return itm.write_register(arm_itm_base::trace_control_register, control);
}

}  // namespace

extern "C" int ARM_DEBUG_V7M_fpb_add_breakpoint(int handle, const arm_debug_fpb_breakpoint_config_t* config,
                                                arm_debug_resource_t* id)
{
    return fpb_call(
        ARM_DEBUG_SITE("Unable to add hardware breakpoint"), handle,
        [&](arm_fpb_base& fpb) {
            return add_resource(id, [&](arm_debug_resource_t* added) { return fpb.add_breakpoint(config, added); });
        },
        config != nullptr && id != nullptr);
}

extern "C" int ARM_DEBUG_V7M_fpb_remove_breakpoint(int handle, arm_debug_resource_t id)
{
    return fpb_call(ARM_DEBUG_SITE("Unable to remove hardware breakpoint"), handle,
                    [&](arm_fpb_base& fpb) { return fpb.remove_breakpoint(id); });
}

extern "C" int ARM_DEBUG_V7M_itm_enable(int handle)
{
    return itm_call(ARM_DEBUG_SITE("ARM_DEBUG_itm_enable failure"), handle,
                    [](arm_itm_base& itm) { return set_itm_enable(itm, true); });
}

extern "C" int ARM_DEBUG_V7M_itm_disable(int handle)
{
    return itm_call(ARM_DEBUG_SITE("ARM_DEBUG_itm_disable failure"), handle,
                    [](arm_itm_base& itm) { return set_itm_enable(itm, false); });
}

extern "C" int ARM_DEBUG_V7M_trace_enable(int handle)
{
    return itm_call(ARM_DEBUG_NAMED_SITE(), handle, [](arm_itm_base& itm) { return itm.prepare(); });
}

extern "C" int ARM_DEBUG_V7M_itm_set_trace_id(int handle, uint32_t trace_id)
{
    return itm_call(ARM_DEBUG_SITE("ARM_DEBUG_itm_set_trace_id failure"), handle,
                    [&](arm_itm_base& itm) { return itm.set_trace_id(trace_id); });
}

extern "C" int ARM_DEBUG_V7M_itm_sp_program(int handle, const arm_debug_v7m_itm_control_t* control)
{
    return itm_call(ARM_DEBUG_NAMED_SITE(), handle,
                    [&](arm_itm_base& itm) { return itm.program_stimulus_ports(control); });
}

extern "C" int ARM_DEBUG_V7M_itm_ts_program(int handle, const arm_debug_v7m_itm_timestamp_t* timestamps)
{
    return itm_call(ARM_DEBUG_NAMED_SITE(), handle,
                    [&](arm_itm_base& itm) { return itm.program_timestamps(timestamps); });
}

extern "C" int ARM_DEBUG_V7M_dwt_add_counter(int handle, const arm_debug_dwt_counter_config_t* config,
                                             arm_debug_resource_t* id)
{
    return dwt_call(
        ARM_DEBUG_SITE("Unable to add pmu counter"), handle,
        [&](arm_v7m_dwt& dwt) {
            return add_resource(id, [&](arm_debug_resource_t* added) { return dwt.add_counter(config, added); });
        },
        config != nullptr && id != nullptr);
}

extern "C" int ARM_DEBUG_V7M_dwt_remove_counter(int handle, arm_debug_resource_t id)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to remove pmu counter"), handle,
                    [&](arm_v7m_dwt& dwt) { return dwt.remove_counter(id); });
}

extern "C" int ARM_DEBUG_V7M_dwt_read_counter(int handle, arm_debug_resource_t id,
                                              arm_debug_dwt_counter_status_t* status)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to read pmu counter"), handle,
                    [&](arm_v7m_dwt& dwt) { return dwt.read_counter(id, status); });
}

extern "C" int ARM_DEBUG_V7M_dwt_add_watchpoint(int handle, const arm_debug_dwt_watchpoint_config_t* config,
                                                arm_debug_resource_t* id)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to add watchpoint "), handle, [&](arm_v7m_dwt& dwt) {
        return add_resource(id, [&](arm_debug_resource_t* added) { return dwt.add_watchpoint(config, added); });
    });
}

extern "C" int ARM_DEBUG_V7M_dwt_remove_watchpoint(int handle, arm_debug_resource_t id)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to remove watchpoint"), handle,
                    [&](arm_v7m_dwt& dwt) { return dwt.remove_watchpoint(id); });
}

extern "C" int ARM_DEBUG_V7M_dwt_read_comparator(int handle, uint32_t comparator_number, uint32_t* value)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to read DWT comparator"), handle, [&](arm_v7m_dwt& dwt) {
        if (value == nullptr) {
            throw std::invalid_argument("comparator value pointer was NULL");
        }
        return dwt.read_comparator(comparator_number, value);
    });
}

extern "C" int ARM_DEBUG_V7M_dwt_add_trace(int handle, const arm_debug_dwt_trace_config_t* config,
                                           arm_debug_resource_t* id)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to add trace request"), handle, [&](arm_v7m_dwt& dwt) {
        return add_resource(id, [&](arm_debug_resource_t* added) { return dwt.add_trace(config, added); });
    });
}

extern "C" int ARM_DEBUG_V7M_dwt_remove_trace(int handle, arm_debug_resource_t id)
{
    return dwt_call(ARM_DEBUG_SITE("Unable to remove trace request"), handle,
                    [&](arm_v7m_dwt& dwt) { return dwt.remove_trace(id); });
}
