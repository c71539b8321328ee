// The DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h, evx_testing/unit_resources.h): a simulated
// core whose one bundle serves CPU registers and memory, the unit at its
// absolute addresses.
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
#include "q5_evx.h"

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
};

}  // namespace q5_evx
