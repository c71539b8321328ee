// The event generators of the DSP core's event-triggering unit
// (evx_common/evx_xeg.h). Generators 0 to 3 have AE_CNTL_n at 136 + 2n and
// AE_SEL_n at 137 + 2n; generator 4 has 648 and 649.
#pragma once

#include <cstdint>

#include "evx_common/evx_xeg.h"
#include "evx_resource_base.h"

namespace q5_evx {

class evx_xeg : public evx_common::evx_xeg<evx_resource_base> {
public:
    // A further signal of an OR-able event must repeat its trace kind too.
    static constexpr bool further_signals_repeat_trace_kind = true;

    // id: 0 to 4.
    evx_xeg(std::int32_t id, std::int32_t class_mask, TargetAccess_t* access, std::uint64_t base);
};

class evx_oae : public evx_common::evx_oae<evx_xeg> {
public:
    using evx_common::evx_oae<evx_xeg>::evx_oae;
};

}  // namespace q5_evx
