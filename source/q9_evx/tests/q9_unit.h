// The vector-DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h, evx_testing/unit_resources.h and the typed
// cases' traits): a simulated core whose bundle serves as both the register
// and the memory bundle, the unit block at kUnitBase, and the build's own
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
#include "q9_evx.h"
#include "trigger_expression.h"

namespace q9_evx {

constexpr std::uint64_t kBreakpointBase = 0x04200000;
constexpr std::uint64_t kUnitBase = 0x04100000;
constexpr std::uint64_t kTraceControlBase = 0x04300000;

struct q9_unit {
    using resource = evx_resource_base;
    using counter = evx_wm_cnt;
    using descriptor = internal_config_descriptor;
    using pool = descriptor_pool;
    using block = evx_drc;
    using bus_event = Q9EvxBusCmpEvent;
    using state_machine = evx_sm;
    using state_event = Q9EvxStateEvent;
    using generator = evx_xeg;
    using or_able_generator = evx_oae;
    using trigger_builder = evx_tb;

    static constexpr const char* processor = "Board/Q9x_1";
    static constexpr std::uint8_t page = 3;
    static constexpr const auto& blocks = comparator_blocks;

    static evx_testing::unit_words words() { return evx_testing::unit_model::q9_words(kUnitBase); }

    template <class Resource, class... Args>
    static std::unique_ptr<Resource> make(TargetAccess_t* access, Args&&... args)
    {
        return std::make_unique<Resource>(std::forward<Args>(args)..., access, access, kUnitBase);
    }

    // Events as the core target fills them: a program-address comparison,
    // and an equality on a data bus with a data qualifier (-1 none).
    static bus_event program_event(std::uint64_t address, std::int32_t comparison = 2)
    {
        return {2, comparison, address, 2, 63, 4, 0, 0, 1, -1, 0, 0};
    }
    static bus_event data_event(std::int32_t bus, std::int32_t data_qualifier, std::uint64_t address = 0x8000)
    {
        return {bus, 2, address, 32, 63, 127, 0, 0, 1, data_qualifier, 0x1234, 0xFFFFFFFF};
    }
    static constexpr std::int32_t no_data_qualifier = -1;

    static state_event make_state_event(std::int32_t two_machines, std::int32_t state_flag)
    {
        return {two_machines, state_flag};
    }

    // Registers, numbered independently of the driver's tables.
    static std::uint32_t drc_cntl(std::int32_t comparator) { return 80 * static_cast<std::uint32_t>(comparator) + 512; }
    static std::uint32_t ae_cntl(std::int32_t generator) { return 2 * static_cast<std::uint32_t>(generator) + 16; }
    static std::uint32_t ae_sel(std::int32_t generator) { return ae_cntl(generator) + 1; }

    static std::unique_ptr<resource> make_resource(TargetAccess_t* access)
    {
        return make<resource>(access, 0);
    }

    static std::unique_ptr<counter> make_counter(std::int32_t id, TargetAccess_t* access)
    {
        return make<counter>(access, id);
    }

    static std::uint32_t reload_index(std::int32_t id) { return 8 + 2 * static_cast<std::uint32_t>(id); }

    // Trigger builders by kind, numbered independently of the driver's
    // tables: OR select register of id 0, step between ids, expression
    // words, TB_ENA bit of id 0.
    static constexpr evx_testing::tb_kind_numbers tb_kinds[] = {
        {192, 2, 0, 0}, {48, 3, 1, 28}, {80, 8, 2, 24}, {64, 8, 4, 26},
    };
    static constexpr std::int32_t counter0_start = 43;

    // Where every action number the clients use goes: kind, id, group,
    // slot (kind -1: no builder takes it).
    static constexpr evx_testing::tb_placement client_actions[] = {
        {1, 0, 0, 0, 0},  {2, 0, 0, 0, 1},  {3, 2, 0, 0, 2},  {4, 2, 0, 1, 2},
        {5, 1, 0, 0, 0},  {6, 1, 0, 1, 0},  {7, 1, 0, 2, 0},  {8, 1, 1, 0, 0},
        {9, 1, 1, 1, 0},  {10, 1, 1, 2, 0}, {11, 1, 2, 0, 0}, {12, 1, 2, 1, 0},
        {13, 1, 2, 2, 0}, {14, 1, 3, 0, 0}, {15, 1, 3, 1, 0}, {16, 1, 3, 2, 0},
        {17, 3, 0, 0, 0}, {18, 3, 0, 1, 0}, {19, 3, 0, 2, 0}, {20, 3, 0, 3, 0},
        {21, 3, 0, 4, 0}, {22, 3, 0, 5, 0}, {23, 3, 0, 6, 0}, {24, 3, 0, 7, 0},
        {25, 1, 1, 0, 3}, {26, 1, 1, 1, 3}, {27, 1, 1, 2, 3}, {28, 2, 0, 3, 1},
        {29, 3, 1, 0, 0}, {30, 3, 1, 1, 0}, {31, 3, 1, 2, 0}, {32, 3, 1, 3, 0},
        {33, 3, 1, 4, 0}, {34, 3, 1, 5, 0}, {35, 3, 0, 7, 1}, {36, 3, 1, 6, 0},
        {37, 1, 0, 0, 3}, {38, 1, 0, 1, 3}, {39, 1, 0, 2, 3}, {40, 2, 0, 3, 0},
        {41, 0, 0, 0, 2}, {42, 0, 0, 0, 3}, {43, 0, 1, 0, 0}, {44, 0, 2, 0, 0},
        {45, -1, 0, 0, 0}, {47, 0, 3, 0, 0}, {48, 0, 4, 0, 0}, {49, -1, 0, 0, 0},
    };

