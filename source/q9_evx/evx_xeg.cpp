/*
 * Gives the shared generator its pair of registers, worked out from the id alone: generator 3 gets
 * 22 and 23, and neighbouring generators never overlap.
 */
#include "evx_xeg.h"

namespace q9_evx {

namespace {

evx_common::generator_registers registers_of(std::int32_t id)
{
    const std::uint32_t n = static_cast<std::uint32_t>(id);
    return {2 * n + 16, 2 * n + 17};
}

}  // namespace

evx_xeg::evx_xeg(std::int32_t id, std::int32_t class_mask, TargetAccess_t* register_access,
                 TargetAccess_t* memory_access, std::uint64_t base)
    : evx_common::evx_xeg<evx_resource_base>(registers_of(id), id, class_mask, register_access, memory_access, base)
{
}

}  // namespace q9_evx
