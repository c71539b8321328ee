// The XTM modules' shared records: one per module number, the first for a
// number out of the table, kept between calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "host_testing/test_target.h"
#include "xtm_resource.h"

namespace {

using HostTesting::TestTarget;

// A record of its own for a test, as the module starts: nothing taken,
// the assumed counts.
XTMResource& Fresh(std::int32_t index)
{
    XTMResource& record = *XTMResource::Get(index);
    record.counterCount = 8;
    record.timerCount = 2;
    record.routerCount = 8;
    record.counterMask = 0;
    record.routerMask = 0;
    record.configured = false;
    return record;
}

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

TEST(XtmResource, CountersAndTimersAreTakenFromOneMask)
{
    const struct {
        const char* name;
        std::uint32_t taken;
        std::uint32_t counters;
        std::int32_t kind;
        std::uint32_t width;
        std::int32_t index;
        std::uint32_t takenAfter;
    } rows[] = {
        {"first counter", 0x00, 8, XTMResource::kCounter, 32, 0, 0x01},
        {"next free counter", 0x07, 8, XTMResource::kCounter, 32, 3, 0x0F},
        {"64-bit skips a half-taken pair", 0x09, 8, XTMResource::kCounter, 64, 4, 0x39},
        {"64-bit from an even index", 0x01, 8, XTMResource::kCounter, 64, 2, 0x0D},
        {"a counter's bit takes its timer", 0x02, 8, XTMResource::kTimer, 32, 0, 0x03},
        {"timers only below their count", 0x03, 8, XTMResource::kTimer, 32, -1, 0x03},
        {"all counters taken", 0xFF, 8, XTMResource::kCounter, 32, -1, 0xFF},
        {"no pair left for 64 bits", 0x55, 8, XTMResource::kCounter, 64, -1, 0x55},
        {"no 64-bit counter past the last", 0x3F, 7, XTMResource::kCounter, 64, -1, 0x3F},
        {"more counters than mask bits", 0xFFFFFFFF, 63, XTMResource::kCounter, 32, -1, 0xFFFFFFFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XTMResource& record = Fresh(5);
        record.counterMask = row.taken;
        record.counterCount = row.counters;
        EXPECT_EQ(record.FindFree(row.kind, row.width), row.index);
        EXPECT_EQ(record.counterMask, row.taken) << "finding takes nothing";
        EXPECT_EQ(record.Allocate(row.kind, row.width), row.index);
        EXPECT_EQ(record.counterMask, row.takenAfter);
        record.Release(row.index, row.width);
        EXPECT_EQ(record.counterMask, row.taken);
    }
}

TEST(XtmResource, RoutersAreTakenAndGivenBackInTheirOwnMask)
{
    XTMResource& record = Fresh(5);
    record.counterMask = 0xFF;
    record.routerCount = 3;
    EXPECT_EQ(record.AllocateRouter(), 0);
    EXPECT_EQ(record.AllocateRouter(), 1);
    EXPECT_EQ(record.AllocateRouter(), 2);
    EXPECT_EQ(record.FindFreeRouter(), -1);
    EXPECT_EQ(record.AllocateRouter(), -1);
    EXPECT_EQ(record.routerMask, 0x7u);
    record.ReleaseRouter(1);
    record.ReleaseRouter(-1);
    record.ReleaseRouter(32);
    EXPECT_EQ(record.routerMask, 0x5u);
    EXPECT_EQ(record.FindFreeRouter(), 1);
    EXPECT_EQ(record.counterMask, 0xFFu) << "the counters are not the routers";
}

constexpr const char* kProcessor = "XtmResourceTest/xtm";
constexpr std::uint32_t kBase = 0x4000;
constexpr std::uint32_t kPage = 1;

class XtmResourceConfiguration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        // 12 counters, 4 timers and 6 routers.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase, 12u << 7 | 4u << 13 | 1));
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kBase + 0x7C, 6));
    }

    TestTarget target_{std::string("Vell2/xtm")};
};

TEST_F(XtmResourceConfiguration, TheCountsAreReadFromTheModuleOnce)
{
    XTMResource& record = Fresh(6);
    record.ReadConfiguration(&target_, kBase, kPage);
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(record.counterCount, 12u);
    EXPECT_EQ(record.timerCount, 4u);
    EXPECT_EQ(record.routerCount, 6u);
    EXPECT_EQ(target_.Calls().size(), 2u);
    EXPECT_EQ(target_.Calls()[0], "ReadMemory(16384, 4, 1)");
    record.ReadConfiguration(&target_, kBase, kPage);
    EXPECT_EQ(target_.Calls().size(), 2u) << "configured: not read again";
}

TEST_F(XtmResourceConfiguration, AFailedOrThrowingReadLeavesItToBeReadAgain)
{
    for (const TestTarget::Outcome outcome : {TestTarget::Outcome::kFail, TestTarget::Outcome::kThrow}) {
        SCOPED_TRACE(outcome == TestTarget::Outcome::kFail ? "fails" : "throws");
        XTMResource& record = Fresh(6);
        target_.SetOutcome("ReadMemory", outcome);
        record.ReadConfiguration(&target_, kBase, kPage);
        EXPECT_FALSE(record.configured);
        EXPECT_EQ(record.counterCount, 8u);
        EXPECT_EQ(record.routerCount, 8u);
        target_.SetOutcome("ReadMemory", TestTarget::Outcome::kAnswer);
        record.ReadConfiguration(&target_, kBase, kPage);
        EXPECT_TRUE(record.configured);
        EXPECT_EQ(record.counterCount, 12u);
    }
    XTMResource& record = Fresh(6);
    record.ReadConfiguration(nullptr, kBase, kPage);
    EXPECT_FALSE(record.configured);
}

}  // namespace
