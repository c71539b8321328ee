// The open driver instances of a build (evx_system, evx_system_list.h), run
// for each build over its unit (system_fixture.h). Besides those traits,
// the traits type gives
//     static constexpr std::size_t resource_count;  // the resources an instance owns
//     static const std::vector<system*>& system_list();  // the build's evx_system_list
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxSystem, q5_evx::q5_unit);
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxSystemList, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>

#include "evx_testing/system_fixture.h"

namespace evx_testing {

template <class Unit>
class EvxSystem : public system_fixture<Unit> {};

TYPED_TEST_SUITE_P(EvxSystem);

TYPED_TEST_P(EvxSystem, ConstructionWritesNothingAndNumbersFromTheStart)
{
    const std::size_t mark = this->core.mark();
    const typename TypeParam::system fresh = TypeParam::make_system(7, &this->core.access());
    EXPECT_THAT(this->core.access_log(mark), ::testing::IsEmpty());
    EXPECT_EQ(fresh.GetHandle(), 7);
    EXPECT_EQ(fresh.resources().size(), TypeParam::resource_count);

    EXPECT_EQ(this->new_job(), 0);
    EXPECT_EQ(this->bus_event(0x1000), 1);
    EXPECT_EQ(this->system.destroy_descriptor(1), 0);
    EXPECT_EQ(this->system.remove_job(0), 0);
    EXPECT_EQ(this->new_job(), 1) << "job ids are not reused";
    EXPECT_EQ(this->bus_event(0x2000), 2) << "descriptor ids are not reused";
}

REGISTER_TYPED_TEST_SUITE_P(EvxSystem, ConstructionWritesNothingAndNumbersFromTheStart);

template <class Unit>
class EvxSystemList : public ::testing::Test {};

TYPED_TEST_SUITE_P(EvxSystemList);

TYPED_TEST_P(EvxSystemList, EmptyAtLoad)
{
    EXPECT_THAT(TypeParam::system_list(), ::testing::IsEmpty());
}

REGISTER_TYPED_TEST_SUITE_P(EvxSystemList, EmptyAtLoad);

}  // namespace evx_testing
