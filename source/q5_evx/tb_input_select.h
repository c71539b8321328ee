// Which input of a trigger block of the DSP core's event-triggering unit an
// event source reaches, and with which select value. An event source is the
// pair (kind, index): kind 1 a bus comparator (index twice its block's id,
// plus 1 for the block's second comparator), 2 an event generator, 3 an event
// counter (index their id). Inputs A and B take a bit of their 16-bit event
// mask, inputs C and D a 5-bit select number.
//
// Placing an event tries the maps in the order A, B, C, D. No event of the
// driver has kind 4 or 5; their rows stay with the unit's other selects.
//
// The maps are made when the library loads and never destroyed, so that a
// close that runs at exit can still read them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace q5_evx {

using tb_input_key = std::pair<std::int32_t, std::int32_t>;
using tb_input_select_map = std::map<tb_input_key, std::uint32_t>;

inline const tb_input_select_map& tb_input_a_select = *new tb_input_select_map{
    // (kind, index), select
    {{1, 0},          0x0001},
    {{1, 1},          0x0002},
    {{1, 2},          0x0004},
    {{1, 3},          0x0008},
    {{1, 4},          0x0010},
    {{1, 5},          0x0020},
    {{1, 6},          0x0040},
    {{1, 7},          0x0080},
    {{1, 8},          0x0100},
    {{1, 9},          0x0200},
    {{2, 0},          0x0400},
    {{2, 1},          0x0800},
    {{2, 2},          0x1000},
    {{2, 3},          0x2000},
    {{2, 4},          0x4000},
};

// Input B reaches the same sources with the same bits, so an event always
// moves between A and B.
inline const tb_input_select_map& tb_input_b_select = *new tb_input_select_map(tb_input_a_select);

inline const tb_input_select_map& tb_input_c_select = *new tb_input_select_map{
    // (kind, index), select
    {{3, 0},          0},
    {{3, 1},          1},
    {{5, 0},          3},
};

inline const tb_input_select_map& tb_input_d_select = *new tb_input_select_map{
    // (kind, index), select
    {{4, 0},          0},
    {{4, 1},          1},
    {{4, 2},          2},
    {{4, 3},          3},
};

}  // namespace q5_evx
