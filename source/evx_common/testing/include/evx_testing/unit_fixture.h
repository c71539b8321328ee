// The fixture of driver tests that run once per build: a simulated core with
// its access bundle and the unit model attached. Unit is the build's traits
// type, which gives at least
//     static constexpr const char* processor;   // a simulated processor's name
//     static constexpr std::uint8_t page;       // the bundle's page
//     static evx_testing::unit_words words();   // unit_model::q5_words() ...
// (q5_evx/tests/q5_unit.h and q9_evx/tests/q9_unit.h). Cases written once
// for both builds are typed suites on it (register_access_cases.h,
// counter_cases.h); each build's test program instantiates them.
#pragma once

#include <gtest/gtest.h>

#include "evx_testing/simulated_core.h"
#include "evx_testing/unit_model.h"

namespace evx_testing {

template <class Unit>
class unit_fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(core.ready() && unit.attached()) << "the simulated core " << core.name(); }

    // Reset before the model is placed, since a reset removes it.
    simulated_core core{Unit::processor, Unit::page};
    unit_model unit{Unit::processor, Unit::page, Unit::words()};
};

}  // namespace evx_testing
