/*
 * Supplies the neutral behaviour of a resource: kind 0, no trace source, no matching event, and
 * programming steps that succeed without doing anything. Real work is passed on, register reads to
 * the unit and descriptor binding to the common code.
 */
#include "evx_resource_base.h"

#include "evx_common/evx_results.h"
#include "trigger_expression.h"

namespace q9_evx {

// A static member, so it already exists when the constructor hands it to the base class.
const evx_common::unit_layout evx_resource_base::layout{
    "q9_evx::evx_resource_base",
    0x20,  // IAR_ADD
    0x24,  // IAR_DAT
    {0x04, "EVX_OWN", 0x6, 0x2, 0, evx_common::evx_claim_error},
    tb_inputs,
};

evx_resource_base::evx_resource_base(std::int32_t id, TargetAccess_t* register_access, TargetAccess_t* memory_access,
                                     std::uint64_t base)
    : evx_resource_core(id, layout, register_access, memory_access, base)
{
}

std::int32_t evx_resource_base::direct_reg_read(const char* name, std::uint64_t* value)
{
    return unit().direct_reg_read(name, value);
}

std::int32_t evx_resource_base::direct_reg_read(const char* name, std::uint32_t* value)
{
    return unit().direct_reg_read(name, value);
}

std::int32_t evx_resource_base::resource_kind() const
{
    return 0;
}

// The descriptor is not looked at, so a null one succeeds too.
std::int32_t evx_resource_base::program(internal_config_descriptor*)
{
    return evx_common::evx_ok;
}

std::int32_t evx_resource_base::unprogram(internal_config_descriptor*)
{
    return evx_common::evx_ok;
}

std::int32_t evx_resource_base::release(internal_config_descriptor*)
{
    return evx_common::evx_ok;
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
    return false;
}

void evx_resource_base::bind_descriptor(internal_config_descriptor& taken, std::int32_t expression_kind)
{
    // Qualified, because the plain name would find this method instead of the common function.
    evx_common::bind_descriptor(taken, this, expression_kind, id_, layout.inputs);
}

}  // namespace q9_evx
