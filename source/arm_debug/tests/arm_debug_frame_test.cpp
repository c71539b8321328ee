// The frame of the interface's functions: what an exception, a result and an
// unknown handle turn into, and the failure line each function writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>

#include "arm_debug_frame.h"
#include "ip_driver_error.h"
#include "arm_system_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ArmDebugTesting::MessagesAt;

using Frame = ArmSystemTest;

// One body of work for arm_debug_call and what the frame has to make of it.
struct FrameRow {
    const char* what;
    std::function<int(arm_debug_system_t&)> work;
    int result;
    // The complete list of messages at error level, in order; empty means that none may appear.
    std::vector<std::string> errors;
    bool failure_line;
};

// Each row runs twice: once directly for the returned code and once under Record for the log.
// Record runs its function in a child process, so the code returned there does not reach this
// test.
TEST_F(Frame, ExceptionsBecomeTwoAndEveryResultBut0UpTo87WritesAFailureLine)
{
    const int handle = Open(SystemKind::None);
    // The lambdas that throw spell out int, since a body without a return would give void and not
    // fit the type of work. A range_error keeps its own text through its base class, while the int
    // 5 is no std::exception and gets a fixed text. The codes stand on both sides of the limits:
    // 87 writes a failure line and 88 does not, 0 writes none and -1 does.
    const FrameRow rows[] = {
        {"invalid_argument", [](arm_debug_system_t&) -> int { throw std::invalid_argument("bad request"); }, 2,
         {"bad request"}, true},
        {"runtime_error", [](arm_debug_system_t&) -> int { throw std::runtime_error("no such register"); }, 2,
         {"no such register"}, true},
        {"a derived type", [](arm_debug_system_t&) -> int { throw std::range_error("past the end"); }, 2,
         {"past the end"}, true},
        {"another type", [](arm_debug_system_t&) -> int { throw 5; }, 2, {"Exception encountered"}, true},
        {"success", [](arm_debug_system_t&) { return 0; }, 0, {}, false},
        {"87", [](arm_debug_system_t&) { return 87; }, 87, {}, true},
        {"88", [](arm_debug_system_t&) { return 88; }, 88, {}, false},
        {"-1", [](arm_debug_system_t&) { return -1; }, -1, {}, true},
        {"the most negative", [](arm_debug_system_t&) { return INT_MIN; }, INT_MIN, {}, true},
    };
    for (const FrameRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(arm_debug_call(ARM_DEBUG_SITE("Unable to test"), handle, row.work), row.result);
        const auto records = Record([&] { arm_debug_call(ARM_DEBUG_SITE("Unable to test"), handle, row.work); });
        EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ::testing::ElementsAreArray(row.errors));
        const auto failures = MessagesAt(records, PLATFORM_LOG_DRIVER);
        if (row.failure_line) {
            // Just the start is compared, because the text after err= depends on the code; for
            // handle 5 the start is "Unable to test: handle=5, err=". ElementsAre also demands
            // that there is exactly one such line.
            EXPECT_THAT(failures, ElementsAre(::testing::StartsWith("Unable to test: handle=" +
                                                                    std::to_string(handle) + ", err=")));
        } else {
            EXPECT_THAT(failures, IsEmpty());
        }
        // The exit line with the handle is expected in each row, also after an exception. Contains
        // allows other exit lines beside it.
        EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_FUNCTION_EXIT),
                    ::testing::Contains("Handle number: " + std::to_string(handle)));
    }
}

TEST_F(Frame, AnUnknownHandleAnswers29WithoutRunningTheWork)
{
    const int handle = Open(SystemKind::None);
    ASSERT_EQ(ARM_DEBUG_close(handle), 0);
    // Set through a reference, so the call below must run in the test's own process: under Record
    // the child would change its own copy, and the flag would stay false here whatever happened.
    bool ran = false;
    EXPECT_EQ(arm_debug_call(ARM_DEBUG_SITE("Unable to test"), handle, [&](arm_debug_system_t&) {
                  ran = true;
                  return 0;
              }),
              29);
    EXPECT_FALSE(ran);

    // Also where a null pointer preset 2.
    const auto records = Record([&] { ARM_DEBUG_pmu_add(handle, nullptr, nullptr); });
    // The null pointers are still reported at error level, but the unknown handle decides the
    // result: the failure line names the handle, and the direct call at the end answers 29 and not
    // 2.
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ElementsAre("Invalid argument(s)"));
    EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_DRIVER),
                ElementsAre("Unable to add pmu counter: handle=" + std::to_string(handle) +
                            ", err=Invalid handle passed to API"));
    EXPECT_EQ(ARM_DEBUG_pmu_add(handle, nullptr, nullptr), 29);
}

// One failing call, the kind of system it is made on and the log it has to leave.
struct FailureLineRow {
    const char* what;
    SystemKind kind;
    std::function<int(int)> call;
    int result;
    const char* line;  // up to ": handle="
    // Messages at error level, in order. A null pointer can leave two: a general one and one that
    // names the record.
    std::vector<std::string> errors;
};

