// The XTM modules' shared records: one per module number, the first for a
// number out of the table, kept between calls.
#include <gtest/gtest.h>

#include <cstdint>

#include "xtm_resource.h"

namespace {

TEST(XtmResource, ANumberOutOfTheTableGivesTheFirstRecord)
{
    const struct {
        std::int32_t index;
        std::int32_t record;
    } rows[] = {{0, 0}, {9, 9}, {10, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(XTMResource::Get(row.index), XTMResource::Get(0) + row.record);
    }
}

TEST(XtmResource, EachRecordStartsWithTheAssumedCountsAndKeepsWhatIsTaken)
{
    for (std::int32_t index = 0; index < 10; ++index) {
        SCOPED_TRACE(index);
        const XTMResource& record = *XTMResource::Get(index);
        EXPECT_EQ(record.counterCount, 8u);
        EXPECT_EQ(record.timerCount, 2u);
        EXPECT_EQ(record.routerCount, 8u);
        EXPECT_EQ(record.counterMask, 0u);
        EXPECT_EQ(record.routerMask, 0u);
        EXPECT_FALSE(record.configured);
    }
    XTMResource::Get(3)->counterMask = 0x5;
    XTMResource::Get(3)->configured = true;
    EXPECT_EQ(XTMResource::Get(3)->counterMask, 0x5u);
    EXPECT_TRUE(XTMResource::Get(3)->configured);
    EXPECT_EQ(XTMResource::Get(4)->counterMask, 0u) << "a record of its own";
}

}  // namespace
