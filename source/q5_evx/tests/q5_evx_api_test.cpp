// The exported Q5_EVX_* functions: handles, the frame's null checks, log
// lines and exceptions, calls from several threads, and a breakpoint job
// through the API as the core target builds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "evx_common/evx_api_frame.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_fixture.h"
#include "platform/environment.h"
#include "q5_evx.h"
#include "q5_unit.h"
#include "qx_testing/platform_log_capture.h"
#include "target_access.h"

namespace q5_evx {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::uint64_t kDpEvt = 0x01BC0028;
constexpr std::uint64_t kDpPc = 0x01BC0030;
constexpr std::int32_t kInvalidHandle = 29;
constexpr std::int32_t kMissing = 25;
constexpr std::int32_t kNullDescriptor = 17;

class Q5EvxApi : public evx_testing::unit_fixture<q5_unit> {
protected:
    void TearDown() override
    {
        for (std::uint32_t each : opened) {
            Q5_EVX_close(each);
        }
    }

    std::uint32_t Open()
    {
        std::uint32_t handle = 0xFFFF;
        EXPECT_EQ(Q5_EVX_open(&handle, &record), 0);
        opened.push_back(handle);
        return handle;
    }

    IpTargetAccess_t record{&core.access(), 0};
    std::vector<std::uint32_t> opened;
};

TEST_F(Q5EvxApi, HandlesAreGivenOnceAndAClosedOneIsGone)
{
    const std::uint32_t first = Open();
    EXPECT_EQ(Open(), first + 1);
    EXPECT_EQ(Q5_EVX_close(first), 0);
    EXPECT_EQ(Open(), first + 2);
    EXPECT_EQ(Q5_EVX_close(first), kInvalidHandle);
}

TEST_F(Q5EvxApi, EveryFunctionOnAClosedOrUnknownHandle)
{
    const std::uint32_t closed = Open();
    ASSERT_EQ(Q5_EVX_close(closed), 0);
    std::int32_t id = 0;
    std::uint32_t index = 0;
    std::uint32_t readout[2] = {};
    const Q5EvxStateEvent state{};
    const Q5EvxSignalEvent signal{};
    const Q5EvxCounterEvent counter{};
    const Q5EvxBusCmpEvent bus = q5_unit::program_event(0x1000);
    Q5EvxJobStatus status{};
    for (std::uint32_t handle : {closed, closed + 1000}) {
        const std::function<std::int32_t()> calls[] = {
            [&] { return Q5_EVX_close(handle); },
            [&] { return Q5_EVX_define_state_event(handle, &id, &state, 1); },
            [&] { return Q5_EVX_define_signal_event(handle, &id, -1, &signal); },
            [&] { return Q5_EVX_define_counter_event(handle, &id, &counter, &index); },
            [&] { return Q5_EVX_define_buscmp_event(handle, &id, &bus); },
            [&] { return Q5_EVX_define_expr(handle, &id, 4, 1, 2); },
            [&] { return Q5_EVX_define_action(handle, &id, 1, 1); },
            [&] { return Q5_EVX_define_job(handle, 1, 0); },
            [&] { return Q5_EVX_program_job(handle, 0); },
            [&] { return Q5_EVX_enable_all_jobs(handle); },
            [&] { return Q5_EVX_disable_all_jobs(handle); },
            [&] { return Q5_EVX_add_job(handle, &id); },
            [&] { return Q5_EVX_remove_job(handle, 0); },
            [&] { return Q5_EVX_remove_all_jobs(handle); },
            [&] { return Q5_EVX_utility_read_counter(handle, 0, readout); },
            [&] { return Q5_EVX_utility_job_status(handle, &status); },
            [&] { return Q5_EVX_set_precise_bp(handle, 0x1000, 0, 0); },
            [&] { return Q5_EVX_destroy_descriptor(handle, &id); },
        };
        for (std::size_t call = 0; call < std::size(calls); ++call) {
            EXPECT_EQ(calls[call](), kInvalidHandle) << "call " << call << " handle " << handle;
        }
        EXPECT_FALSE(Q5_EVX_is_precise_bp(handle, 0));
        EXPECT_FALSE(Q5_EVX_has_precise_bp(handle, false));
    }
    EXPECT_EQ(core.access_log(), std::vector<std::string>{});
}

TEST_F(Q5EvxApi, NullPointers)
{
    const std::uint32_t before = Open();
    std::uint32_t handle = 0xFFFF;
    EXPECT_EQ(Q5_EVX_open(&handle, nullptr), 2);
    EXPECT_EQ(Q5_EVX_open(nullptr, &record), 2);
    EXPECT_EQ(handle, 0xFFFFu);
    EXPECT_EQ(Open(), before + 1) << "the count goes on";

    const std::uint32_t live = before;
    std::int32_t id = 0;
    std::uint32_t index = 0;
    const Q5EvxCounterEvent counter{};
    const struct {
        const char* what;
        std::function<std::int32_t()> call;
        std::int32_t result;
    } cases[] = {
        {"state event", [&] { return Q5_EVX_define_state_event(live, &id, nullptr, 1); }, kMissing},
        {"signal event", [&] { return Q5_EVX_define_signal_event(live, &id, -1, nullptr); }, kMissing},
        {"counter event", [&] { return Q5_EVX_define_counter_event(live, &id, nullptr, &index); }, kMissing},
        {"counter index", [&] { return Q5_EVX_define_counter_event(live, &id, &counter, nullptr); }, kMissing},
        {"bus event", [&] { return Q5_EVX_define_buscmp_event(live, &id, nullptr); }, kMissing},
        {"read-out", [&] { return Q5_EVX_utility_read_counter(live, 0, nullptr); }, kMissing},
        {"job status", [&] { return Q5_EVX_utility_job_status(live, nullptr); }, kMissing},
        {"descriptor to destroy", [&] { return Q5_EVX_destroy_descriptor(live, nullptr); }, kNullDescriptor},
        {"descriptor out", [&] { return Q5_EVX_define_action(live, nullptr, 1, -1); }, kNullDescriptor},
        {"job out", [&] { return Q5_EVX_add_job(live, nullptr); }, 2},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.call(), row.result) << row.what;
    }
    // Nothing was taken: the counter event still finds a counter.
    EXPECT_EQ(Q5_EVX_define_counter_event(live, &id, &counter, &index), 0);
}