TEST_F(Frame, EachFunctionWritesItsOwnFailureLine)
{
    // The lines are compared as they are written, also where they differ from the function's name:
    // ARM_DEBUG_V7M_itm_enable writes "ARM_DEBUG_itm_enable failure". The rows with null pointers
    // show which check decides: ARM_DEBUG_pmu_add answers 2 with two error messages on the R5F,
    // but 52 with the general message alone on a system without a monitor.
    const FailureLineRow rows[] = {
        {"rscsel on a PTM", SystemKind::Ptm,
         [](int handle) { return ARM_DEBUG_etm_set_rscsel(handle, 0, {}); }, 68,
         "ARM_DEBUG_etm_set_rscsel_single failure", {}},
        {"an ETM function by its name", SystemKind::None, [](int handle) { return ARM_DEBUG_etm_enable(handle); }, 67,
         "ARM_DEBUG_etm_enable failure", {}},
        {"ITM trace id without an ITM", SystemKind::None,
         [](int handle) { return ARM_DEBUG_V7M_itm_set_trace_id(handle, 16); }, 61,
         "ARM_DEBUG_itm_set_trace_id failure", {}},
        {"trace enable without an ITM", SystemKind::None, [](int handle) { return ARM_DEBUG_V7M_trace_enable(handle); },
         61, "ARM_DEBUG_V7M_trace_enable failure", {}},
        {"ITM enable", SystemKind::None, [](int handle) { return ARM_DEBUG_V7M_itm_enable(handle); }, 61,
         "ARM_DEBUG_itm_enable failure", {}},
        {"ITM stimulus ports without a record", SystemKind::CortexM,
         [](int handle) { return ARM_DEBUG_V7M_itm_sp_program(handle, nullptr); }, 2,
         "ARM_DEBUG_V7M_itm_sp_program failure", {"arm_debug_v7m_itm_control_t is NULL"}},
        {"ITM timestamps", SystemKind::None, [](int handle) { return ARM_DEBUG_V7M_itm_ts_program(handle, nullptr); },
         61, "ARM_DEBUG_V7M_itm_ts_program failure", {}},
        {"DWT watchpoint, with its blank", SystemKind::None,
         [](int handle) { return ARM_DEBUG_V7M_dwt_add_watchpoint(handle, nullptr, nullptr); }, 55,
         "Unable to add watchpoint ", {}},
        {"DWT counter, the pmu's text", SystemKind::CortexM,
         [](int handle) { return ARM_DEBUG_V7M_dwt_add_counter(handle, nullptr, nullptr); }, 2,
         "Unable to add pmu counter",
         {"Invalid argument(s)", "arm_debug_dwt_counter_config_t or arm_debug_resource_t pointer was NULL"}},
        {"DWT trace request", SystemKind::None,
         [](int handle) { return ARM_DEBUG_V7M_dwt_add_trace(handle, nullptr, nullptr); }, 55,
         "Unable to add trace request", {}},
        {"DWT comparator without a value pointer", SystemKind::CortexM,
         [](int handle) { return ARM_DEBUG_V7M_dwt_read_comparator(handle, 0, nullptr); }, 2,
         "Unable to read DWT comparator", {"comparator value pointer was NULL"}},
        {"R5F breakpoint removal", SystemKind::None,
         [](int handle) { return ARM_DEBUG_R5_core_remove_breakpoint(handle, 0); }, 63,
         "Unable to remove breakpoint", {}},
        {"A53 breakpoint removal on an R5F", SystemKind::R5F,
         [](int handle) { return ARM_DEBUG_A53_core_remove_breakpoint(handle, 0); }, 64,
         "Unable to remove breakpoint", {}},
        {"pmu without a record", SystemKind::R5F,
         [](int handle) { return ARM_DEBUG_pmu_add(handle, nullptr, nullptr); }, 2, "Unable to add pmu counter",
         {"Invalid argument(s)", "arm_debug_pmu_config_t or arm_debug_resource_t pointer was NULL"}},
        {"pmu without a record or a monitor", SystemKind::None,
         [](int handle) { return ARM_DEBUG_pmu_add(handle, nullptr, nullptr); }, 52, "Unable to add pmu counter",
         {"Invalid argument(s)"}},
        {"an acquire without an out pointer", SystemKind::R5F,
         [](int handle) { return ARM_DEBUG_etm_acquire_rsc(handle, e_ETM_RSC_TRACE_ENABLE, nullptr); }, 2,
         "ARM_DEBUG_etm_acquire_rsc failure", {"arm_debug_resource_t pointer was NULL"}},
        {"an instance without an out pointer", SystemKind::A53,
         [](int handle) { return ARM_DEBUG_etm_get_rsc_instance(handle, 0, nullptr); }, 2,
         "ARM_DEBUG_etm_get_rsc_instance failure", {"instance pointer was NULL"}},
    };
    for (const FailureLineRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row opens its own system, because the rows need different kinds.
        const int handle = Open(row.kind);
        const auto records = Record([&] { row.call(handle); });
        EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_ERROR), ::testing::ElementsAreArray(row.errors));
        char text[128];
        // The end of the line is looked up from the row's code, so the table holds codes and not
        // their texts.
        ip_driver_error_text(row.result, text, sizeof(text));
        // The whole line must match. For handle 7 the DWT watchpoint row, whose text ends in a
        // blank, has to start with "Unable to add watchpoint : handle=7, err=".
        EXPECT_THAT(MessagesAt(records, PLATFORM_LOG_DRIVER),
                    ElementsAre(std::string(row.line) + ": handle=" + std::to_string(handle) + ", err=" + text));
        // The recorded call ran in the child process, so it is made again here, where its code can
        // be checked.
        EXPECT_EQ(row.call(handle), row.result);
    }
}

}  // namespace
}  // namespace ArmDebugTests
