// Numbers shared by the resources of both builds' event-triggering units.
#pragma once

#include <cstdint>

namespace evx_common {

// What resource_kind answers. The vector-DSP resource base answers 0.
enum resource_kind_number : std::int32_t {
    resource_kind_drc = 1,  // comparator block
    resource_kind_mag_cmp = 2,  // bus comparator
    resource_kind_wm_cnt = 3,  // event counter
    resource_kind_xeg = 4,  // event generator
    resource_kind_sm = 5,  // state machine
    resource_kind_tb = 6,  // trigger builder
    resource_kind_precise_bp = 7,  // precise breakpoint
};

enum resource_state : std::int32_t {
    resource_free = 0,
    resource_allocated = 1,  // taken by a descriptor or a breakpoint
    resource_in_action = 2,  // its event drives an action of a trigger builder
    resource_programmed = 3,  // written into the hardware
};

}  // namespace evx_common
