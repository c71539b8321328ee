// The exported Q9_EVX_* functions where they differ from the DSP core's
// (q5_evx_api_test.cpp, which covers the shared frame): the open record, the
// three functions of their own, a handle count of their own, and a
// breakpoint job through the API.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evx_testing/unit_fixture.h"
#include "q5_evx.h"
#include "q9_evx.h"
#include "q9_unit.h"
#include "qx_testing/in_child_process.h"
#include "target_access.h"

namespace q9_evx {
namespace {

constexpr std::uint64_t kBreakpointBase = 0x04200000;
constexpr std::uint64_t kTraceControlBase = 0x04300000;
constexpr std::uint64_t kDbgStat = kBreakpointBase + 0x14;
constexpr std::int32_t kInvalidHandle = 29;
constexpr std::int32_t kMissing = 25;

class Q9EvxApi : public evx_testing::unit_fixture<q9_unit> {
protected:
    void TearDown() override
    {
        for (std::uint32_t each : opened) {
            Q9_EVX_close(each);
        }
    }

    std::uint32_t Open()
    {
        std::uint32_t handle = 0xFFFF;
        EXPECT_EQ(Q9_EVX_open(&handle, &params), 0);
        opened.push_back(handle);
        return handle;
    }

    Q9EvxOpenParams params{&core.access(), &core.access(), kBreakpointBase, kUnitBase, kTraceControlBase, 0};
    std::vector<std::uint32_t> opened;
};

TEST_F(Q9EvxApi, EveryFunctionOnAClosedOrUnknownHandle)
{
    const std::uint32_t closed = Open();
    ASSERT_EQ(Q9_EVX_close(closed), 0);
    std::int32_t id = 0;
    std::uint32_t index = 0;
    std::uint32_t readout[2] = {};
    const Q9EvxStateEvent state{};
    const Q5EvxSignalEvent signal{};
    const Q5EvxCounterEvent counter{};
    const Q9EvxAppCtxtEvent context{};
    const Q9EvxBusCmpEvent bus = q9_unit::program_event(0x1000);
    Q9EvxJobStatus status{};
    for (std::uint32_t handle : {closed, closed + 1000}) {
        const std::function<std::int32_t()> calls[] = {
            [&] { return Q9_EVX_close(handle); },
            [&] { return Q9_EVX_define_state_event(handle, &id, &state, 1); },
            [&] { return Q9_EVX_define_signal_event(handle, &id, -1, &signal); },
            [&] { return Q9_EVX_define_counter_event(handle, &id, &counter, &index); },
            [&] { return Q9_EVX_define_appctxt_event(handle, &id, &context); },
            [&] { return Q9_EVX_define_buscmp_event(handle, &id, &bus); },
            [&] { return Q9_EVX_define_expr(handle, &id, 4, 1, 2); },
            [&] { return Q9_EVX_define_action(handle, &id, 1, 1); },
            [&] { return Q9_EVX_define_job(handle, 1, 0); },
            [&] { return Q9_EVX_program_job(handle, 0); },
            [&] { return Q9_EVX_enable_all_jobs(handle); },
            [&] { return Q9_EVX_disable_all_jobs(handle); },
            [&] { return Q9_EVX_add_job(handle, &id); },
            [&] { return Q9_EVX_remove_job(handle, 0); },
            [&] { return Q9_EVX_remove_all_jobs(handle); },
            [&] { return Q9_EVX_utility_read_counter(handle, 0, readout); },
            [&] { return Q9_EVX_utility_job_status(handle, &status); },
            [&] { return Q9_EVX_set_precise_bp(handle, 0x100000000ull, 0, 0); },
            [&] { return Q9_EVX_set_tend(handle); },
            [&] { return Q9_EVX_clear_tend(handle); },
            [&] { return Q9_EVX_destroy_descriptor(handle, &id); },
        };
        for (std::size_t call = 0; call < std::size(calls); ++call) {
            EXPECT_EQ(calls[call](), kInvalidHandle) << "call " << call << " handle " << handle;
        }
        EXPECT_FALSE(Q9_EVX_is_precise_bp(handle, 0));
        EXPECT_FALSE(Q9_EVX_has_precise_bp(handle, false));
    }
    EXPECT_EQ(core.access_log(), std::vector<std::string>{});
}

TEST_F(Q9EvxApi, NullPointersAndBundlesThatReachNothing)
{
    const std::uint32_t live = Open();
    std::uint32_t handle = 0xFFFF;
    EXPECT_EQ(Q9_EVX_open(&handle, nullptr), 2);
    EXPECT_EQ(Q9_EVX_open(nullptr, &params), 2);
    EXPECT_EQ(Open(), live + 1) << "the count goes on";
    std::int32_t id = 0;
    EXPECT_EQ(Q9_EVX_define_appctxt_event(live, &id, nullptr), kMissing);
    EXPECT_EQ(Q9_EVX_define_state_event(live, &id, nullptr, 1), kMissing);
    EXPECT_EQ(Q9_EVX_utility_job_status(live, nullptr), kMissing);

    // Without bundles the resources access nothing and answer success.
    params.register_access = params.memory_access = nullptr;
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

// A halt breakpoint on one program address in the core target's order.
TEST_F(Q9EvxApi, BreakpointJobEndToEnd)
{
    const std::uint32_t handle = Open();
    std::int32_t job = -1;
    ASSERT_EQ(Q9_EVX_add_job(handle, &job), 0);
    const Q9EvxBusCmpEvent event = q9_unit::program_event(0x1000);
    std::int32_t id = -1;
    ASSERT_EQ(Q9_EVX_define_buscmp_event(handle, &id, &event), 0);
    ASSERT_EQ(Q9_EVX_define_action(handle, &id, 1, id), 0);
    ASSERT_EQ(Q9_EVX_define_job(handle, id, job), 0);
    ASSERT_EQ(Q9_EVX_program_job(handle, job), 0);
    EXPECT_NE(unit.ownership(), 0u) << "claimed";

    unit.set_memory_word(kDbgStat, 1u << 14);
    unit.set_memory_word(kUnitBase + 0x10, 1u);  // comparator 0
    unit.set_memory_word(kUnitBase + 0x14, 0x1000);
    unit.set_memory_word(kUnitBase + 0x18, 0);
    Q9EvxJobStatus status{};
    ASSERT_EQ(Q9_EVX_utility_job_status(handle, &status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    EXPECT_EQ(status.pc, 0x1000u);

    ASSERT_EQ(Q9_EVX_remove_job(handle, job), 0);
    EXPECT_EQ(unit.ownership() & 0x6u, 0u) << "released";
}

}  // namespace
}  // namespace q9_evx
