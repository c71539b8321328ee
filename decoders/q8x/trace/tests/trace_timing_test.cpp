#include <gtest/gtest.h>

#include "trace_decode_stage.h"

namespace {

using namespace q8xtesting;
using q8x::decode_error_t;
using q8x::SyncPage_t;

constexpr uint8_t kPcAndTiming = SyncPage_t::kPcStreamOn | SyncPage_t::kTimingStreamOn;

// A page of `packets` sequential packets from 0x100 with the timing bits
// given.
std::unique_ptr<SyncPage_t> TimedPage(TraceDecodeStage& stage, uint64_t packets, const char* timingBits,
                                      uint64_t startPc = 0x100)
{
    for (uint64_t i = 0; i < packets; ++i) {
        stage.Script(Packet(0x100 + 4 * i, {kSequential}));
    }
    PageBuilder page(0, kPcAndTiming);
    page.StartAt(startPc).EndAt(stage.endSyncs, q8x::kAddressEventOffset, packets).TimingBits(timingBits);
    return page.Build();
}

std::vector<uint32_t> CycleCounts(const Items& items)
{
    std::vector<uint32_t> counts;
    for (const auto& item : items) {
        counts.push_back(item->records[0].cycleCount);
    }
    return counts;
}

TEST(TraceTiming, CycleModeCountsRunsUpToTheirZero)
{
    struct Case {
        const char* what;
        uint64_t packets;
        const char* bits;
        std::vector<uint32_t> counts;
        decode_error_t result;
    };
    const Case cases[] = {
        {"1,0 and 0", 2, "100", {2, 1}, decode_error_t::None},
        {"1,1,0", 1, "110", {3}, decode_error_t::None},
        {"the bits end within a run", 2, "011", {1}, decode_error_t::MissingTimingBits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage;
        EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, c.packets, c.bits))), c.counts);
        EXPECT_EQ(stage.decode->walkResults, std::vector<decode_error_t>{c.result});
    }
}

TEST(TraceTiming, TrailingStallCarriesIntoTheNextPage)
{
    TraceDecodeStage stage;
    // One packet of one cycle, then three 1 bits that end the page.
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0111"))), std::vector<uint32_t>{1});
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 2, "1000"))), (std::vector<uint32_t>{5, 1}));
    // A 0 after the last run carries nothing.
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0110"))), std::vector<uint32_t>{1});
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0"))), std::vector<uint32_t>{1});
}

TEST(TraceTiming, WalkEndingInErrorDropsTheCarriedStall)
{
    TraceDecodeStage stage;
    stage.Decode(TimedPage(stage, 1, "0111"));
    EXPECT_TRUE(stage.Decode(TimedPage(stage, 1, "0", q8x::kNoProgramCounter)).empty());
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0"))), std::vector<uint32_t>{1});
}

TEST(TraceTiming, OtherProtocolModesLeaveTheTableCount)
{
    for (const int32_t mode : {2, 4, 5, 6, 7}) {
        SCOPED_TRACE(mode);
        TraceDecodeStage stage(mode);
        EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 2, "11"))), (std::vector<uint32_t>{1, 1}));
        EXPECT_EQ(stage.decode->walkResults, std::vector<decode_error_t>{decode_error_t::None});
    }
    TraceDecodeStage unknown(3);
    EXPECT_TRUE(unknown.Decode(TimedPage(unknown, 1, "0")).empty());
    EXPECT_EQ(unknown.decode->walkResults, std::vector<decode_error_t>{decode_error_t::BadInternalEvent});
}

}  // namespace
