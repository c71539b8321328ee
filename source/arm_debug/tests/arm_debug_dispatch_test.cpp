// Which unit each function of the interface needs, per kind of system: the
// code a system without it answers, 68 where the trace unit's type does not
// serve the function, and 29 for a handle that is not open. Cells that reach
// a unit are left to the unit's own tests and to the scenarios.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "arm_system_fixture.h"

namespace ArmDebugTests {
namespace {

// The loop over the rows skips a cell with this value without calling the function, so the value
// must differ from the codes that cells expect.
constexpr int U = -1;  // reaches the unit: not checked here

// Columns: none, Cortex-M, R5F with ETMv3.3, A53 with ETMv4, PTM, A15 core,
// a closed handle.
constexpr std::size_t kColumns = 7;
// The position here is the column number: kKinds[2] is R5F, and its answers stand in expected[2]
// of each row. There are six entries for seven columns, because the last column is a system that
// was opened and closed again. A new kind must go in at the same place here, in the tables below
// and in ColumnName.
constexpr SystemKind kKinds[] = {SystemKind::None, SystemKind::CortexM, SystemKind::R5F,
                                 SystemKind::A53,  SystemKind::Ptm,     SystemKind::A15};

struct DispatchRow {
    const char* function;
    // Takes the handle and nothing else; the lambda fills in the function's other arguments, so
    // that functions with different parameters fit one table.
    std::function<int(int)> call;
    // Indexed by column. An initializer with fewer than seven values still compiles and leaves
    // zeros at the end, which the test would read as an expected 0.
    std::array<int, kColumns> expected;
};

// Records whose pointers are valid, so that no function presets 2.
arm_debug_pmu_config_t pmu_config{};
arm_debug_pmu_counter_status_t pmu_status{};
arm_debug_r5_core_breakpoint_config_t r5_breakpoint{};
arm_debug_r5_core_watchpoint_config_t r5_watchpoint{};
arm_debug_a5x_core_breakpoint_config_t a53_breakpoint{};
arm_debug_a5x_core_watchpoint_config_t a53_watchpoint{};
arm_debug_a15_core_breakpoint_config_t a15_breakpoint{};
arm_debug_a15_core_watchpoint_config_t a15_watchpoint{};
arm_debug_fpb_breakpoint_config_t fpb_breakpoint{};
arm_debug_v7m_itm_control_t itm_control{};
arm_debug_v7m_itm_timestamp_t itm_timestamps{};
arm_debug_dwt_counter_config_t dwt_counter{};
arm_debug_dwt_counter_status_t dwt_status{};
arm_debug_dwt_watchpoint_config_t dwt_watchpoint{};
arm_debug_dwt_trace_config_t dwt_trace{};
// Targets for the results; what the calls write here is not checked. The lambdas in the table
// capture nothing and can still use these variables and the records above because they have static
// storage.
arm_debug_resource_t out_id;
int32_t out_instance;
uint64_t out_value;
uint32_t out_comparator;

// The trace unit's functions: 67 without one, by type after discovery.
constexpr std::array<int, kColumns> Etm(int etm_3p3, int etm_4, int ptm)
{
    // The arguments fill the three columns with a trace unit. Etm(68, 71, 68) gives {67, 67, 68,
    // 71, 68, 67, 29}: the A15 core column answers 67 like the first two, and the closed handle
    // answers 29 whatever the arguments are.
    return {67, 67, etm_3p3, etm_4, ptm, 67, 29};
}

constexpr std::array<int, kColumns> kPmu = {52, 52, U, U, 52, 52, 29};
// In the three core tables 63 stands in the same columns: none, Cortex-M and PTM. 64 stands where
// one of the other two tables has U, so a core of another type is told apart from no core.
constexpr std::array<int, kColumns> kR5Core = {63, 63, U, 64, 63, 64, 29};
constexpr std::array<int, kColumns> kA53Core = {63, 63, 64, U, 63, 64, 29};
constexpr std::array<int, kColumns> kA15Core = {63, 63, 64, 64, 63, U, 29};
// Serves the breakpoint rows and also the ITM and V7M_trace_enable rows, which answer 61 on an
// open system other than the Cortex-M one.
constexpr std::array<int, kColumns> kFpb = {61, U, 61, 61, 61, 61, 29};
constexpr std::array<int, kColumns> kDwt = {55, U, 55, 55, 55, 55, 29};

// Each name is the function's without ARM_DEBUG_. It labels a failed check, and the DWT test picks
// its rows by the prefix "V7M_dwt", so those rows must keep it. The rows of a column run in this
// order on one handle, so a setting made by a call that answers 0 may still be there for the rows
// after it.
const DispatchRow kRows[] = {
    {"etm_acquire_rsc", [](int h) { return ARM_DEBUG_etm_acquire_rsc(h, 1, &out_id); }, Etm(U, U, U)},
    {"etm_get_rsc_instance", [](int h) { return ARM_DEBUG_etm_get_rsc_instance(h, 0, &out_instance); },
     Etm(68, 71, 68)},
    {"etm_release_rsc", [](int h) { return ARM_DEBUG_etm_release_rsc(h, 0); }, Etm(U, U, U)},
    {"etm_set_trace_id", [](int h) { return ARM_DEBUG_etm_set_trace_id(h, 5); }, Etm(0, 0, 0)},
    {"etm_set_trace_options", [](int h) { return ARM_DEBUG_etm_set_trace_options(h, {}); }, Etm(68, 0, 68)},
    {"etm_program_etm", [](int h) { return ARM_DEBUG_etm_program_etm(h, {}); }, Etm(U, U, U)},
    {"etm_enable", [](int h) { return ARM_DEBUG_etm_enable(h); }, Etm(U, U, U)},
    {"etm_disable", [](int h) { return ARM_DEBUG_etm_disable(h); }, Etm(U, U, U)},
    {"etm_set_TraceEnable_include", [](int h) { return ARM_DEBUG_etm_set_TraceEnable_include(h, 0, {}); },
     Etm(U, 68, U)},
    {"etm_set_TraceEnable_exclude", [](int h) { return ARM_DEBUG_etm_set_TraceEnable_exclude(h, 0, {}); },
     Etm(U, 68, U)},
    {"etm_set_TraceEnable_startstop", [](int h) { return ARM_DEBUG_etm_set_TraceEnable_startstop(h, 0, {}); },
     Etm(U, 68, U)},
    {"etm_set_TraceEnable_event", [](int h) { return ARM_DEBUG_etm_set_TraceEnable_event(h, 0, {}); },
     Etm(51, 68, 51)},
    {"etm_set_ViewInst_include", [](int h) { return ARM_DEBUG_etm_set_ViewInst_include(h, 0, {}); },
     Etm(68, U, 68)},
    {"etm_set_ViewInst_exclude", [](int h) { return ARM_DEBUG_etm_set_ViewInst_exclude(h, 0, {}); },
     Etm(68, U, 68)},
    {"etm_set_ViewInst_startstop", [](int h) { return ARM_DEBUG_etm_set_ViewInst_startstop(h, 0, {}); },
     Etm(68, U, 68)},
    {"etm_set_ViewInst_event", [](int h) { return ARM_DEBUG_etm_set_ViewInst_event(h, 0, 0); }, Etm(68, 2, 68)},
    {"etm_set_ViewData_include", [](int h) { return ARM_DEBUG_etm_set_ViewData_include(h, 0, {}); },
     Etm(U, 0, 68)},
    {"etm_set_ViewData_exclude", [](int h) { return ARM_DEBUG_etm_set_ViewData_exclude(h, 0, {}); },
     Etm(U, 0, 68)},
    {"etm_set_ViewData_event", [](int h) { return ARM_DEBUG_etm_set_ViewData_event(h, 0, {}); }, Etm(51, 0, 68)},
    {"etm_set_addrcompare", [](int h) { return ARM_DEBUG_etm_set_addrcompare(h, 0, {}); }, Etm(U, U, U)},
    {"etm_set_rangeaddrcompare", [](int h) { return ARM_DEBUG_etm_set_rangeaddrcompare(h, 0, {}); },
     Etm(U, U, U)},
    {"etm_set_contextidcompare", [](int h) { return ARM_DEBUG_etm_set_contextidcompare(h, 0, {}); },
     Etm(U, U, U)},
    {"etm_set_vmidcompare", [](int h) { return ARM_DEBUG_etm_set_vmidcompare(h, 0, 0); }, Etm(68, U, 68)},
    {"etm_read_mmr", [](int h) { return ARM_DEBUG_etm_read_mmr(h, "none", &out_value); }, Etm(U, U, U)},
    {"etm_set_rscsel", [](int h) { return ARM_DEBUG_etm_set_rscsel(h, 0, {}); }, Etm(68, U, 68)},
    {"etm_set_trace_event_output", [](int h) { return ARM_DEBUG_etm_set_trace_event_output(h, 0, 0); },
     Etm(68, U, 68)},
    {"etm_set_single_shot_cmp", [](int h) { return ARM_DEBUG_etm_set_single_shot_cmp(h, 0, {}); },
     Etm(68, U, 68)},
    {"etm_clear_single_shot_cmp", [](int h) { return ARM_DEBUG_etm_clear_single_shot_cmp(h, 0, 0); },
     Etm(68, U, 68)},
    {"A15_etm_set_trace_options",
     [](int h) { return ARM_DEBUG_A15_etm_set_trace_options(h, false, false, false, false, false, false, false); },
     Etm(68, 68, 0)},
    {"cpu_reg_read_32", [](int h) { return ARM_DEBUG_cpu_reg_read_32(h, "CPSR", &out_comparator); },
     {63, 63, 63, 63, 63, U, 29}},
    {"pmu_add", [](int h) { return ARM_DEBUG_pmu_add(h, &pmu_config, &out_id); }, kPmu},
    {"pmu_remove", [](int h) { return ARM_DEBUG_pmu_remove(h, 0); }, kPmu},
    {"pmu_read_counter", [](int h) { return ARM_DEBUG_pmu_read_counter(h, 0, &pmu_status); }, kPmu},
    {"R5_core_add_breakpoint", [](int h) { return ARM_DEBUG_R5_core_add_breakpoint(h, &r5_breakpoint, &out_id); },
     kR5Core},
    {"R5_core_remove_breakpoint", [](int h) { return ARM_DEBUG_R5_core_remove_breakpoint(h, 0); }, kR5Core},
    {"R5_core_add_watchpoint", [](int h) { return ARM_DEBUG_R5_core_add_watchpoint(h, &r5_watchpoint, &out_id); },
     kR5Core},
    {"R5_core_remove_watchpoint", [](int h) { return ARM_DEBUG_R5_core_remove_watchpoint(h, 0); }, kR5Core},
    {"A53_core_add_breakpoint",
     [](int h) { return ARM_DEBUG_A53_core_add_breakpoint(h, &a53_breakpoint, &out_id); }, kA53Core},
    {"A53_core_remove_breakpoint", [](int h) { return ARM_DEBUG_A53_core_remove_breakpoint(h, 0); }, kA53Core},
    {"A53_core_add_watchpoint",
     [](int h) { return ARM_DEBUG_A53_core_add_watchpoint(h, &a53_watchpoint, &out_id); }, kA53Core},
    {"A53_core_remove_watchpoint", [](int h) { return ARM_DEBUG_A53_core_remove_watchpoint(h, 0); }, kA53Core},
    {"A15_core_add_breakpoint",
     [](int h) { return ARM_DEBUG_A15_core_add_breakpoint(h, &a15_breakpoint, &out_id); }, kA15Core},
    {"A15_core_remove_breakpoint", [](int h) { return ARM_DEBUG_A15_core_remove_breakpoint(h, 0); }, kA15Core},
    {"A15_core_add_watchpoint",
     [](int h) { return ARM_DEBUG_A15_core_add_watchpoint(h, &a15_watchpoint, &out_id); }, kA15Core},
    {"A15_core_remove_watchpoint", [](int h) { return ARM_DEBUG_A15_core_remove_watchpoint(h, 0); }, kA15Core},
    {"V7M_fpb_add_breakpoint", [](int h) { return ARM_DEBUG_V7M_fpb_add_breakpoint(h, &fpb_breakpoint, &out_id); },
     kFpb},
    {"V7M_fpb_remove_breakpoint", [](int h) { return ARM_DEBUG_V7M_fpb_remove_breakpoint(h, 0); }, kFpb},
    {"V7M_trace_enable", [](int h) { return ARM_DEBUG_V7M_trace_enable(h); }, kFpb},
    {"V7M_itm_enable", [](int h) { return ARM_DEBUG_V7M_itm_enable(h); }, kFpb},
    {"V7M_itm_disable", [](int h) { return ARM_DEBUG_V7M_itm_disable(h); }, kFpb},
    {"V7M_itm_set_trace_id", [](int h) { return ARM_DEBUG_V7M_itm_set_trace_id(h, 16); }, kFpb},
    {"V7M_itm_sp_program", [](int h) { return ARM_DEBUG_V7M_itm_sp_program(h, &itm_control); }, kFpb},
    {"V7M_itm_ts_program", [](int h) { return ARM_DEBUG_V7M_itm_ts_program(h, &itm_timestamps); }, kFpb},
    {"V7M_dwt_add_counter", [](int h) { return ARM_DEBUG_V7M_dwt_add_counter(h, &dwt_counter, &out_id); }, kDwt},
    {"V7M_dwt_remove_counter", [](int h) { return ARM_DEBUG_V7M_dwt_remove_counter(h, 0); }, kDwt},
    {"V7M_dwt_read_counter", [](int h) { return ARM_DEBUG_V7M_dwt_read_counter(h, 0, &dwt_status); }, kDwt},
    {"V7M_dwt_add_watchpoint",
     [](int h) { return ARM_DEBUG_V7M_dwt_add_watchpoint(h, &dwt_watchpoint, &out_id); }, kDwt},
    {"V7M_dwt_remove_watchpoint", [](int h) { return ARM_DEBUG_V7M_dwt_remove_watchpoint(h, 0); }, kDwt},
    {"V7M_dwt_read_comparator", [](int h) { return ARM_DEBUG_V7M_dwt_read_comparator(h, 0, &out_comparator); },
     kDwt},
    {"V7M_dwt_add_trace", [](int h) { return ARM_DEBUG_V7M_dwt_add_trace(h, &dwt_trace, &out_id); }, kDwt},
    {"V7M_dwt_remove_trace", [](int h) { return ARM_DEBUG_V7M_dwt_remove_trace(h, 0); }, kDwt},
};

// Joins the fixture that opens the systems with a column number from 0 to 6, so that each column
// runs as a test of its own.
class Dispatch : public ArmSystemTest, public ::testing::WithParamInterface<std::size_t> {};

// Opens the column's system once and goes through the rows with it. The checks are EXPECT_EQ, so
// one wrong cell does not hide the ones after it.
TEST_P(Dispatch, EachFunctionAnswersForTheUnitItNeeds)
{
    const std::size_t column = GetParam();
    int handle = 0;
    // Columns 0 to 5 index kKinds; column 6 equals its size and takes the other branch.
    if (column < std::size(kKinds)) {
        handle = Open(kKinds[column]);
    } else {
        handle = Open(SystemKind::None);
        // The closed column uses a number that was really given out, not an invented one.
        // ASSERT_EQ ends the test if the close fails, since a system still open would answer 52,
        // 55, 61, 63 or 67 in place of 29.
        ASSERT_EQ(ARM_DEBUG_close(handle), 0);
    }
    for (const DispatchRow& row : kRows) {
        if (row.expected[column] != U) {
            EXPECT_EQ(row.call(handle), row.expected[column]) << row.function;
        }
    }
}

// Turns the parameter into the end of the test's name: column 1 runs as
// SystemKinds/Dispatch.EachFunctionAnswersForTheUnitItNeeds/CortexM. GoogleTest needs these names
// to be unique and made of letters, digits and underscores. They follow the order of kKinds, with
// the closed handle last.
std::string ColumnName(const ::testing::TestParamInfo<std::size_t>& info)
{
    const char* const names[kColumns] = {"None", "CortexM", "R5F", "A53", "Ptm", "A15", "Closed"};
    return names[info.param];
}

// Range leaves out its end, so the parameters are 0 to 6. The type is spelled out because 0 and
// kColumns have different types, from which Range could not deduce one.
INSTANTIATE_TEST_SUITE_P(SystemKinds, Dispatch, ::testing::Range<std::size_t>(0, kColumns), ColumnName);

TEST(DispatchTable, CoversEveryFamilyFunction)
{
    // The parameterized test checks the rows it finds and would not notice a deleted one; this
    // count does. It has to change together with the table.
    EXPECT_EQ(std::size(kRows), 61u);
}

// Gives the system a DWT of the two other types and expects 55, the same answer as without a DWT.
// The bundle and the base are filled in, so that the type is what the answer depends on.
TEST_F(ArmSystemTest, TheDwtFunctionsServeTheArmv7mDwtOnly)
{
    for (const auto dwt_type : {e_ARM_DEBUG_DWT_V8M, e_ARM_DEBUG_DWT_V6M}) {
        arm_debug_init_t init = Init(SystemKind::None);
        init.dwt_type = dwt_type;
        init.dwt_access = access.get();
        init.dwt_base = static_cast<uint32_t>(kDwtBase);
        const int handle = Open(init);
        for (const DispatchRow& row : kRows) {
            // rfind limited to position 0 tests for a prefix: it gives 0 for "V7M_dwt_add_counter"
            // and npos for "V7M_fpb_add_breakpoint". Eight rows pass.
            if (std::string(row.function).rfind("V7M_dwt", 0) == 0) {
                EXPECT_EQ(row.call(handle), 55) << row.function << " on DWT type " << dwt_type;
            }
        }
    }
}

}  // namespace
}  // namespace ArmDebugTests
