// The input maps of the DSP core's trigger builders, in the form the shared
// expression operations take them (evx_common/trigger_expression.h):
//     evx_common::set_event(expression, kind, number, q5_evx::tb_inputs);
#pragma once

#include <type_traits>

#include "evx_common/trigger_expression.h"
#include "tb_input_select.h"

namespace q5_evx {

static_assert(std::is_same_v<tb_input_select_map, evx_common::tb_input_select_map>,
              "the unit's input maps are those the shared operations read");

using evx_common::trigger_expression;

// In the order an event is placed: A, B, C, D.
inline const evx_common::tb_input_maps tb_inputs{tb_input_a_select, tb_input_b_select, tb_input_c_select,
                                                 tb_input_d_select};

}  // namespace q5_evx
