// Closing an Arm system when memory has run out: the close needs none, so it
// still closes and answers 0. This program replaces operator new.
#include <gtest/gtest.h>

#include "arm_system_fixture.h"
#include "qx_testing/failing_allocation.h"

namespace ArmDebugTests {
namespace {

using QxTesting::FailingAllocations;

using ArmSystemsOutOfMemory = ArmSystemTest;

TEST_F(ArmSystemsOutOfMemory, ACloseWithoutMemoryStillCloses)
{
    const int kept = Open(SystemKind::None);
    const int closed = Open(SystemKind::None);
    FailingAllocations::made = 0;
    FailingAllocations::failing = 1;
    const int result = ARM_DEBUG_close(closed);
    FailingAllocations::failing = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get_arm_system(closed), nullptr);
    EXPECT_NE(get_arm_system(kept), nullptr);
}

}  // namespace
}  // namespace ArmDebugTests
