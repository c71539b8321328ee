// The vector-DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h, evx_testing/unit_resources.h): a simulated
// core whose bundle serves as both the register and the memory bundle, the
// unit block at kUnitBase.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "evx_drc.h"
#include "evx_resource_base.h"
#include "evx_sm.h"
#include "evx_tb.h"
#include "evx_testing/trigger_builders.h"
#include "evx_testing/unit_model.h"
#include "evx_wm_cnt.h"
#include "evx_xeg.h"
#include "q9_evx.h"

namespace q9_evx {

constexpr std::uint64_t kUnitBase = 0x04100000;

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
};

}  // namespace q9_evx
