// The trigger builders of the DSP core's event-triggering unit
// (evx_common/evx_tb.h), with their tables: the registers of each kind and
// the action row of each builder, in the order the system offers them work.
#pragma once

#include <array>
#include <cstdint>

#include "config_descriptor.h"
#include "evx_common/evx_tb.h"
#include "evx_common/trigger_builder_tables.h"
#include "evx_resource_base.h"

namespace q5_evx {

inline constexpr std::array<evx_common::tb_kind_layout, evx_common::tb_kind_count> trigger_builder_kinds{{
    // groups, first TB_ENA bit, OR select, control, expression words
    {1, 0,  {"TB_ORS_", nullptr},   {"TB_CNTL_", nullptr},    {}},
    {3, 28, {"SM_ORS_", "W_0"},     {"SM_CNTL_", "W_1"},      {{{"SM_CEXP_", "W_2"}}}},
    {3, 26, {"TB_ORS_", "W_0"},     {"TB_CNTL_", "W_1"},      {{{"TB_CEXP_", "W_2"}}}},
    {7, 24, {"TB_ORS_0W_", "W_0"},  {"TB_CNTL_0W_", "W_1"},
     {{{"TB_CEXT_0W_", "W_2"}, {"TB_CEXT_0W_", "W_4"}, {"TB_CEXT_0W_", "W_6"}}}},
}};

inline constexpr std::array<evx_common::tb_action_row, evx_common::tb_builder_count> trigger_builder_rows{{
    // kind, id, base, actions of slots 0-3 by group
    {0, 0, 320, {{1, 2, 37, 38}}},
    {0, 1, 322, {{39, 0, 1, 2}}},
    {0, 2, 324, {{40, 38, 1, 2}}},
    {0, 3, 326, {{43, 0, 1, 2}}},
    {0, 4, 328, {{44, 38, 1, 2}}},
    {0, 5, 330, {{37, 38, 0, 1}}},
    {1, 0, 164, {{5, 0, 0, 34},  {6, 0, 0, 35},  {7, 0, 0, 36}}},
    {1, 1, 167, {{8, 0, 0, 24},  {9, 0, 0, 25},  {10, 0, 0, 26}}},
    {1, 2, 170, {{11, 0, 1, 34}, {12, 0, 0, 35}, {13, 0, 0, 36}}},
    {1, 3, 173, {{14, 0, 1, 24}, {15, 0, 0, 25}, {16, 0, 0, 26}}},
    {2, 0, 208, {{34, 24, 3, 47}, {35, 25, 4, 0},  {36, 26, 0, 47}}},
    {2, 1, 216, {{24, 34, 48, 0}, {25, 35, 48, 0}, {26, 36, 0, 0}}},
    {3, 0, 192, {{17, 3, 0, 0}, {18, 4, 0, 0},  {19, 0, 0, 0},  {20, 0, 0, 0},
                 {21, 0, 0, 0}, {22, 0, 0, 0},  {23, 0, 0, 0}}},
    {3, 1, 200, {{27, 0, 0, 0}, {28, 17, 0, 0}, {29, 19, 0, 0}, {30, 20, 0, 0},
                 {31, 21, 0, 0}, {32, 22, 0, 0}, {33, 23, 0, 0}}},
}};

inline constexpr evx_common::tb_tables trigger_builders{trigger_builder_kinds, trigger_builder_rows};

class evx_tb : public evx_common::evx_tb<evx_resource_base> {
public:
    evx_tb(std::int32_t id, descriptor_pool& pool, TargetAccess_t* access, std::uint64_t base)
        : evx_common::evx_tb<evx_resource_base>(trigger_builders, id, pool, access, base)
    {
    }
};

}  // namespace q5_evx
