/*
 * Connects the resources of this event-triggering unit to the shared core: it supplies the unit's
 * register layout, forwards register reads and enabling to the unit object, and gives default
 * answers for resources that are not trace sources.
 */
#include "evx_resource_base.h"

#include "evx_common/evx_results.h"
#include "trigger_expression.h"

namespace q5_evx {

const evx_common::unit_layout evx_resource_base::layout{
    "q5_evx::evx_resource_base",
    0x01BC0020,  // IAR_ADD
    0x01BC0024,  // IAR_DAT
    {0x01BC002C, "DP_PID", 0x3, 1, 2, evx_common::evx_ownership_error},
    tb_inputs,
};

// The same access is passed twice because one bundle serves both CPU registers and memory.
evx_resource_base::evx_resource_base(std::int32_t id, TargetAccess_t* access, std::uint64_t base)
    : evx_resource_core(id, layout, access, access, base)
{
}

std::int32_t evx_resource_base::direct_reg_read(const char* name, std::uint32_t* value)
{
    return unit().direct_reg_read(name, value);
}

bool evx_resource_base::is_trace_source() const
{
    return false;
}

std::int32_t evx_resource_base::trace_kind() const
{
    return 0;
}

bool evx_resource_base::matches_event(std::uint32_t) const
{
    // A resource matches no event word unless its class overrides this.
    return false;
}

std::int32_t evx_resource_base::enable_evx()
{
    return unit().enable_evx();
}

bool evx_resource_base::is_evx_enabled()
{
    return unit().is_evx_enabled();
}

void evx_resource_base::bind_descriptor(internal_config_descriptor& taken, std::int32_t expression_kind)
{
    evx_common::bind_descriptor(taken, this, expression_kind, id_, layout.inputs);
}

}  // namespace q5_evx
