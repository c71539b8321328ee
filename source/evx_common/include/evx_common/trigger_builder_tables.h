// The tables of an event-triggering unit's trigger builders, as data each
// build fills (trigger_builder_tables.h of source/q5_evx and source/q9_evx):
// - per builder kind, the names of its registers, its groups and its bit in
//   TB_ENA;
// - per builder, in the order the system offers it work, its base register
//   and the action numbers it serves, by group and slot.
//
// A builder's registers sit from its base on: the OR select (base), the
// control register (base + 1), then one expression word per two groups
// after group 0 (base + 2 on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace evx_common {

// Builders of a unit: six of kind 0, four of kind 1, two each of kinds 2, 3.
constexpr std::size_t tb_builder_count = 14;
constexpr std::size_t tb_kind_count = 4;
constexpr std::size_t tb_max_groups = 8;
constexpr std::size_t tb_slots = 4;
constexpr std::size_t tb_max_expression_words = tb_max_groups / 2;

// A register's name is prefix + builder id in decimal + suffix (no suffix
// when null).
struct tb_register_name {
    const char* prefix;
    const char* suffix;
};

struct tb_kind_layout {
    std::int32_t groups;  // 1 to 8; groups / 2 expression words
    std::uint32_t first_enable_bit;  // builder id n has TB_ENA bit first + n
    tb_register_name or_select;
    tb_register_name control;
    std::array<tb_register_name, tb_max_expression_words> expression_words;  // words 0 ... groups / 2 - 1
};

// One builder: the action number of each group and slot, 0 for none.
struct tb_action_row {
    std::int32_t kind;
    std::int32_t id;
    std::uint32_t base;
    std::int32_t actions[tb_max_groups][tb_slots];
};

struct tb_tables {
    const std::array<tb_kind_layout, tb_kind_count>& kinds;  // by kind
    const std::array<tb_action_row, tb_builder_count>& rows;  // in offer order
};

// Where an action stands in a builder's row.
struct tb_place {
    std::int32_t group;
    std::int32_t slot;
};

}  // namespace evx_common
