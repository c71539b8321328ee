// A bus comparator of the vector-DSP core's event-triggering unit
// (evx_common/evx_mag_cmp.h). Comparator n has DRC_CNTL_n at 80n + 512 and
// the reference address in DRC_AREF0_n (bits 0-31) at 80n + 517 and
// DRC_AREF1_n (bits 32-63) at 80n + 518. Its data-qualifier registers are
// those of comparator p, at 80p + 528/529 (data) and 80p + 560/561 (mask):
// p is the comparator's id, but comparators 1 and 3 use those of their
// block's first comparator.
//
// DRC_CNTL: relation (3..1: equal, less, greater), function (7..4),
// privilege modes (13..8), access widths from bit 14 (the program-address
// bus: bit 16), reads (22), data compared (23), qualifier flag (24),
// program-address range mark 2 (25) or not (26), size from bit 27.
#pragma once

#include <cstdint>

#include "evx_common/evx_mag_cmp.h"
#include "evx_resource_base.h"
#include "q9_evx.h"

namespace q9_evx {

struct mag_cmp_traits {
    using resource_base = evx_resource_base;
    using record = Q9EvxBusCmpEvent;

    static constexpr std::int32_t no_data_qualifier = -1;
    static constexpr evx_common::data_qualifier_bit data_qualifiers[] = {
        // data qualifier, capability bit
        {0, 23},
        {1, 24},
        {2, 21},
        {3, 22},
        {4, 20},
    };

    // The core target passes data sizes in bits; no table is indexed by it.
    static bool takes_size(std::int32_t) { return true; }
    static evx_common::comparator_registers registers(std::int32_t id);
    static std::uint32_t data_select(std::int32_t data_qualifier) { return static_cast<std::uint32_t>(data_qualifier); }
    static std::uint32_t control_word(const record& event, std::int32_t function);
};

class evx_mag_cmp : public evx_common::evx_mag_cmp<mag_cmp_traits> {
public:
    using evx_common::evx_mag_cmp<mag_cmp_traits>::evx_mag_cmp;
};

}  // namespace q9_evx
