#include "evx_common/trigger_expression.h"

namespace evx_common {

namespace {

constexpr std::uint32_t kTruthMask = 0xFFFF;
constexpr std::uint32_t kStateQualifierMask = 0xF;
constexpr std::uint32_t kEventMaskBits = 0xFFFF;  // inputs A and B
constexpr std::uint32_t kEventNumberBits = 0x1F;  // inputs C and D

// One input of the trigger builder: its map, flag, select and own table.
struct input_slot {
    const tb_input_select_map& map;
    std::uint8_t trigger_expression::*uses;
    std::uint32_t trigger_expression::*select;
    std::uint32_t select_bits;
    std::uint32_t truth;
};

// Operation numbers and the number of their inversion, both ways.
constexpr std::int32_t kInverseOperations[][2] = {
    {operation_always_true, 2},
    {operation_or, operation_nor},
    {operation_and, operation_nand},
    {operation_xor, operation_xnor},
};

std::int32_t inverse_operation(std::int32_t operation)
{
    for (const auto& pair : kInverseOperations) {
        if (operation == pair[0]) {
            return pair[1];
        }
        if (operation == pair[1]) {
            return pair[0];
        }
    }
    return operation_not;
}

// What every combination shares; the table and qualifier are the caller's.
trigger_expression& merge_inputs(trigger_expression& x, const trigger_expression& y, std::int32_t operation)
{
    x.operation = operation;
    x.kind = expression_combined;
    x.event = -1;
    x.uses_a |= y.uses_a;
    x.uses_b |= y.uses_b;
    x.uses_c |= y.uses_c;
    x.uses_d |= y.uses_d;
    x.select_a |= y.select_a;
    x.select_b |= y.select_b;
    if (y.uses_c) {
        x.select_c = y.select_c;
    }
    if (y.uses_d) {
        x.select_d = y.select_d;
    }
    return x;
}

// The select mask that the events of a mask on input `from` have on input
// `to`; false when one of them has no place there.
bool remap_mask(std::uint32_t mask, const tb_input_select_map& from, const tb_input_select_map& to,
                std::uint32_t& remapped)
{
    remapped = 0;
    for (std::uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if ((mask & bit) == 0) {
            continue;
        }
        const tb_input_key* event = nullptr;
        for (const auto& [key, select] : from) {
            if (select == bit) {
                event = &key;
                break;
            }
        }
        if (event == nullptr) {
            return false;
        }
        const auto target = to.find(*event);
        if (target == to.end()) {
            return false;
        }
        remapped |= target->second;
    }
    return true;
}

// One of the OR inputs A and B: its map, flag and select mask.
struct or_input {
    const tb_input_select_map& map;
    std::uint8_t trigger_expression::*uses;
    std::uint32_t trigger_expression::*select;
};

// Moves the events of one OR input to the other, the table rewritten by
// move_table; nothing changes when an event has no place on the other.
bool move_input(trigger_expression& expression, const or_input& from, const or_input& to,
                std::uint32_t (*move_table)(std::uint32_t))
{
    std::uint32_t moved = 0;
    if (!remap_mask(expression.*from.select, from.map, to.map, moved)) {
        return false;
    }
    expression.*to.select = moved;
    expression.*to.uses = 1;
    expression.*from.select = 0;
    expression.*from.uses = 0;
    expression.truth_table = move_table(expression.truth_table) & kTruthMask;
    return true;
}

}  // namespace

void set_event(trigger_expression& expression, std::int32_t kind, std::int32_t number, const tb_input_maps& inputs)
{
    expression.kind = kind;
    expression.event = number;
    const input_slot slots[] = {
        {inputs.a, &trigger_expression::uses_a, &trigger_expression::select_a, kEventMaskBits, truth_input_a},
        {inputs.b, &trigger_expression::uses_b, &trigger_expression::select_b, kEventMaskBits, truth_input_b},
        {inputs.c, &trigger_expression::uses_c, &trigger_expression::select_c, kEventNumberBits, truth_input_c},
        {inputs.d, &trigger_expression::uses_d, &trigger_expression::select_d, kEventNumberBits, truth_input_d},
    };
    for (const input_slot& slot : slots) {
        const auto found = slot.map.find({kind, number});
        if (found != slot.map.end()) {
            expression.*slot.uses = 1;
            expression.*slot.select = found->second & slot.select_bits;
            expression.truth_table = slot.truth;
            return;
        }
    }
}

trigger_expression& combine_and(trigger_expression& x, const trigger_expression& y)
{
    x.state_qualifier |= y.state_qualifier;
    x.truth_table &= y.truth_table;
    return merge_inputs(x, y, operation_and);
}

trigger_expression& combine_or(trigger_expression& x, const trigger_expression& y)
{
    x.state_qualifier &= y.state_qualifier;
    x.truth_table |= y.truth_table;
    return merge_inputs(x, y, operation_or);
}

trigger_expression& combine_xor(trigger_expression& x, const trigger_expression& y)
{
    x.state_qualifier &= y.state_qualifier;
    x.truth_table ^= y.truth_table;
    return merge_inputs(x, y, operation_xor);
}

void invert(trigger_expression& expression)
{
    if (expression.operation == operation_join) {
        return;
    }
    expression.operation = inverse_operation(expression.operation);
    expression.kind = expression_combined;
    expression.event = -1;
    expression.state_qualifier = ~expression.state_qualifier & kStateQualifierMask;
    expression.truth_table = ~expression.truth_table & kTruthMask;
}

bool move_a_to_b(trigger_expression& expression, const tb_input_maps& inputs)
{
    // The table's terms of A become terms of B (A alone, or NOT A alone).
    const auto table = [](std::uint32_t t) {
        return (t & truth_input_a) != 0 ? (t & ~0x2222u) | ((t & 0x2222u) << 1) : (t & ~0x4444u) | ((t >> 1) & 0x2222u);
    };
    return move_input(expression, {inputs.a, &trigger_expression::uses_a, &trigger_expression::select_a},
                      {inputs.b, &trigger_expression::uses_b, &trigger_expression::select_b}, table);
}

bool move_b_to_a(trigger_expression& expression, const tb_input_maps& inputs)
{
    const auto table = [](std::uint32_t t) {
        return (t & truth_input_b) != 0 ? (t & ~0x4444u) | ((t >> 1) & 0x2222u) : (t & ~0x2222u) | ((t & 0x2222u) << 1);
    };
    return move_input(expression, {inputs.b, &trigger_expression::uses_b, &trigger_expression::select_b},
                      {inputs.a, &trigger_expression::uses_a, &trigger_expression::select_a}, table);
}

}  // namespace evx_common
