// The enumeration when memory runs out at any of its allocations: 13, the
// count of what was found before it, and the next enumeration whole again.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "TetherLib.h"
#include "attached_interfaces.h"
#include "qx_testing/failing_allocation.h"
#include "tetherlib_exports.h"

namespace {

using QxTesting::FailingAllocations;

TEST(EnumerationWithoutMemory, AnswersNoMemoryWithTheCountFoundSoFar)
{
    TetherLibTesting::AttachedInterfaces attached;
    attached.usb.AddBoard("RZ01");
    const TetherLibTesting::Exports tether;

    std::set<uint32_t> countsAtFailure;
    long failing = 1;
    for (;; ++failing) {
        ASSERT_LT(failing, 10000) << "the enumeration never ran without a failed allocation";
        TetherEnumEntry entries[4] = {};
        uint32_t count = 99;
        FailingAllocations::made = 0;
        FailingAllocations::failing = failing;
        const uint32_t status = tether.DebugEnum(entries, 4, &count);
        const bool failed = FailingAllocations::made >= failing;
        FailingAllocations::failing = 0;
        if (!failed) {
            EXPECT_EQ(TETHER_STATUS_OK, status);
            EXPECT_EQ(2u, count);
            break;
        }
        EXPECT_EQ(TETHER_STATUS_NO_MEMORY, status) << "allocation " << failing;
        EXPECT_LE(count, 2u) << "allocation " << failing;
        countsAtFailure.insert(count);
    }
    // Some failed before the USB board was counted, some after it, such as
    // the chip's device records. (Which allocation comes last varies from
    // call to call with what the stand-ins' logs hold.)
    EXPECT_EQ(1u, countsAtFailure.count(0));
    EXPECT_EQ(1u, countsAtFailure.count(1));

    TetherEnumEntry entries[4] = {};
    uint32_t count = 0;
    EXPECT_EQ(TETHER_STATUS_OK, tether.DebugEnum(entries, 4, &count));
    EXPECT_EQ(2u, count);
}

}  // namespace
