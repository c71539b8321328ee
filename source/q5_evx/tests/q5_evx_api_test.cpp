// The exported Q5_EVX_* functions: handles, the frame's null checks, log
// lines and exceptions and calls from several threads; with the API of the
// vector-DSP core (evx_testing/api_cases.h), every function on a handle that
// is gone and a breakpoint job through the API as the core target builds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "evx_common/evx_api_frame.h"
#include "evx_testing/api_cases.h"
#include "evx_testing/log_recorder.h"
#include "platform/environment.h"
#include "q5_api.h"
#include "q5_evx.h"
#include "qx_testing/platform_log_capture.h"
#include "target_access.h"

namespace q5_evx {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// This comes back for a handle that no open gave out and for one already closed; in the log it
// reads "Invalid handle passed to API".
constexpr std::int32_t kInvalidHandle = 29;
// The handle is live, but a pointer to an event, an index, a read-out or a status is null. add_job
// and open answer a null pointer with 2 instead, so the codes cannot be merged.
constexpr std::int32_t kMissing = 25;
constexpr std::int32_t kNullDescriptor = 17;

using Q5EvxApi = evx_testing::api_fixture<q5_api>;

// Numbers come from a count that rises with each open and does not fall at a close. With the first
// two handles open and the first closed, the next open gives first + 2, so the old number cannot
// reach the newer system.
TEST_F(Q5EvxApi, HandlesAreGivenOnceAndAClosedOneIsGone)
{
    // The count belongs to the process, and other tests may have opened handles before, so the
    // checks are relative to this value and not to 0.
    const std::uint32_t first = Open();
    EXPECT_EQ(Open(), first + 1);
    EXPECT_EQ(Q5_EVX_close(first), 0);
    EXPECT_EQ(Open(), first + 2);
    EXPECT_EQ(Q5_EVX_close(first), kInvalidHandle);
}

TEST_F(Q5EvxApi, NullPointers)
{
    const std::uint32_t before = Open();
    // A value that open would hardly give, so that the check below shows the failed opens left the
    // caller's variable alone.
    std::uint32_t handle = 0xFFFF;
    EXPECT_EQ(Q5_EVX_open(&handle, nullptr), 2);
    EXPECT_EQ(Q5_EVX_open(nullptr, &record), 2);
    EXPECT_EQ(handle, 0xFFFFu);
    // Neither refused open used up a number.
    EXPECT_EQ(Open(), before + 1) << "the count goes on";

    const std::uint32_t live = before;
    std::int32_t id = 0;
    std::uint32_t index = 0;
    const Q5EvxCounterEvent counter{};
    // Each row passes one null pointer and is otherwise called on the live handle. The calls are
    // wrapped so that they run in the loop, in table order, and a mismatch is shown with the row's
    // label.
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
    // A process of its own is needed because handle 0 exists only where nothing was opened before,
    // and because the record list below is compared in full.
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        std::uint32_t handle = 7;
        const IpTargetAccess_t nothing{nullptr, 0};
        QxTesting::ChildRequire(Q5_EVX_open(&handle, &nothing) == 0 && handle == 0, "the first handle is 0");
        std::int32_t id = 99;
        // No descriptor has been defined, so operands 3 and 4 are both unknown. The result is 7,
        // whose text in the log is "Memory allocation error".
        QxTesting::ChildRequire(Q5_EVX_define_expr(handle, &id, 5, 3, 4) == 7, "an unknown operand");
        QxTesting::ChildRequire(Q5_EVX_program_job(41, 2) == kInvalidHandle, "an unknown handle");

        const std::string text = QxTesting::ReadFile(logFile);
        const std::vector<std::string> records =
            QxTesting::PlatformLogRecords(logFile, {"FE", "FX", "MD", "E"});
        // These are beginnings of records. The address of a live system differs from run to run,
        // so its line stops after "0x", while the lookup of handle 41 finds nothing and must go on
        // with "0x0". The lookup's own entry and exit stand between the entry of the API function
        // and its failure line.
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
        // Comparing the sizes first keeps the index into expected within range, and the loop ends
        // at the first record that differs.
        bool same = records.size() == expected.size();
        for (std::size_t line = 0; same && line < records.size(); ++line) {
            // rfind with position 0 can match only at the start, which makes it a test for a
            // prefix.
            same = records[line].rfind(expected[line], 0) == 0;
        }
        std::string shown;
        for (const std::string& each : records) {
            shown += each + "\n";
        }
        // On a mismatch the whole list of records is the message, as the position alone would not
        // tell what was logged.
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
        // Four results in order: an unknown operand, an unknown handle, a good close and a second
        // close of the same handle. The handle itself is left out because it differs between the
        // two runs.
        std::vector<std::int32_t> results = {Q5_EVX_define_expr(handle, &id, 5, 3, 4),
                                             Q5_EVX_program_job(handle + 1000, 0), Q5_EVX_close(handle),
                                             Q5_EVX_close(handle)};
        opened.clear();
        return results;
    };
    std::vector<std::int32_t> logged;
    {
        // The block ends this recorder before the silent one is set up, so the two do not overlap.
        const evx_testing::log_recorder recorder;
        logged = scenario();
        EXPECT_THAT(recorder.lines(PLATFORM_LOG_DRIVER), Contains(HasSubstr("Unable to close driver: handle=")));
    }
    // With a mask of 0 no level is on; the check below asks for all levels and must still find no
    // line.
    const evx_testing::log_recorder silent(0);
    EXPECT_EQ(scenario(), logged);
    EXPECT_TRUE(silent.lines(~0u).empty());
}