// The log of one process: the first handle is 0, the failure lines carry
// the value and the text of the result, from the API's own source unit.
TEST(Q5EvxApiLog, FailureLinesAndFrame)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        std::uint32_t handle = 7;
        const IpTargetAccess_t nothing{nullptr, 0};
        QxTesting::ChildRequire(Q5_EVX_open(&handle, &nothing) == 0 && handle == 0, "the first handle is 0");
        std::int32_t id = 99;
        QxTesting::ChildRequire(Q5_EVX_define_expr(handle, &id, 5, 3, 4) == 7, "an unknown operand");
        QxTesting::ChildRequire(Q5_EVX_program_job(41, 2) == kInvalidHandle, "an unknown handle");

        const std::string text = QxTesting::ReadFile(logFile);
        const std::vector<std::string> records =
            QxTesting::PlatformLogRecords(logFile, {"FE", "FX", "MD", "E"});
        const std::vector<std::string> expected = {
            "FE Q5_EVX_open|",
            "FX Q5_EVX_open|Handle number: 0",
            "FE Q5_EVX_define_expr|",
            "FE get_evx_system|",
            "FX get_evx_system|System address: 0x",
            "MD Q5_EVX_define_expr|Unable to define expression: handle=0, operation #=5, err=Memory allocation error",
            "FX Q5_EVX_define_expr|Handle number: 0",
            "FE Q5_EVX_program_job|",
            "FE get_evx_system|",
            "FX get_evx_system|System address: 0x0",
            "MD Q5_EVX_program_job|Unable to program job: handle=41, job #=2, err=Invalid handle passed to API",
            "FX Q5_EVX_program_job|Handle number: 41",
        };
        bool same = records.size() == expected.size();
        for (std::size_t line = 0; same && line < records.size(); ++line) {
            same = records[line].rfind(expected[line], 0) == 0;
        }
        std::string shown;
        for (const std::string& each : records) {
            shown += each + "\n";
        }
        QxTesting::ChildRequire(same, shown);
        QxTesting::ChildRequire(text.find(" q5_evx.cpp ") != std::string::npos, "the source unit");
        QxTesting::ChildRequire(Q5_EVX_close(handle) == 0, "close");
    });
}

