// The cases both DSP cores' trace transmitter drivers (source/q5_trc,
// source/q9_trc) must pass alike: a handle they did not hand out or have
// closed gives 29 before anything is touched (IpHandleRegistry), a failed
// access ends the operation with 4 or 5, and close frees the handle even
// when its release fails; and the base of both drivers' fixtures. Driver is
// the driver's traits type:
//     using fixture = <the driver's TrcFixture>;  // with unit (a CellModel) and Open()
//     using state, enable_config;  // its handle's state block and enable record
//     static constexpr auto enable = Q5_TRC_enable, flush = ..., disable = ..., close = ...;
//     static std::vector<std::function<int()>> own_calls(state* handle);  // its other functions on the handle
//     static constexpr uint32_t enable_fault_word;  // a unit word that enable writes, made to fail
//     static constexpr std::size_t enable_writes_to_the_fault;  // the writes of enable up to that one
//     static constexpr uint32_t flush_read_word;  // a unit word that flush reads, made to fail
//     static void fail_release(IpTesting::CellModel& unit);  // makes close's release fail
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, TrcDriver, Q5TrcDriver);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "evx_testing/access_lines.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_testing/cell_model.h"

namespace IpDriverTesting {

// The simulated cells and the handle a test opened, closed after the test.
template <class State, int (*Close)(State*)>
class TrcFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override
    {
        if (handle != nullptr) {
            Close(handle);
        }
    }

    SimulatedCells cells;
    State* handle = nullptr;
};

template <class Driver>
class TrcDriver : public Driver::fixture {};

TYPED_TEST_SUITE_P(TrcDriver);

TYPED_TEST_P(TrcDriver, AFailedAccessStopsTheOperationAndCloseStillReleases)
{
    using Driver = TypeParam;
    ASSERT_EQ(this->Open(), kIpOk);
    this->unit.FailWrites(Driver::enable_fault_word);
    const typename Driver::enable_config config{};
    const std::size_t mark = this->cells.Mark();
    EXPECT_EQ(Driver::enable(this->handle, &config), kIpWriteFailure);
    const std::vector<std::string> writes = this->cells.Writes(mark);
    EXPECT_EQ(writes.size(), Driver::enable_writes_to_the_fault) << ::testing::PrintToString(writes);
    EXPECT_EQ(writes.back(), evx_testing::mem_write_line(this->unit.Page(), this->unit.Base() + Driver::enable_fault_word,
                                                         0, IpTesting::kModelFault));
    this->unit.FailReads(Driver::flush_read_word);
    EXPECT_EQ(Driver::flush(this->handle), kIpReadFailure);
    EXPECT_EQ(Driver::enable(this->handle, nullptr), kIpBadParameter);
    Driver::fail_release(this->unit);
    EXPECT_EQ(Driver::close(this->handle), kIpWriteFailure);
    EXPECT_EQ(Driver::flush(this->handle), kIpInvalidHandle);
    this->handle = nullptr;
}

TYPED_TEST_P(TrcDriver, AClosedOrUnknownHandleGivesInvalidHandleEverywhere)
{
    using Driver = TypeParam;
    using State = typename Driver::state;
    ASSERT_EQ(this->Open(), kIpOk);
    State* closed = this->handle;
    ASSERT_EQ(Driver::close(this->handle), kIpOk);
    this->handle = nullptr;
    const typename Driver::enable_config config{};
    for (State* bad : {closed, static_cast<State*>(nullptr)}) {
        const std::size_t mark = this->cells.Mark();
        EXPECT_EQ(Driver::enable(bad, &config), kIpInvalidHandle);
        EXPECT_EQ(Driver::flush(bad), kIpInvalidHandle);
        EXPECT_EQ(Driver::disable(bad), kIpInvalidHandle);
        const std::vector<std::function<int()>> own = Driver::own_calls(bad);
        for (std::size_t call = 0; call < own.size(); ++call) {
            EXPECT_EQ(own[call](), kIpInvalidHandle) << "own call " << call;
        }
        EXPECT_EQ(Driver::close(bad), kIpInvalidHandle);
        EXPECT_THAT(this->cells.Log(mark), ::testing::IsEmpty());
    }
}

REGISTER_TYPED_TEST_SUITE_P(TrcDriver, AFailedAccessStopsTheOperationAndCloseStillReleases,
                            AClosedOrUnknownHandleGivesInvalidHandleEverywhere);

}  // namespace IpDriverTesting
