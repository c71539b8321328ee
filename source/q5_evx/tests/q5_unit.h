// The DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h, evx_testing/unit_resources.h and the typed
// cases' traits): a simulated core whose one bundle serves CPU registers
// and memory, the unit at its absolute addresses, and the build's own
// numbers and tables the cases expect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "evx_drc.h"
#include "evx_resource_base.h"
#include "evx_sm.h"
#include "evx_system.h"
#include "evx_system_list.h"
#include "evx_tb.h"
#include "evx_testing/input_placements.h"
#include "evx_testing/trigger_builders.h"
#include "evx_testing/unit_model.h"
#include "evx_wm_cnt.h"
#include "evx_xeg.h"
#include "q5_evx.h"
#include "trigger_expression.h"

namespace q5_evx {

// A resource of no kind of its own, for the base's register paths.
class plain_resource : public evx_resource_base {
public:
    using evx_resource_base::evx_resource_base;

    std::int32_t resource_kind() const override { return 0; }
    std::int32_t program(internal_config_descriptor*) override { return 0; }
    std::int32_t unprogram(internal_config_descriptor*) override { return 0; }
    std::int32_t release(internal_config_descriptor*) override { return 0; }
};

struct q5_unit {
    using resource = evx_resource_base;
    using counter = evx_wm_cnt;
    using descriptor = internal_config_descriptor;
    using pool = descriptor_pool;
    using block = evx_drc;
    using bus_event = Q5EvxBusCmpEvent;
    using state_machine = evx_sm;
    using state_event = Q5EvxStateEvent;
    using generator = evx_xeg;
    using or_able_generator = evx_oae;
    using trigger_builder = evx_tb;

    static constexpr const char* processor = "Board/Q5x_1";
    static constexpr std::uint8_t page = 2;
    static constexpr const auto& blocks = comparator_blocks;

    static evx_testing::unit_words words() { return evx_testing::unit_model::q5_words(); }

    template <class Resource, class... Args>
    static std::unique_ptr<Resource> make(TargetAccess_t* access, Args&&... args)
    {
        return std::make_unique<Resource>(std::forward<Args>(args)..., access, 0);
    }

    // Events as the core target fills them: a program-address comparison,
    // and an equality on a data bus with a data qualifier (0 none).
    static bus_event program_event(std::uint32_t address, std::int32_t comparison = 2)
    {
        return {2, comparison, address, 2, 4, 0, 0, 1, 0, 0, 0};
    }
    static bus_event data_event(std::int32_t bus, std::int32_t data_qualifier, std::uint32_t address = 0x8000)
    {
        return {bus, 2, address, 2, 15, 0, 0, 1, data_qualifier, 0x1234, 0xFFFFFFFF};
    }
    static constexpr std::int32_t no_data_qualifier = 0;

    static state_event make_state_event(std::int32_t two_machines, std::int32_t state_flag)
    {
        return {0, two_machines, state_flag};
    }

    // Registers, numbered independently of the driver's tables.
    static std::uint32_t drc_cntl(std::int32_t comparator) { return 8 * static_cast<std::uint32_t>(comparator); }
    static std::uint32_t ae_cntl(std::int32_t generator)
    {
        return generator == 4 ? 648 : 136 + 2 * static_cast<std::uint32_t>(generator);
    }
    static std::uint32_t ae_sel(std::int32_t generator) { return ae_cntl(generator) + 1; }

    static std::unique_ptr<resource> make_resource(TargetAccess_t* access)
    {
        return make<plain_resource>(access, 0);
    }

    static std::unique_ptr<counter> make_counter(std::int32_t id, TargetAccess_t* access)
    {
        return make<counter>(access, id);
    }

    static std::uint32_t reload_index(std::int32_t id) { return 176 + static_cast<std::uint32_t>(id); }

    // Trigger builders by kind, numbered independently of the driver's
    // tables: OR select register of id 0, step between ids, expression
    // words, TB_ENA bit of id 0.
    static constexpr evx_testing::tb_kind_numbers tb_kinds[] = {
        {320, 2, 0, 0}, {164, 3, 1, 28}, {208, 8, 1, 26}, {192, 8, 3, 24},
    };
    static constexpr std::int32_t counter0_start = 39;

