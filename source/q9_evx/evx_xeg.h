// The event generators of the vector-DSP core's event-triggering unit
// (evx_common/evx_xeg.h). Generator n has AE_CNTL_n at 2n + 16 and AE_SEL_n
// at 2n + 17.
#pragma once

#include <cstdint>

#include "evx_common/evx_xeg.h"
#include "evx_resource_base.h"

namespace q9_evx {

class evx_xeg : public evx_common::evx_xeg<evx_resource_base> {
public:
    // A further signal of an OR-able event may carry another trace kind.
    static constexpr bool further_signals_repeat_trace_kind = false;

    evx_xeg(std::int32_t id, std::int32_t class_mask, TargetAccess_t* register_access, TargetAccess_t* memory_access,
            std::uint64_t base);
};

class evx_oae : public evx_common::evx_oae<evx_xeg> {
public:
    using evx_common::evx_oae<evx_xeg>::evx_oae;
};

}  // namespace q9_evx
