// The exported Q9_EVX_* functions where they differ from the DSP core's
// (q5_evx_api_test.cpp, which covers the shared frame): the open record, the
// three functions of their own and a handle count of their own; with the
// DSP core's API (evx_testing/api_cases.h), every function on a handle that
// is gone and a breakpoint job through the API.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "evx_testing/api_cases.h"
#include "q5_evx.h"
#include "q9_api.h"
#include "q9_evx.h"
#include "qx_testing/in_child_process.h"
#include "target_access.h"

namespace q9_evx {
namespace {

constexpr std::int32_t kInvalidHandle = 29;
constexpr std::int32_t kMissing = 25;

using Q9EvxApi = evx_testing::api_fixture<q9_api>;

TEST_F(Q9EvxApi, NullPointersAndBundlesThatReachNothing)
{
    const std::uint32_t live = Open();
    std::uint32_t handle = 0xFFFF;
    EXPECT_EQ(Q9_EVX_open(&handle, nullptr), 2);
    EXPECT_EQ(Q9_EVX_open(nullptr, &record), 2);
    EXPECT_EQ(Open(), live + 1) << "the count goes on";
    std::int32_t id = 0;
    EXPECT_EQ(Q9_EVX_define_appctxt_event(live, &id, nullptr), kMissing);
    EXPECT_EQ(Q9_EVX_define_state_event(live, &id, nullptr, 1), kMissing);
    EXPECT_EQ(Q9_EVX_utility_job_status(live, nullptr), kMissing);

    // Without bundles the resources access nothing and answer success.
    record.register_access = record.memory_access = nullptr;
    const std::uint32_t detached = Open();
    std::int32_t job = -1;
    ASSERT_EQ(Q9_EVX_add_job(detached, &job), 0);
    EXPECT_EQ(Q9_EVX_set_tend(detached), 0);
    EXPECT_EQ(Q9_EVX_program_job(detached, job), 0);
}

TEST(Q9EvxApiHandles, CountedApartFromTheDspCores)
{
    QxTesting::InFreshProcess([] {
        const IpTargetAccess_t dsp{nullptr, 0};
        const Q9EvxOpenParams vector{nullptr, nullptr, 0, 0, 0, 0};
        std::uint32_t first = 9;
        std::uint32_t second = 9;
        QxTesting::ChildRequire(Q5_EVX_open(&first, &dsp) == 0 && first == 0, "the DSP core's first handle");
        QxTesting::ChildRequire(Q9_EVX_open(&second, &vector) == 0 && second == 0, "the vector core's first handle");
        QxTesting::ChildRequire(Q9_EVX_close(0) == 0 && Q9_EVX_close(0) == kInvalidHandle, "closed once");
        QxTesting::ChildRequire(Q5_EVX_close(0) == 0, "the DSP core's handle stays");
    });
}

TEST_F(Q9EvxApi, TraceEndControl)
{
    const std::uint32_t handle = Open();
    const std::size_t mark = core.mark();
    EXPECT_EQ(Q9_EVX_set_tend(handle), 0);
    EXPECT_EQ(Q9_EVX_clear_tend(handle), 0);
    EXPECT_EQ(core.access_log(mark).size(), 2u);
}

}  // namespace
}  // namespace q9_evx

namespace evx_testing {

INSTANTIATE_TYPED_TEST_SUITE_P(Q9, EvxApi, q9_evx::q9_api);

}  // namespace evx_testing
