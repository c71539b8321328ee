// Null bundles and null request records are refused with texts that name
// what was missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "arm_core_A15.h"
#include "arm_core_A53.h"
#include "arm_core_R5F.h"
#include "arm_debug_fixture.h"
#include "arm_pmu.h"
#include "arm_v7m_dwt.h"
#include "arm_v7m_fpb.h"
#include "arm_v7m_itm.h"

namespace ArmDebugTests {
namespace {

// Runs a table of calls that each lack one required pointer and checks that std::invalid_argument
// is thrown with the exact expected text. A row holds a label, a callable and the text; the single
// test body hands the fixture's bundle to the callable and compares the message. Rows about a
// missing bundle ignore that argument and construct the object with nullptr. The other rows build
// a short-lived object on the real bundle and leave out a request, id or result pointer.
struct NullRequest {
    const char* description;
    std::function<void(TargetAccess_t*)> call;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NullRequest. Without it a failing row would be shown as raw bytes instead of its description.
void PrintTo(const NullRequest& row, std::ostream* out)
{
    *out << row.description;
}

// The fixture supplies the bundle and WithParamInterface the row, so a new case needs a table
// entry and no new test body.
class NullRequests : public ArmDebugTest, public ::testing::WithParamInterface<NullRequest> {};

TEST_P(NullRequests, AreRefusedByName)
{
    // Only std::invalid_argument is caught. Another exception type escapes the body and GoogleTest
    // reports it as a failure, so the type is checked along with the text.
    try {
        GetParam().call(access.get());
        // Reached only when the call returns normally. Without this line a request that was
        // accepted by mistake would pass the test.
        ADD_FAILURE() << "not refused";
    } catch (const std::invalid_argument& error) {
        // The whole text must match, so rewording a message in a driver means changing its rows
        // here too.
        EXPECT_STREQ(error.what(), GetParam().text);
    }
}

// It has static storage because the lambdas capture nothing and could not use a local variable.
// The rows need it just as a non-null id pointer, so that the missing request record is the sole
// reason for refusal; its value is never checked.
arm_debug_resource_t id;

// Where a call takes a request and an id, one text covers both pointers, so rows that omit either
// one expect the same message. The counter status row uses 0x30000008 on a new object that has
// handed out no counters, yet expects the null text, so the pointer has to be checked before an
// unknown id is reported.
INSTANTIATE_TEST_SUITE_P(
    CoresAndPerformanceMonitors, NullRequests,
    ::testing::Values(
        NullRequest{"Armv7 PMU without a bundle", [](TargetAccess_t*) { arm_pmu_v2(nullptr, 1, false, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"Armv8 PMU without a bundle, asked for register mode",
                    [](TargetAccess_t*) { arm_pmu_v3(nullptr, 2, true, 0); }, "Pointer to Target Adapter was NULL"},
        NullRequest{"A53 core without a bundle", [](TargetAccess_t*) { arm_core_A53(nullptr, 1, false, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"R5F core without a bundle", [](TargetAccess_t*) { arm_core_R5F(nullptr, 3, false, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"A15 core without a bundle", [](TargetAccess_t*) { arm_core_A15(nullptr, 2, false, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"CPU registers without a bundle", [](TargetAccess_t*) { arm_cpu_reg_A15(nullptr, 2, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"counter", [](TargetAccess_t* access) { arm_pmu_v2(access, 1, false, 0).add_counter(nullptr, &id); },
                    "arm_debug_pmu_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"counter id",
                    [](TargetAccess_t* access) {
                        // A real record is passed so that the null id pointer is the only thing
                        // missing.
                        const arm_debug_pmu_config_t config{0, 0};
                        arm_pmu_v3(access, 2, false, 0).add_counter(&config, nullptr);
                    },
                    "arm_debug_pmu_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"counter status",
                    [](TargetAccess_t* access) { arm_pmu_v3(access, 2, false, 0).read_counter(0x30000008, nullptr); },
                    "arm_debug_pmu_counter_status_t pointer was NULL"},
        NullRequest{"A53 breakpoint",
                    [](TargetAccess_t* access) { arm_core_A53(access, 1, false, 0).add_breakpoint(nullptr, &id); },
                    "arm_debug_a5x_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"A53 watchpoint id",
                    [](TargetAccess_t* access) {
                        // Empty braces zero the record. Its contents do not matter as long as the
                        // null id is refused before they are judged.
                        const arm_debug_a5x_core_watchpoint_config_t config{};
                        arm_core_A53(access, 1, false, 0).add_watchpoint(&config, nullptr);
                    },
                    "arm_debug_a5x_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"R5F breakpoint id",
                    [](TargetAccess_t* access) {
                        // As with the A53 watchpoint, a zeroed record leaves the id pointer as the
                        // one null argument.
                        const arm_debug_r5_core_breakpoint_config_t config{};
                        arm_core_R5F(access, 3, false, 0).add_breakpoint(&config, nullptr);
                    },
                    "arm_debug_r5_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"R5F watchpoint",
                    [](TargetAccess_t* access) { arm_core_R5F(access, 3, false, 0).add_watchpoint(nullptr, &id); },
                    "arm_debug_r5_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL"}));

// Both instantiations feed the same test body, so their prefixes must differ; this one is empty
// and the other is named. The units are given base address 0, and the expected refusals do not
// depend on a real unit being there. The rows for counter status 0x40010001 and comparator 0
// expect the null text although nothing was added first.
INSTANTIATE_TEST_SUITE_P(
    , NullRequests,
    ::testing::Values(
        NullRequest{"FPB without a bundle", [](TargetAccess_t*) { arm_v7m_fpb(nullptr, 1, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"BPU without a bundle", [](TargetAccess_t*) { arm_v6m_bpu(nullptr, 3, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"DWT without a bundle", [](TargetAccess_t*) { arm_v7m_dwt(nullptr, 1, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"Armv8-M DWT without a bundle", [](TargetAccess_t*) { arm_v8m_dwt(nullptr, 2, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"ITM without a bundle", [](TargetAccess_t*) { arm_v7m_itm(nullptr, 1, 0); },
                    "Pointer to Target Adapter was NULL"},
        NullRequest{"breakpoint",
                    [](TargetAccess_t* access) { arm_v7m_fpb(access, 1, 0).add_breakpoint(nullptr, &id); },
                    "arm_debug_fpb_breakpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"breakpoint id",
                    [](TargetAccess_t* access) {
                        // Address 0x1000 with size 16 is an ordinary halfword request, so the
                        // address and size give no other ground for refusal.
                        const arm_debug_fpb_breakpoint_config_t config{0x1000, 16};
                        arm_v8m_fpb(access, 2, 0).add_breakpoint(&config, nullptr);
                    },
                    "arm_debug_fpb_breakpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"counter", [](TargetAccess_t* access) { arm_v7m_dwt(access, 1, 0).add_counter(nullptr, &id); },
                    "arm_debug_dwt_counter_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"counter status",
                    [](TargetAccess_t* access) { arm_v7m_dwt(access, 1, 0).read_counter(0x40010001, nullptr); },
                    "arm_debug_dwt_counter_status_t pointer was NULL"},
        NullRequest{"watchpoint",
                    [](TargetAccess_t* access) { arm_v7m_dwt(access, 1, 0).add_watchpoint(nullptr, &id); },
                    "arm_debug_dwt_watchpoint_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"comparator value",
                    [](TargetAccess_t* access) { arm_v7m_dwt(access, 1, 0).read_comparator(0, nullptr); },
                    "DWT comparator value pointer was NULL"},
        NullRequest{"trace request",
                    [](TargetAccess_t* access) {
                        // A zeroed trace request is enough, since the expected text concerns the
                        // pointers and not the fields.
                        const arm_debug_dwt_trace_config_t config{};
                        arm_v7m_dwt(access, 1, 0).add_trace(&config, nullptr);
                    },
                    "arm_debug_dwt_trace_config_t or arm_debug_resource_t pointer was NULL"},
        NullRequest{"stimulus ports",
                    [](TargetAccess_t* access) { arm_v7m_itm(access, 1, 0).program_stimulus_ports(nullptr); },
                    "arm_debug_v7m_itm_control_t is NULL"},
        NullRequest{"timestamps",
                    [](TargetAccess_t* access) { arm_v8m_itm(access, 2, 0).program_timestamps(nullptr); },
                    "arm_debug_v7m_itm_timestamp_t is NULL"}));

}  // namespace
}  // namespace ArmDebugTests