TEST(Q5EvxApiFrame, ExceptionsBecomeResults)
{
    const evx_testing::log_recorder recorder;
    // The site is taken inside the test, so the lines carry TestBody, the function that GoogleTest
    // generates for a test.
    const evx_common::api_site site = EVX_API_SITE();
    // An allocation failure has a result of its own, 7. Other standard exceptions give 2 and log
    // their what() text, and a thrown int gives 2 with a fixed text, so nothing is thrown out of
    // the guard.
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw std::bad_alloc(); }), 7);
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw std::runtime_error("no such unit"); }), 2);
    EXPECT_EQ(evx_common::api_guard(site, []() -> std::int32_t { throw 5; }), 2);
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_ERROR),
                ElementsAre("1 TestBody: Memory allocation error", "1 TestBody: no such unit",
                            "1 TestBody: Exception encountered"));
}

// The failure line of the frame: every result but 0 up to 87, negative ones
// too, with the result's text.
TEST(Q5EvxApiFrame, EveryResultBut0UpTo87WritesAFailureLine)
{
    // An empty type is enough: the frame hands whatever the lookup finds to the body without using
    // it.
    struct no_system {};
    no_system system;
    const struct {
        std::int32_t result;
        const char* text;  // null: no failure line
    } rows[] = {
        {0, nullptr},
        {1, "Hardware does not match intended software"},
        {kInvalidHandle, "Invalid handle passed to API"},
        {87, "Undefined Error"},
        {88, nullptr},
        {-1, "Undefined Error"},
        {INT_MIN, "Undefined Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        // A new recorder for each row keeps the lines of earlier rows out of the exact comparison.
        const evx_testing::log_recorder recorder;
        // The lookup ignores the handle and finds the system each time, so the result can come
        // only from the body. 3 and 5 are the handle and the value that the failure line has to
        // show.
        const std::int32_t result = evx_common::api_call(
            EVX_API_SITE(), {"Unable to test", "value"}, 3, 5, [&](std::int32_t) { return &system; },
            [&](no_system&) { return row.result; });
        EXPECT_EQ(result, row.result);
        if (row.text != nullptr) {
            EXPECT_THAT(recorder.lines(PLATFORM_LOG_DRIVER),
                        ElementsAre(std::string("128 TestBody: Unable to test: handle=3, value=5, err=") + row.text));
        } else {
            EXPECT_THAT(recorder.lines(PLATFORM_LOG_DRIVER), IsEmpty());
        }
    }
}

// Cores open and close their handles on their own threads while others
// call on theirs.
TEST(Q5EvxApiThreads, OpensAndClosesBesideCalls)
{
    const IpTargetAccess_t nothing{nullptr, 0};
    // Four threads may set this flag, so it is atomic; the one check is made on the main thread
    // after they have ended.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int opener = 0; opener < 2; ++opener) {
        // These threads add and remove handles while the callers below look theirs up, 200 rounds
        // each.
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
            // Each caller works on a handle of its own, so the threads share the handle list but
            // no system.
            std::uint32_t handle = 0;
            if (Q5_EVX_open(&handle, &nothing) != 0) {
                failed = true;
                return;
            }
            for (int round = 0; round < 200; ++round) {
                std::int32_t job = -1;
                // A system numbers its jobs from 0 and does not reuse a removed number: in round 5
                // the new job is 5 although 0 to 4 are gone. The checks run from left to right, so
                // the last one asks about a job already removed.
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
        // The threads hold references to locals of this test, so all must end before it returns.
        each.join();
    }
    EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace q5_evx

namespace evx_testing {

INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxApi, q5_evx::q5_api);

}  // namespace evx_testing
