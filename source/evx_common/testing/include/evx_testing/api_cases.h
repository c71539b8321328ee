// A build's exported functions (Q5_EVX_*, Q9_EVX_*), run for each build over
// its unit (api_fixture.h). Besides api_fixture.h's, the API's traits type
// gives
//     using state_event, bus_event, job_status;  // what its functions take
//     static constexpr auto close = Q5_EVX_close, ...;  // one for each function both APIs have
//     static std::vector<std::function<std::int32_t()>> own_calls(std::uint32_t handle);  // its functions of its own
//     static void report_halt(unit_model& unit, std::uint32_t pc);  // the unit halted the core at comparator 0
//     static constexpr std::uint32_t ownership_bits;  // of EVX ownership, clear once released
// (q5_evx/tests/q5_api.h, q9_evx/tests/q9_api.h).
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxApi, q5_evx::q5_api);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "evx_common/evx_results.h"
#include "evx_testing/api_fixture.h"
#include "q5_evx.h"

namespace evx_testing {

template <class Api>
class EvxApi : public api_fixture<Api> {};

TYPED_TEST_SUITE_P(EvxApi);

TYPED_TEST_P(EvxApi, EveryFunctionOnAClosedOrUnknownHandle)
{
    using Api = TypeParam;
    const std::uint32_t closed = this->Open();
    ASSERT_EQ(Api::close(closed), 0);
    std::int32_t id = 0;
    std::uint32_t index = 0;
    std::uint32_t readout[2] = {};
    const typename Api::state_event state{};
    const Q5EvxSignalEvent signal{};
    const Q5EvxCounterEvent counter{};
    const typename Api::bus_event bus = Api::unit::program_event(0x1000);
    typename Api::job_status status{};
    for (std::uint32_t handle : {closed, closed + 1000}) {
        std::vector<std::function<std::int32_t()>> calls = {
            [&] { return Api::close(handle); },
            [&] { return Api::define_state_event(handle, &id, &state, 1); },
            [&] { return Api::define_signal_event(handle, &id, -1, &signal); },
            [&] { return Api::define_counter_event(handle, &id, &counter, &index); },
            [&] { return Api::define_buscmp_event(handle, &id, &bus); },
            [&] { return Api::define_expr(handle, &id, 4, 1, 2); },
            [&] { return Api::define_action(handle, &id, 1, 1); },
            [&] { return Api::define_job(handle, 1, 0); },
            [&] { return Api::program_job(handle, 0); },
            [&] { return Api::enable_all_jobs(handle); },
            [&] { return Api::disable_all_jobs(handle); },
            [&] { return Api::add_job(handle, &id); },
            [&] { return Api::remove_job(handle, 0); },
            [&] { return Api::remove_all_jobs(handle); },
            [&] { return Api::utility_read_counter(handle, 0, readout); },
            [&] { return Api::utility_job_status(handle, &status); },
            [&] { return Api::set_precise_bp(handle, 0x1000, 0, 0); },
            [&] { return Api::destroy_descriptor(handle, &id); },
        };
        for (auto& own : Api::own_calls(handle)) {
            calls.push_back(std::move(own));
        }
        for (std::size_t call = 0; call < calls.size(); ++call) {
            EXPECT_EQ(calls[call](), evx_common::evx_invalid_handle) << "call " << call << " handle " << handle;
        }
        EXPECT_FALSE(Api::is_precise_bp(handle, 0));
        EXPECT_FALSE(Api::has_precise_bp(handle, false));
    }
    EXPECT_EQ(this->core.access_log(), std::vector<std::string>{});
}

// A halt breakpoint on one program address in the core target's order.
TYPED_TEST_P(EvxApi, BreakpointJobEndToEnd)
{
    using Api = TypeParam;
    const std::uint32_t handle = this->Open();
    std::int32_t job = -1;
    ASSERT_EQ(Api::add_job(handle, &job), 0);
    EXPECT_EQ(job, 0);
    const typename Api::bus_event event = Api::unit::program_event(0x1000);
    std::int32_t id = -1;
    ASSERT_EQ(Api::define_buscmp_event(handle, &id, &event), 0);
    ASSERT_EQ(Api::define_action(handle, &id, 1, id), 0);
    ASSERT_EQ(Api::define_job(handle, id, job), 0);
    ASSERT_EQ(Api::program_job(handle, job), 0);
    EXPECT_NE(this->unit.ownership(), 0u) << "claimed";

    Api::report_halt(this->unit, 0x1000);
    typename Api::job_status status{};
    ASSERT_EQ(Api::utility_job_status(handle, &status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    EXPECT_EQ(status.pc, 0x1000u);

    ASSERT_EQ(Api::remove_job(handle, job), 0);
    EXPECT_EQ(this->unit.ownership() & Api::ownership_bits, 0u) << "released";
    EXPECT_TRUE(Api::has_precise_bp(handle, false));
}

REGISTER_TYPED_TEST_SUITE_P(EvxApi, EveryFunctionOnAClosedOrUnknownHandle, BreakpointJobEndToEnd);

}  // namespace evx_testing
