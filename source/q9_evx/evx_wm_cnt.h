// An event counter of the vector-DSP core's event-triggering unit
// (evx_common/evx_wm_cnt.h). Counter n reloads through the unit register
// 8 + 2n, named CNT_RLD_<2n>.
#pragma once

#include <cstdint>

#include "evx_common/evx_wm_cnt.h"
#include "evx_resource_base.h"

namespace q9_evx {

class evx_wm_cnt : public evx_common::evx_wm_cnt<evx_resource_base> {
public:
    evx_wm_cnt(std::int32_t id, TargetAccess_t* register_access, TargetAccess_t* memory_access, std::uint64_t base)
        : evx_common::evx_wm_cnt<evx_resource_base>({8u + 2u * static_cast<std::uint32_t>(id), 2 * id}, id,
                                                    register_access, memory_access, base)
    {
    }
};

}  // namespace q9_evx
