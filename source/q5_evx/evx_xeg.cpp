/*
 * Looks up a generator's register pair by id and passes it to the shared generator base.
 */
#include "evx_xeg.h"

#include <array>

namespace q5_evx {

namespace {

constexpr std::array<evx_common::generator_registers, 5> kRegisters{{
    // AE_CNTL_, AE_SEL_ of generators 0 to 4
    {136, 137},
    {138, 139},
    {140, 141},
    {142, 143},
    {648, 649},
}};

}  // namespace

// at() throws for an id outside 0 to 4; a negative id becomes a huge index.
evx_xeg::evx_xeg(std::int32_t id, std::int32_t class_mask, TargetAccess_t* access, std::uint64_t base)
    : evx_common::evx_xeg<evx_resource_base>(kRegisters.at(static_cast<std::size_t>(id)), id, class_mask, access,
                                             base)
{
}

}  // namespace q5_evx