    // The registers an action of each kind of builder writes.
    static std::vector<evx_testing::tb_named_registers> named_registers()
    {
        return {
            {43, {"TB_ORS_1", "TB_CNTL_1"}},
            {8, {"SM_ORS_1W_0", "SM_CNTL_1W_1", "SM_CEXP_1W_2"}},
            {52, {"TB_ORS_1W_1W_0", "TB_CNTL_1W_1W_1", "TB_CEXT_1W_1W_2", "TB_CEXT_1W_1W_4"}},
            {29,
             {"TB_ORS_0W_1W_0", "TB_CNTL_0W_1W_1", "TB_CEXT_0W_1W_2", "TB_CEXT_0W_1W_4", "TB_CEXT_0W_1W_6",
              "TB_CEXT_0W_1W_8"}},
        };
    }

    // The open driver instances (evx_testing/system_fixture.h,
    // evx_testing/system_cases.h).
    using system = evx_system;
    static system make_system(std::int32_t handle, TargetAccess_t* access)
    {
        return system(handle, access, access, kBreakpointBase, kUnitBase, kTraceControlBase);
    }
    // State machine, event generators, comparator blocks, counters, trigger
    // builders, precise breakpoints.
    static constexpr std::size_t resource_count = 1 + 5 + 5 + 2 + 14 + 4;
    static const std::vector<system*>& system_list() { return evx_system_list(); }

    // The trigger-block inputs (evx_testing/input_map_cases.h).
    static const evx_common::tb_input_maps& inputs() { return tb_inputs; }

    // As the unit lays its selects out: twelve comparators take mask bits 0
    // to 11 on A and B; of the event generators, 0 takes bit 12 on both, 1
    // and 3 bits 13 and 14 on A only, 2 and 4 the same bits on B only. C and
    // D take select numbers, comparators 4 and 5 included.
    static std::array<evx_common::tb_input_select_map, 4> unit_selects()
    {
        constexpr std::int32_t comparator = evx_common::expression_comparator;
        constexpr std::int32_t generator = evx_common::expression_generator;
        constexpr std::int32_t counter = evx_common::expression_counter;
        evx_common::tb_input_select_map comparators;
        for (std::int32_t id = 0; id <= 11; ++id) {
            comparators[{comparator, id}] = 1u << id;
        }
        evx_common::tb_input_select_map inputA = comparators;
        inputA.insert({{{generator, 0}, 1u << 12}, {{generator, 1}, 1u << 13}, {{generator, 3}, 1u << 14}});
        evx_common::tb_input_select_map inputB = comparators;
        inputB.insert({{{generator, 0}, 1u << 12}, {{generator, 2}, 1u << 13}, {{generator, 4}, 1u << 14}});
        return {inputA,
                inputB,
                {{{comparator, 4}, 4}, {{comparator, 5}, 5}, {{counter, 0}, 0}, {{counter, 1}, 1}, {{5, 0}, 3}},
                {{{comparator, 4}, 4}, {{comparator, 5}, 5}, {{4, 0}, 0}, {{4, 1}, 1}, {{4, 2}, 2}, {{4, 3}, 3}}};
    }

    // Generators that only input B reaches land on B.
    static constexpr evx_testing::input_placement source_placements[] = {
        {evx_common::expression_generator, 2, 'B', 0x2000},
        {evx_common::expression_generator, 1, 'A', 0x2000},
        {evx_common::expression_comparator, 11, 'A', 0x0800},
    };

    static constexpr evx_testing::placed_event placed_events[] = {
        {1, 0, "kind=1 event=0 table=0xaaaa state=0x0 A=0x1 B=- C=- D=- op=0"},
        {1, 11, "kind=1 event=11 table=0xaaaa state=0x0 A=0x800 B=- C=- D=- op=0"},
        {2, 1, "kind=2 event=1 table=0xaaaa state=0x0 A=0x2000 B=- C=- D=- op=0"},
        {2, 2, "kind=2 event=2 table=0xcccc state=0x0 A=- B=0x2000 C=- D=- op=0"},  // only B has it
        {3, 1, "kind=3 event=1 table=0xf0f0 state=0x0 A=- B=- C=0x1 D=- op=0"},
    };
};

}  // namespace q9_evx
