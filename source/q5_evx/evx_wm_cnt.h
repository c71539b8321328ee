// An event counter of the DSP core's event-triggering unit
// (evx_common/evx_wm_cnt.h). Counter n reloads through the unit register
// 176 + n, named CNT_RLD_<n>.
#pragma once

#include <cstdint>

#include "evx_common/evx_wm_cnt.h"
#include "evx_resource_base.h"

namespace q5_evx {

class evx_wm_cnt : public evx_common::evx_wm_cnt<evx_resource_base> {
public:
    evx_wm_cnt(std::int32_t id, TargetAccess_t* access, std::uint64_t base)
        : evx_common::evx_wm_cnt<evx_resource_base>({176u + static_cast<std::uint32_t>(id), id}, id, access, base)
    {
    }
};

}  // namespace q5_evx
