// What the core targets share: the access bundle over a component's adapter,
// the texts of driver codes, and the Arm debug driver's call table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arm_debug_calls.h"
#include "core_target_access.h"
#include "corvane3_testing/cell_fixture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using Testing::CellFixture;

TEST(CoreTargetAccess, BuildsABundleOverTheComponentsAdapterOnThePage)
{
    // Declared before the access bundle, so it is destroyed after it and the device outlives the
    // bundle built over it.
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    std::string error;
    auto access = CreateTargetAccess(&cells.Device(), cells.Device().GetComponentId(CellFixture::kDapComponent), 7,
                                     error);
    // ASSERT rather than EXPECT, since the lines below dereference the bundle.
    ASSERT_NE(access, nullptr) << error;
    EXPECT_EQ(access->GetPage(), 7);
    uint32_t value = 0;
    EXPECT_EQ(access->mem[kTaRead32].Read32(0x1000, &value), 0);
}

TEST(CoreTargetAccess, FailuresLeaveTheirTextAndNoBundle)
{
    CellFixture withoutAdapter(false);
    const int32_t dap = withoutAdapter.Device().GetComponentId(CellFixture::kDapComponent);
    struct Case {
        const char* what;
        DeviceBase_t* device;
        int32_t componentId;
        std::string text;
    };
    // Each case fails a different check. The first has a valid id, so only the device is wrong;
    // the last has -5 on a device that also lacks the adapter, so its text shows that the id is
    // looked up first.
    const std::vector<Case> cases = {
        {"no device", nullptr, dap, "Internal Error: Null device pointer "},
        {"no adapter", &withoutAdapter.Device(), dap,
         "Internal Error: Could get target adapter for CsDap_0 in the corvane3 database"},
        {"unknown component", &withoutAdapter.Device(), -5,
         "Internal error : Component ID could not be found in the Component Table Map"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a text cannot be left over from the one before.
        std::string error;
        EXPECT_EQ(CreateTargetAccess(c.device, c.componentId, 0, error), nullptr) << c.what;
        EXPECT_EQ(error, c.text) << c.what;
    }
}

TEST(CoreTargetAccess, DriverCodesReadAsTheSharedTexts)
{
    std::string text;
    GetDriverErrorText(7, text);
    EXPECT_EQ(text, "Memory allocation error");
    // The string still holds the first text here, so the call has to replace it, not append.
    GetDriverErrorText(5000, text);
    EXPECT_EQ(text, "Undefined Error");
}

// A release that records its arguments and fails with 61.
std::vector<std::pair<int, arm_debug_resource_t>> releases;
int RecordRelease(int handle, arm_debug_resource_t id)
{
    releases.emplace_back(handle, id);
    // Differs from the driver's 29 for an unknown handle, so the result tells which function ran.
    return 61;
}

TEST(ArmDebugCalls, ReplacedEntriesServeUntilTheOverrideEndsAndReleasesFollowTheTableInPlace)
{
    EXPECT_EQ(ArmDebug().open, &ARM_DEBUG_open);
    EXPECT_EQ(ArmDebug().V7M_dwt_remove_trace, &ARM_DEBUG_V7M_dwt_remove_trace);
    // A pointer to member picks an entry of the table, not a function, so the same value reaches
    // the driver first and RecordRelease once the override is in place.
    const ArmReleaseCall_t release = &ArmDebugCalls_t::pmu_remove;
    // The real driver knows no handle 1234.
    EXPECT_EQ(CallRelease(release, 1234, 5), 29);
    releases.clear();
    {
        ArmDebugCalls_t calls;
        // The other entries keep their defaults, the driver's own functions, as the
        // etm_release_rsc check shows.
        calls.pmu_remove = &RecordRelease;
        ArmDebugCallsOverride_t override(calls);
        EXPECT_EQ(CallRelease(release, 3, 0x10000001), 61);
        EXPECT_EQ(ArmDebug().etm_release_rsc, &ARM_DEBUG_etm_release_rsc);
    }
    EXPECT_EQ(releases, (std::vector<std::pair<int, arm_debug_resource_t>>{{3, 0x10000001}}));
    EXPECT_EQ(ArmDebug().pmu_remove, &ARM_DEBUG_pmu_remove);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