TEST_F(Q5EvxApi, ResultsAreTheSameWithLoggingOff)
{
    const auto scenario = [&] {
        const std::uint32_t handle = Open();
        std::int32_t id = -1;
        std::vector<std::int32_t> results = {Q5_EVX_define_expr(handle, &id, 5, 3, 4),
                                             Q5_EVX_program_job(handle + 1000, 0), Q5_EVX_close(handle),
                                             Q5_EVX_close(handle)};
        opened.clear();
        return results;
    };
    std::vector<std::int32_t> logged;
    {
        const evx_testing::log_recorder recorder;
        logged = scenario();
        EXPECT_THAT(recorder.lines(PLATFORM_LOG_DRIVER), Contains(HasSubstr("Unable to close driver: handle=")));
    }
    const evx_testing::log_recorder silent(0);
    EXPECT_EQ(scenario(), logged);
    EXPECT_TRUE(silent.lines(~0u).empty());
}

TEST(Q5EvxApiFrame, ExceptionsBecomeResults)
{
    const evx_testing::log_recorder recorder;
    const evx_common::api_site site = EVX_API_SITE();
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw std::bad_alloc(); }), 7);
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw std::runtime_error("no such unit"); }), 2);
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw 5; }), 2);
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 TestBody: Memory allocation error", "1 TestBody: no such unit",
                            "1 TestBody: Exception encountered"));
}

// Cores open and close their handles on their own threads while others
// call on theirs.
TEST(Q5EvxApiThreads, OpensAndClosesBesideCalls)
{
    const IpTargetAccess_t nothing{nullptr, 0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int opener = 0; opener < 2; ++opener) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                std::uint32_t handle = 0;
                if (Q5_EVX_open(&handle, &nothing) != 0 || Q5_EVX_close(handle) != 0) {
                    failed = true;
                }
            }
        });
    }
    for (int caller = 0; caller < 2; ++caller) {
        threads.emplace_back([&] {
            std::uint32_t handle = 0;
            if (Q5_EVX_open(&handle, &nothing) != 0) {
                failed = true;
                return;
            }
            for (int round = 0; round < 200; ++round) {
                std::int32_t job = -1;
                if (Q5_EVX_add_job(handle, &job) != 0 || job != round || Q5_EVX_remove_job(handle, job) != 0 ||
                    Q5_EVX_is_precise_bp(handle, job)) {
                    failed = true;
                }
            }
            if (Q5_EVX_close(handle) != 0) {
                failed = true;
            }
        });
    }
    for (std::thread& each : threads) {
        each.join();
    }
    EXPECT_FALSE(failed);
}

// A halt breakpoint on one program address in the core target's order.
TEST_F(Q5EvxApi, BreakpointJobEndToEnd)
{
    const std::uint32_t handle = Open();
    std::int32_t job = -1;
    ASSERT_EQ(Q5_EVX_add_job(handle, &job), 0);
    EXPECT_EQ(job, 0);
    const Q5EvxBusCmpEvent event = q5_unit::program_event(0x1000);
    std::int32_t id = -1;
    ASSERT_EQ(Q5_EVX_define_buscmp_event(handle, &id, &event), 0);
    ASSERT_EQ(Q5_EVX_define_action(handle, &id, 1, id), 0);
    ASSERT_EQ(Q5_EVX_define_job(handle, id, job), 0);
    ASSERT_EQ(Q5_EVX_program_job(handle, job), 0);
    EXPECT_NE(unit.ownership(), 0u) << "claimed";

    unit.set_cpu_register("DBGSTAT", 1u << 14);
    unit.set_memory_word(kDpPc, 0x1000);
    unit.set_memory_word(kDpEvt, 1u << 0);  // comparator 0
    Q5EvxJobStatus status{};
    ASSERT_EQ(Q5_EVX_utility_job_status(handle, &status), 0);
    EXPECT_EQ(status.status, 2);
    EXPECT_EQ(status.job, job);
    EXPECT_EQ(status.pc, 0x1000u);

    ASSERT_EQ(Q5_EVX_remove_job(handle, job), 0);
    EXPECT_EQ(unit.ownership(), 0u) << "released";
    EXPECT_TRUE(Q5_EVX_has_precise_bp(handle, false));
}

}  // namespace
}  // namespace q5_evx
