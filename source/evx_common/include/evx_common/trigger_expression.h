// The trigger expression every descriptor carries: which of the four event
// inputs (A to D) of a trigger builder it drives, with which select values,
// and its truth table over them. Bit n of the table is the output when input
// A is bit 0 of n, B bit 1, C bit 2 and D bit 3, so an input alone reads
// 0xAAAA (A), 0xCCCC (B), 0xF0F0 (C) or 0xFF00 (D).
//
// An event (kind, number) reaches an input through the build's four input
// maps (tb_input_select.h of each build); the operations that place or move
// events take them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace evx_common {

using tb_input_key = std::pair<std::int32_t, std::int32_t>;
using tb_input_select_map = std::map<tb_input_key, std::uint32_t>;

// The input maps of one build, in the order an event is placed: A, B, C, D.
struct tb_input_maps {
    const tb_input_select_map& a;
    const tb_input_select_map& b;
    const tb_input_select_map& c;
    const tb_input_select_map& d;
};

// Kinds of the single event an expression holds.
enum expression_kind : std::int32_t {
    expression_combined = 0,  // after any combination
    expression_comparator = 1,
    expression_generator = 2,
    expression_counter = 3,
    expression_empty = 6,
};

// The last operation applied; bookkeeping only.
enum expression_operation : std::int32_t {
    operation_none = 0,
    operation_always_true = 1,
    operation_not = 3,
    operation_or = 4,
    operation_and = 5,
    operation_nor = 6,
    operation_nand = 7,
    operation_xor = 8,
    operation_xnor = 9,
    operation_join = 10,  // chains joined; no inversion applies to it
};

// The truth table of each input alone.
constexpr std::uint32_t truth_input_a = 0xAAAA;
constexpr std::uint32_t truth_input_b = 0xCCCC;
constexpr std::uint32_t truth_input_c = 0xF0F0;
constexpr std::uint32_t truth_input_d = 0xFF00;

struct trigger_expression {
    std::int32_t kind = expression_empty;
    std::int32_t event = 0;  // comparator, generator or counter id; -1 once combined
    std::uint32_t truth_table = 0;  // 16 bits
    std::uint32_t state_qualifier = 0;  // 4 bits
    std::uint8_t uses_a = 0;
    std::uint8_t uses_b = 0;
    std::uint8_t uses_c = 0;
    std::uint8_t uses_d = 0;
    std::uint32_t select_a = 0;  // 16-bit event mask
    std::uint32_t select_b = 0;  // 16-bit event mask
    std::uint32_t select_c = 0;  // 5-bit event number
    std::uint32_t select_d = 0;  // 5-bit event number
    std::int32_t operation = operation_none;
};

// Sets kind and event and places the event on the first input whose map
// holds it (A, B, C, D): that input is driven with the mapped select and the
// table becomes the input's own. An event no map holds changes only kind and
// event.
void set_event(trigger_expression& expression, std::int32_t kind, std::int32_t number, const tb_input_maps& inputs);

// x combined in place with y: the table and the driven inputs merge, the
// state qualifiers merge (AND by OR, OR and XOR by AND), C and D take y's
// select where y drives them. Kind 0, event -1 afterwards.
trigger_expression& combine_and(trigger_expression& x, const trigger_expression& y);
trigger_expression& combine_or(trigger_expression& x, const trigger_expression& y);
trigger_expression& combine_xor(trigger_expression& x, const trigger_expression& y);

// NOT in place: table and state qualifier inverted, the operation turned
// into its inverse. A join is left as it is.
void invert(trigger_expression& expression);

// Moves the events of input A to input B (or back). False, and nothing
// changed, when an event of the input has no place on the other one.
bool move_a_to_b(trigger_expression& expression, const tb_input_maps& inputs);
bool move_b_to_a(trigger_expression& expression, const tb_input_maps& inputs);

}  // namespace evx_common
