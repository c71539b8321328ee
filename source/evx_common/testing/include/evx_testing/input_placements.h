// Where events land on a build's trigger-block inputs, as tables of cases
// give it (input_map_cases.h).
#pragma once

#include <cstdint>
#include <utility>

#include "evx_common/trigger_expression.h"

namespace evx_testing {

// An event source (kind, index), the input it lands on ('-' none) and its
// select value there.
struct input_placement {
    std::int32_t kind;
    std::int32_t index;
    char input;
    std::uint32_t select;
};

// A single event and its expression in describe's words.
struct placed_event {
    std::int32_t kind;
    std::int32_t event;
    const char* expression;
};

// The input a source lands on, trying A, B, C and D in turn, with its select
// value; '-' when no input takes it.
inline std::pair<char, std::uint32_t> place(const evx_common::tb_input_maps& inputs,
                                            const evx_common::tb_input_key& source)
{
    const std::pair<char, const evx_common::tb_input_select_map*> maps[] = {
        {'A', &inputs.a}, {'B', &inputs.b}, {'C', &inputs.c}, {'D', &inputs.d}};
    for (const auto& [input, map] : maps) {
        const auto found = map->find(source);
        if (found != map->end()) {
            return {input, found->second};
        }
    }
    return {'-', 0};
}

}  // namespace evx_testing
