// A bus comparator of the DSP core's event-triggering unit
// (evx_common/evx_mag_cmp.h). Comparator n has DRC_CNTL_n at 8n and
// DRC_AREF_n at 8n + 1; comparators 0 and 1 share the data-qualifier
// registers of block 0 (2 to 5), every other comparator uses 10 to 13, of
// which only block 1 compares data.
//
// DRC_CNTL: relation (3..2), function (7..4), byte lanes (15..8), access
// widths (19..16), reads (20), data compared (21), qualifier flag (22),
// program-address range mark 2 (23) or not (24), size (26..25).
#pragma once

#include <cstdint>

#include "evx_common/evx_mag_cmp.h"
#include "evx_resource_base.h"
#include "q5_evx.h"

namespace q5_evx {

struct mag_cmp_traits {
    using resource_base = evx_resource_base;
    using record = Q5EvxBusCmpEvent;

    static constexpr std::int32_t no_data_qualifier = 0;
    static constexpr evx_common::data_qualifier_bit data_qualifiers[] = {
        // data qualifier, capability bit
        {1, 23},
        {2, 24},
        {3, 21},
        {4, 22},
    };

    // The byte-lane tables have a row for each of the sizes 0 to 3.
    static bool takes_size(std::int32_t size) { return size >= 0 && size <= 3; }
    static evx_common::comparator_registers registers(std::int32_t id);
    // Qualifiers 1 to 4 select 0 to 3.
    static std::uint32_t data_select(std::int32_t data_qualifier)
    {
        return static_cast<std::uint32_t>(data_qualifier) - 1u;
    }
    static std::uint32_t control_word(const record& event, std::int32_t function);
};

class evx_mag_cmp : public evx_common::evx_mag_cmp<mag_cmp_traits> {
public:
    using evx_common::evx_mag_cmp<mag_cmp_traits>::evx_mag_cmp;
};

}  // namespace q5_evx
