// The DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h): a simulated core whose one bundle serves CPU
// registers and memory, the unit at its absolute addresses.
#pragma once

#include <cstdint>
#include <memory>

#include "evx_resource_base.h"
#include "evx_testing/unit_model.h"
#include "evx_wm_cnt.h"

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

    static constexpr const char* processor = "Board/Q5x_1";
    static constexpr std::uint8_t page = 2;

    static evx_testing::unit_words words() { return evx_testing::unit_model::q5_words(); }

    static std::unique_ptr<resource> make_resource(TargetAccess_t* access)
    {
        return std::make_unique<plain_resource>(0, access, 0);
    }

    static std::unique_ptr<counter> make_counter(std::int32_t id, TargetAccess_t* access)
    {
        return std::make_unique<counter>(id, access, 0);
    }

    static std::uint32_t reload_index(std::int32_t id) { return 176 + static_cast<std::uint32_t>(id); }
};

}  // namespace q5_evx
