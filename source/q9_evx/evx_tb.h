// The trigger builders of the vector-DSP core's event-triggering unit
// (evx_common/evx_tb.h), with their tables: the registers of each kind and
// the action row of each builder, in the order the system offers them work.
// Kinds 2 and 3 have their TB_ENA bits the other way round from the DSP
// core's.
#pragma once

#include <array>
#include <cstdint>

#include "config_descriptor.h"
#include "evx_common/evx_tb.h"
#include "evx_common/trigger_builder_tables.h"
#include "evx_resource_base.h"

namespace q9_evx {

inline constexpr std::array<evx_common::tb_kind_layout, evx_common::tb_kind_count> trigger_builder_kinds{{
    // groups, first TB_ENA bit, OR select, control, expression words
    {1, 0,  {"TB_ORS_", nullptr},   {"TB_CNTL_", nullptr},    {}},
    {3, 28, {"SM_ORS_", "W_0"},     {"SM_CNTL_", "W_1"},      {{{"SM_CEXP_", "W_2"}}}},
    {4, 24, {"TB_ORS_1W_", "W_0"},  {"TB_CNTL_1W_", "W_1"},   {{{"TB_CEXT_1W_", "W_2"}, {"TB_CEXT_1W_", "W_4"}}}},
    {8, 26, {"TB_ORS_0W_", "W_0"},  {"TB_CNTL_0W_", "W_1"},
     {{{"TB_CEXT_0W_", "W_2"}, {"TB_CEXT_0W_", "W_4"}, {"TB_CEXT_0W_", "W_6"}, {"TB_CEXT_0W_", "W_8"}}}},
}};

inline constexpr std::array<evx_common::tb_action_row, evx_common::tb_builder_count> trigger_builder_rows{{
    // kind, id, base, actions of slots 0-3 by group
    {0, 0, 192, {{1, 2, 41, 42}}},
    {0, 1, 194, {{43, 0, 1, 2}}},
    {0, 2, 196, {{44, 42, 1, 2}}},
    {0, 3, 198, {{47, 0, 1, 2}}},
    {0, 4, 200, {{48, 42, 1, 2}}},
    {0, 5, 202, {{41, 42, 0, 1}}},
    {1, 0, 48, {{5, 0, 0, 37},  {6, 0, 0, 38},  {7, 0, 0, 39}}},
    {1, 1, 51, {{8, 0, 0, 25},  {9, 0, 0, 26},  {10, 0, 0, 27}}},
    {1, 2, 54, {{11, 0, 1, 37}, {12, 0, 0, 38}, {13, 0, 0, 39}}},
    {1, 3, 57, {{14, 0, 1, 25}, {15, 0, 0, 26}, {16, 0, 0, 27}}},
    {2, 0, 80, {{37, 25, 3, 51}, {38, 26, 4, 0},  {39, 27, 0, 51}, {40, 28, 0, 0}}},
    {2, 1, 88, {{25, 37, 52, 0}, {26, 38, 52, 0}, {27, 39, 0, 0},  {28, 40, 0, 0}}},
    {3, 0, 64, {{17, 3, 0, 0}, {18, 4, 0, 0},  {19, 0, 0, 0},  {20, 0, 0, 0},
                {21, 0, 0, 0}, {22, 0, 0, 0},  {23, 0, 0, 0},  {24, 35, 0, 0}}},
    {3, 1, 72, {{29, 0, 0, 0}, {30, 17, 0, 0}, {31, 19, 0, 0}, {32, 20, 0, 0},
                {33, 21, 0, 0}, {34, 22, 0, 0}, {36, 23, 0, 0}, {35, 24, 0, 0}}},
}};

inline constexpr evx_common::tb_tables trigger_builders{trigger_builder_kinds, trigger_builder_rows};

class evx_tb : public evx_common::evx_tb<evx_resource_base> {
public:
    evx_tb(std::int32_t id, descriptor_pool& pool, TargetAccess_t* register_access, TargetAccess_t* memory_access,
           std::uint64_t base)
        : evx_common::evx_tb<evx_resource_base>(trigger_builders, id, pool, register_access, memory_access, base)
    {
    }
};

}  // namespace q9_evx
