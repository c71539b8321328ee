// The fixture of the system tests of both builds: one open driver instance
// over the unit, and jobs built through it as the core targets build them.
// Besides unit_fixture.h's, the traits type gives
//     using system = <the build's evx_system>;
//     static system make_system(std::int32_t handle, TargetAccess_t* access);  // over the bundle
//     static bus_event program_event(address);  // a program-address comparison
// (q5_evx/tests/q5_unit.h, q9_evx/tests/q9_unit.h).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "evx_common/resource_kinds.h"
#include "evx_testing/unit_fixture.h"

namespace evx_testing {

template <class Unit>
class system_fixture : public unit_fixture<Unit> {
protected:
    static constexpr std::int32_t kHalt = 1;

    std::int32_t new_job()
    {
        std::int32_t job = -1;
        EXPECT_EQ(system.add_job(&job), 0);
        return job;
    }

    // A comparator event of the program bus.
    std::int32_t bus_event(std::uint64_t address)
    {
        const typename Unit::bus_event event = Unit::program_event(address);
        std::int32_t id = -1;
        EXPECT_EQ(system.define_buscmp_event(&id, &event), 0);
        return id;
    }

    std::int32_t action(std::int32_t number, std::int32_t argument)
    {
        std::int32_t id = -1;
        EXPECT_EQ(system.define_action(&id, number, argument), 0);
        return id;
    }

    // Binds the chain to a new job and programs it.
    std::int32_t programmed(std::int32_t head)
    {
        const std::int32_t job = new_job();
        EXPECT_EQ(system.define_job(head, job), 0);
        EXPECT_EQ(system.program_job(job), 0);
        return job;
    }

    // A job that halts at the address through a comparator.
    std::int32_t halt_job(std::uint64_t address) { return programmed(action(kHalt, bus_event(address))); }

    std::vector<std::int32_t> resource_states() const
    {
        std::vector<std::int32_t> states;
        for (const auto* each : system.resources()) {
            states.push_back(each->get_state());
        }
        return states;
    }

    void expect_everything_free() const
    {
        EXPECT_THAT(resource_states(), ::testing::Each(evx_common::resource_free));
        EXPECT_THAT(system.descriptors(), ::testing::IsEmpty());
        EXPECT_EQ(system.pooled(), 0u);
    }

    typename Unit::system system = Unit::make_system(0, &this->core.access());
};

}  // namespace evx_testing
