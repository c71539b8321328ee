// Memory running out while the table is built: the constructor throws and
// nothing it allocated stays behind. This program replaces operator new.
#include <gtest/gtest.h>

#include <string>

#include "opcode_table.h"
#include "qx_testing/failing_allocation.h"

namespace {

using QxTesting::FailingAllocations;

// Builds and destroys a table with the `failAt`th allocation failing (none
// for 0); gives the allocations the construction made.
long BuildTable(long failAt)
{
    FailingAllocations::made = 0;
    FailingAllocations::failing = failAt;
    try {
        const q8x::OpcodeTable table;
        FailingAllocations::failing = 0;
        return FailingAllocations::made;
    } catch (...) {
        FailingAllocations::failing = 0;
        throw;
    }
}

TEST(OpcodeTableOutOfMemory, ConstructorThrowsAndReleasesEverything)
{
    const long baseline = FailingAllocations::live;
    const long allocations = BuildTable(0);
    ASSERT_GT(allocations, 2);
    EXPECT_EQ(FailingAllocations::live, baseline);

    for (const long failAt : {1L, allocations / 2, allocations}) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
        const long beforeBuilding = FailingAllocations::live;  // the trace holds some
        EXPECT_THROW(BuildTable(failAt), std::bad_alloc);
        EXPECT_EQ(FailingAllocations::live, beforeBuilding);
    }
}

TEST(OpcodeTableOutOfMemory, TablesBuiltAndDestroyedLeaveNothing)
{
    const long baseline = FailingAllocations::live;
    for (int i = 0; i < 20; ++i) {
        BuildTable(0);
    }
    EXPECT_EQ(FailingAllocations::live, baseline);
}

}  // namespace
