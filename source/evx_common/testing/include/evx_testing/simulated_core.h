// A processor of the simulated target-access library, set up for a driver
// test: simulated, reset to its defaults, with an access bundle over its
// adapter on one page. Attach the unit model (unit_model.h) after it.
//
//     evx_testing::simulated_core core("Board/Q5x_1", 2);
//     ASSERT_TRUE(core.ready());
//     evx_testing::unit_model unit(core.name(), 2, evx_testing::unit_model::q5_words());
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "target_access.h"

namespace evx_testing {

class simulated_core {
public:
    simulated_core(std::string processor, std::uint8_t page);
    simulated_core(const simulated_core&) = delete;
    simulated_core& operator=(const simulated_core&) = delete;

    // Whether the processor is simulated and its adapter found.
    bool ready() const { return ready_; }
    const char* name() const { return processor_.c_str(); }
    TargetAccess_t& access() { return access_; }

    // How many lines the access log has now; a mark for access_log.
    std::size_t mark() const;
    // The lines of the access log from a mark on.
    std::vector<std::string> access_log(std::size_t from = 0) const;

private:
    simulated_core(std::string processor, std::uint8_t page, Qx::Kel::Lumen::TargetAdapter* adapter);

    const std::string processor_;
    const bool ready_;
    TargetAccess_t access_;
};

}  // namespace evx_testing
