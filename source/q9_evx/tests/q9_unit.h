// The vector-DSP core's unit as the driver tests of both builds see it
// (evx_testing/unit_fixture.h): a simulated core whose bundle serves as both
// the register and the memory bundle, the unit block at kUnitBase.
#pragma once

#include <cstdint>
#include <memory>

#include "evx_resource_base.h"
#include "evx_testing/unit_model.h"
#include "evx_wm_cnt.h"

namespace q9_evx {

constexpr std::uint64_t kUnitBase = 0x04100000;

struct q9_unit {
    using resource = evx_resource_base;
    using counter = evx_wm_cnt;
    using descriptor = internal_config_descriptor;

    static constexpr const char* processor = "Board/Q9x_1";
    static constexpr std::uint8_t page = 3;

    static evx_testing::unit_words words() { return evx_testing::unit_model::q9_words(kUnitBase); }

    static std::unique_ptr<resource> make_resource(TargetAccess_t* access)
    {
        return std::make_unique<resource>(0, access, access, kUnitBase);
    }

    static std::unique_ptr<counter> make_counter(std::int32_t id, TargetAccess_t* access)
    {
        return std::make_unique<counter>(id, access, access, kUnitBase);
    }

    static std::uint32_t reload_index(std::int32_t id) { return 8 + 2 * static_cast<std::uint32_t>(id); }
};

}  // namespace q9_evx
