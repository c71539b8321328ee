// A comparator block of the DSP core's event-triggering unit
// (evx_common/evx_drc.h), and the unit's blocks in the order the system
// offers them bus-comparison events.
#pragma once

#include "evx_common/evx_drc.h"
#include "evx_mag_cmp.h"

namespace q5_evx {

class evx_drc : public evx_common::evx_drc<evx_mag_cmp> {
public:
    using evx_common::evx_drc<evx_mag_cmp>::evx_drc;
};

// Blocks 0 and 1 watch every bus, with or without a data comparison; block 2
// watches only the program-address bus.
inline constexpr evx_common::comparator_block comparator_blocks[] = {
    // id, select field, bus selects, data select, capabilities
    {0, true,  0, 4,  2, 0x01E70003},
    {1, true,  8, 12, 6, 0x01E70003},
    {2, false, 0, 0,  0, 0x00010001},
};

}  // namespace q5_evx