    // Where every action number the clients use goes: kind, id, group,
    // slot (kind -1: no builder takes it).
    static constexpr evx_testing::tb_placement client_actions[] = {
        {1, 0, 0, 0, 0},  {2, 0, 0, 0, 1},  {3, 2, 0, 0, 2},  {4, 2, 0, 1, 2},
        {5, 1, 0, 0, 0},  {6, 1, 0, 1, 0},  {7, 1, 0, 2, 0},  {8, 1, 1, 0, 0},
        {9, 1, 1, 1, 0},  {10, 1, 1, 2, 0}, {11, 1, 2, 0, 0}, {12, 1, 2, 1, 0},
        {13, 1, 2, 2, 0}, {14, 1, 3, 0, 0}, {15, 1, 3, 1, 0}, {16, 1, 3, 2, 0},
        {17, 3, 0, 0, 0}, {18, 3, 0, 1, 0}, {19, 3, 0, 2, 0}, {20, 3, 0, 3, 0},
        {21, 3, 0, 4, 0}, {22, 3, 0, 5, 0}, {23, 3, 0, 6, 0}, {24, 1, 1, 0, 3},
        {25, 1, 1, 1, 3}, {26, 1, 1, 2, 3}, {27, 3, 1, 0, 0}, {28, 3, 1, 1, 0},
        {29, 3, 1, 2, 0}, {30, 3, 1, 3, 0}, {31, 3, 1, 4, 0}, {32, 3, 1, 5, 0},
        {33, 3, 1, 6, 0}, {34, 1, 0, 0, 3}, {35, 1, 0, 1, 3}, {36, 1, 0, 2, 3},
        {37, 0, 0, 0, 2}, {38, 0, 0, 0, 3}, {39, 0, 1, 0, 0}, {40, 0, 2, 0, 0},
        {41, -1, 0, 0, 0}, {43, 0, 3, 0, 0}, {44, 0, 4, 0, 0}, {45, -1, 0, 0, 0},
    };

    // The registers an action of each kind of builder writes.
    static std::vector<evx_testing::tb_named_registers> named_registers()
    {
        return {
            {39, {"TB_ORS_1", "TB_CNTL_1"}},
            {8, {"SM_ORS_1W_0", "SM_CNTL_1W_1", "SM_CEXP_1W_2"}},
            {48, {"TB_ORS_1W_0", "TB_CNTL_1W_1", "TB_CEXP_1W_2"}},
            {27, {"TB_ORS_0W_1W_0", "TB_CNTL_0W_1W_1", "TB_CEXT_0W_1W_2", "TB_CEXT_0W_1W_4", "TB_CEXT_0W_1W_6"}},
        };
    }

    // The open driver instances (evx_testing/system_fixture.h,
    // evx_testing/system_cases.h).
    using system = evx_system;
    static system make_system(std::int32_t handle, TargetAccess_t* access) { return system(handle, access, 0); }
    // State machine, event generators, comparator blocks, counters, trigger
    // builders, precise breakpoints.
    static constexpr std::size_t resource_count = 1 + 5 + 3 + 2 + 14 + 4;
    static const std::vector<system*>& system_list() { return evx_system_list(); }

    // The trigger-block inputs (evx_testing/input_map_cases.h).
    static const evx_common::tb_input_maps& inputs() { return tb_inputs; }

    // As the unit lays its selects out: ten comparators take mask bits 0 to
    // 9, five event generators bits 10 to 14, on input A and B alike; C and
    // D take select numbers.
    static std::array<evx_common::tb_input_select_map, 4> unit_selects()
    {
        evx_common::tb_input_select_map eventMask;
        for (std::int32_t comparator = 0; comparator <= 9; ++comparator) {
            eventMask[{evx_common::expression_comparator, comparator}] = 1u << comparator;
        }
        for (std::int32_t generator = 0; generator <= 4; ++generator) {
            eventMask[{evx_common::expression_generator, generator}] = 1u << (10 + generator);
        }
        return {eventMask,
                eventMask,
                {{{evx_common::expression_counter, 0}, 0}, {{evx_common::expression_counter, 1}, 1}, {{5, 0}, 3}},
                {{{4, 0}, 0}, {{4, 1}, 1}, {{4, 2}, 2}, {{4, 3}, 3}}};
    }

    // Comparators and generators land on A, counters on C; counter 2
    // reaches no input.
    static constexpr evx_testing::input_placement source_placements[] = {
        {evx_common::expression_comparator, 3, 'A', 0x0008},
        {evx_common::expression_generator, 4, 'A', 0x4000},
        {evx_common::expression_counter, 1, 'C', 1},
        {evx_common::expression_counter, 2, '-', 0},
    };

    static constexpr evx_testing::placed_event placed_events[] = {
        {1, 0, "kind=1 event=0 table=0xaaaa state=0x0 A=0x1 B=- C=- D=- op=0"},
        {1, 3, "kind=1 event=3 table=0xaaaa state=0x0 A=0x8 B=- C=- D=- op=0"},
        {2, 4, "kind=2 event=4 table=0xaaaa state=0x0 A=0x4000 B=- C=- D=- op=0"},
        {3, 0, "kind=3 event=0 table=0xf0f0 state=0x0 A=- B=- C=0x0 D=- op=0"},
        {3, 1, "kind=3 event=1 table=0xf0f0 state=0x0 A=- B=- C=0x1 D=- op=0"},
        {3, 2, "kind=3 event=2 table=0x0000 state=0x0 A=- B=- C=- D=- op=0"},  // no input
        {5, 0, "kind=5 event=0 table=0xf0f0 state=0x0 A=- B=- C=0x3 D=- op=0"},
        {4, 2, "kind=4 event=2 table=0xff00 state=0x0 A=- B=- C=- D=0x2 op=0"},
    };
};

}  // namespace q5_evx
