/*
 * Drives the decode stage with pages of hand-written timing and event-data bits and checks the
 * cycle counts, conditions, stalls, events and errors in the records that come out. The page
 * helpers first script sequential packets on a stage, then build a page that covers them; Decode
 * walks that page and returns an item for each packet it emits. The stage's arguments are the
 * protocol mode and the number of generators, and a stage without arguments counts cycles. A stage
 * holds a trailing stall from one page to the next, so the order of Decode calls on the same stage
 * matters.
 */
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
    // The packets lie at 0x100, 0x104 and so on whatever startPc is. It changes only the start
    // written into the page, which lets a test build a page whose walk gives no packet.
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
    // A packet takes the 1 bits up to and including a 0 and counts one cycle more than there are
    // ones: "100" splits into 1,0 and 0, which gives 2 and 1. In "011" the second packet finds two
    // ones and no 0, so it is not emitted and the walk ends with the error.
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
    // The first packet reads 1,0 for 2 cycles and adds the 3 carried ones, which gives 5; the
    // second reads a 0 for 1. The bit left over is a 0, so this page carries nothing on.
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 2, "1000"))), (std::vector<uint32_t>{5, 1}));
    // A 0 after the last run carries nothing.
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0110"))), std::vector<uint32_t>{1});
    // This would be 3 if the two ones ahead of the closing 0 had been carried.
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0"))), std::vector<uint32_t>{1});
}

TEST(TraceTiming, WalkEndingInErrorDropsTheCarriedStall)
{
    TraceDecodeStage stage;
    stage.Decode(TimedPage(stage, 1, "0111"));
    // Without a start address the walk emits nothing. The three ones held from the page before are
    // dropped with it, so the next page counts 1 cycle and not 4.
    EXPECT_TRUE(stage.Decode(TimedPage(stage, 1, "0", q8x::kNoProgramCounter)).empty());
    EXPECT_EQ(CycleCounts(stage.Decode(TimedPage(stage, 1, "0"))), std::vector<uint32_t>{1});
}

TEST(TraceTiming, UnknownProtocolModeEndsTheWalk)
{
    TraceDecodeStage unknown(3);
    EXPECT_TRUE(unknown.Decode(TimedPage(unknown, 1, "0")).empty());
    EXPECT_EQ(unknown.decode->walkResults, std::vector<decode_error_t>{decode_error_t::BadInternalEvent});
}

// The memory-reference stream's event-data bits "1 0 1", first bit first.
std::unique_ptr<q8x::MemRefEvent_t> DataBits(const std::string& bits)
{
    // The first character lands in bit 0, and count ends as the number of bits: "01" gives value 2
    // with count 2, so the leading 0 is not lost. The value has 64 bits, which limits the length
    // of the string.
    uint64_t value = 0;
    uint32_t count = 0;
    for (const char bit : bits) {
        value |= static_cast<uint64_t>(bit - '0') << count++;
    }
    return std::make_unique<q8x::MemRefEventDelivery_t>(0, 0, 0, 1, 0, 1, q8x::kAddressAbsolute, 0,
                                                        q8x::kAddressAbsolute, 0, count, value, 0, 0);
}

// A page of `packets` sequential packets from 0x100 (each of `cycles`
// cycles) with the timing and event-data bits given; no timing bits leave
// the timing stream off.
std::unique_ptr<SyncPage_t> ProfilePage(TraceDecodeStage& stage, uint64_t packets, const char* timingBits,
                                        const char* dataBits, uint32_t cycles = 1, uint32_t predicateMask = 0)
{
    for (uint64_t i = 0; i < packets; ++i) {
        q8x::ExecutePacket packet = Packet(0x100 + 4 * i, {kSequential});
        packet.maxCycles = cycles;
        packet.conditionMask = predicateMask;
        stage.Script(packet);
    }
    // An empty string means no stream at all, not a stream that has run out: the timing flag stays
    // off, and for data no memory-reference event is added to the page.
    const bool timing = *timingBits != '\0';
    PageBuilder page(0, timing ? kPcAndTiming : SyncPage_t::kPcStreamOn);
    page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, packets);
    if (timing) {
        page.TimingBits(timingBits);
    }
    if (*dataBits != '\0') {
        page.MemRef(DataBits(dataBits));
    }
    return page.Build();
}

uint64_t DecodeErrorOf(const q8x::CycleRecord_t& record)
{
    return Field(record, q8x::kStatusDecodeError);
}

TEST(TraceTiming, ConditionModeReadsOneBitPerPositionBelowTheHighestMaskBit)
{
    struct Case {
        uint32_t mask;
        const char* data;
        uint32_t bits;
        decode_error_t error;
    };
    // The bits fill the positions from the highest mask bit down to 1, also those the mask leaves
    // clear: with 0b100000, "10101" goes to positions 5, 4, 3, 2 and 1 and gives 0b101010. When
    // the data runs out, the bits read so far stay in the record beside the error, as in the last
    // case.
    const Case cases[] = {
        {0b000100, "01", 0b000010, decode_error_t::None},  // positions 2 and 1 only
        {0b000100, "10", 0b000100, decode_error_t::None},
        {0b100000, "10101", 0b101010, decode_error_t::None},
        {0b000001, "", 0, decode_error_t::None},  // bit 0 never reads
        {0b000100, "1", 0b000100, decode_error_t::MissingEventData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        TraceDecodeStage stage(2);
        const Items items = stage.Decode(ProfilePage(stage, 1, "", c.data, 1, c.mask));
        ASSERT_EQ(items.size(), 1u);
        const q8x::CycleRecord_t& first = items[0]->records[0];
        EXPECT_EQ(first.predicateMask, c.mask);
        EXPECT_EQ(first.predicateBits, c.bits);
        EXPECT_EQ(DecodeErrorOf(first), static_cast<uint64_t>(c.error));
    }
}

TEST(TraceTiming, StallModesReportTheStallAndItsGenerators)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t generators;
        const char* timing;
        const char* data;
        bool stalled;
        uint8_t count;
        uint8_t generatorBits;
        decode_error_t error;
    };
    // The ones before the 0 are the stall length, and the data picks one generator, reported as a
    // single bit. With three generators, 10 picks bit 1 and 11 picks bit 2. With four, mode 4
    // reads a and b and picks bit a + 2b, so 1,1 gives bit 3, value 8; mode 5 picks the bit by the
    // number of ones before a 0, so 110 gives bit 2, value 4. A run without its 0 and a count of
    // five generators report neither a stall nor an error.
    const Case cases[] = {
        {"one generator", 4, 1, "110", "", true, 2, 1, decode_error_t::None},
        {"two, bit 1", 4, 2, "110", "1", true, 2, 2, decode_error_t::None},
        {"two, bit 0", 5, 2, "10", "0", true, 1, 1, decode_error_t::None},
        {"three, code 1", 4, 3, "1110", "10", true, 3, 2, decode_error_t::None},
        {"three, code 3", 5, 3, "110", "11", true, 2, 4, decode_error_t::None},
        {"four, mode 4, a 1 b 1", 4, 4, "110", "11", true, 2, 8, decode_error_t::None},
        {"four, mode 4, a 0 b 1", 4, 4, "110", "01", true, 2, 4, decode_error_t::None},
        {"four, mode 5, one bit", 5, 4, "110", "0", true, 2, 1, decode_error_t::None},
        {"four, mode 5, three bits", 5, 4, "110", "110", true, 2, 4, decode_error_t::None},
        {"four, mode 5, four bits", 5, 4, "110", "1110", true, 2, 8, decode_error_t::None},
        {"four, mode 5, five ones", 5, 4, "110", "11111", false, 0, 0, decode_error_t::BadEventData},
        {"four, mode 5, no data", 5, 4, "110", "", false, 0, 0, decode_error_t::BadEventData},
        {"no stall reads no data", 4, 2, "0", "", false, 0, 0, decode_error_t::None},
        {"a missing data bit", 4, 2, "110", "", false, 0, 0, decode_error_t::MissingEventData},
        {"three, cut short", 4, 3, "11", "0", false, 0, 0, decode_error_t::None},
        {"five generators", 4, 5, "110", "", false, 0, 0, decode_error_t::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage(c.mode, c.generators);
        const Items items = stage.Decode(ProfilePage(stage, 1, c.timing, c.data));
        ASSERT_EQ(items.size(), 1u);
        const q8x::CycleRecord_t& first = items[0]->records[0];
        EXPECT_EQ((first.flags & q8x::kCycleStall) != 0, c.stalled);
        EXPECT_EQ(first.stallCount, c.count);
        EXPECT_EQ(first.stallData, c.generatorBits);
        // The packets here have one cycle of their own, so "110" gives 1 + 2 = 3. A stall that is
        // not reported adds nothing to the count either.
        EXPECT_EQ(first.cycleCount, 1u + c.count);
        EXPECT_EQ(DecodeErrorOf(first), static_cast<uint64_t>(c.error));
    }
}

TEST(TraceTiming, StallAtThePageEndCarriesIntoTheNextPageFirstPacket)
{
    TraceDecodeStage stage(4, 3);
    // No stall in the packet; the page ends within a run of 1, 1, code 0.
    const Items first = stage.Decode(ProfilePage(stage, 1, "011", "0"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->records[0].flags & q8x::kCycleStall, 0u);

    // The carried stall takes the place of the first packet's own read, so one run, "110", is
    // enough for two packets. If the first packet read as well, the second would find no bits
    // left.
    const Items next = stage.Decode(ProfilePage(stage, 2, "110", "11"));
    ASSERT_EQ(next.size(), 2u);
    const q8x::CycleRecord_t& carried = next[0]->records[0];
    EXPECT_NE(carried.flags & q8x::kCycleStall, 0u);
    EXPECT_EQ(carried.stallCount, 2);
    EXPECT_EQ(carried.stallData, 1);
    EXPECT_EQ(carried.cycleCount, 3u);
    // Nothing was read for the carried packet: the second decodes the bits.
    EXPECT_EQ(next[1]->records[0].stallCount, 2);
    EXPECT_EQ(next[1]->records[0].stallData, 4);

    // A run cut short within a packet is consumed and neither reported nor
    // carried.
    TraceDecodeStage cut(4, 3);
    // This run starts with the packet itself, with no 0 ahead of it as in "011". That is why it
    // counts as the packet's own and is not held for the next page.
    EXPECT_EQ(cut.Decode(ProfilePage(cut, 1, "11", "0"))[0]->records[0].flags & q8x::kCycleStall, 0u);
    EXPECT_EQ(cut.Decode(ProfilePage(cut, 1, "0", ""))[0]->records[0].flags & q8x::kCycleStall, 0u);

    // A data bit missing at the page end carries nothing.
    TraceDecodeStage missing(4, 2);
    missing.Decode(ProfilePage(missing, 1, "011", ""));
    EXPECT_EQ(missing.Decode(ProfilePage(missing, 1, "0", ""))[0]->records[0].flags & q8x::kCycleStall, 0u);
}

TEST(TraceTiming, StallsSaturateTheLargestCycleCount)
{
    // The largest uint32_t: adding a stall of 2 without a limit would wrap around to 1.
    constexpr uint32_t kIdle = 0xFFFFFFFF;
    TraceDecodeStage stage(4, 1);
    EXPECT_EQ(stage.Decode(ProfilePage(stage, 1, "110", "", kIdle))[0]->records[0].cycleCount, kIdle);
    stage.Decode(ProfilePage(stage, 1, "011", ""));
    // The limit holds for a carried stall too. Only the sum is capped; stallCount still gives the
    // full 2.
    const Items carried = stage.Decode(ProfilePage(stage, 1, "0", "", kIdle));
    EXPECT_EQ(carried[0]->records[0].stallCount, 2);
    EXPECT_EQ(carried[0]->records[0].cycleCount, kIdle);
}

TEST(TraceTiming, EventModesDecodeTheGeneratorSets)
{
    struct Case {
        int32_t mode;
        int32_t generators;
        const char* timing;  // ones, a 0, then one 1 per event
        const char* data;
        uint8_t events;
        decode_error_t error;
    };
    // The ones after the first 0 give a number n, which together with the data bits selects a set
    // with one bit per generator. In mode 6 with three or four generators n is the size of the
    // set: "0110" with "011" gives 12, generators 2 and 3. In mode 7 it need not be: with four
    // generators, n = 2 and "0" give 2, a single generator. The codes also differ from the stall
    // modes: for one of four generators "11" is 4 here, but 8 in stall mode 4.
    const Case cases[] = {
        {6, 1, "010", "", 1, decode_error_t::None},
        {7, 1, "11010", "", 1, decode_error_t::None},
        {6, 1, "0110", "", 0, decode_error_t::MissingEventTiming},
        {6, 2, "0110", "", 2, decode_error_t::None},
        {7, 2, "01110", "", 3, decode_error_t::None},
        {6, 2, "011110", "", 0, decode_error_t::MissingEventTiming},
        {6, 3, "010", "0", 1, decode_error_t::None},
        {6, 3, "010", "10", 2, decode_error_t::None},
        {6, 3, "010", "11", 4, decode_error_t::None},
        {6, 3, "0110", "0", 3, decode_error_t::None},
        {6, 3, "0110", "11", 6, decode_error_t::None},
        {6, 3, "01110", "", 7, decode_error_t::None},
        {6, 3, "011110", "", 0, decode_error_t::BadEventData},
        {7, 3, "010", "", 1, decode_error_t::None},
        {7, 3, "0110", "10", 3, decode_error_t::None},
        {7, 3, "01110", "0", 6, decode_error_t::None},
        {7, 3, "01110", "1", 5, decode_error_t::None},
        {7, 3, "011110", "", 7, decode_error_t::None},
        {7, 3, "0111110", "", 0, decode_error_t::MissingEventTiming},
        {6, 4, "010", "00", 1, decode_error_t::None},
        {6, 4, "010", "01", 8, decode_error_t::None},
        {6, 4, "010", "11", 4, decode_error_t::None},
        {6, 4, "0110", "011", 12, decode_error_t::None},
        {6, 4, "0110", "001", 10, decode_error_t::None},
        {6, 4, "0110", "11", 5, decode_error_t::None},
        {6, 4, "01110", "10", 7, decode_error_t::None},
        {6, 4, "01110", "01", 14, decode_error_t::None},
        {6, 4, "011110", "", 15, decode_error_t::None},
        {7, 4, "010", "", 1, decode_error_t::None},
        {7, 4, "0110", "0", 2, decode_error_t::None},
        {7, 4, "0110", "10", 8, decode_error_t::None},
        {7, 4, "0110", "11", 4, decode_error_t::None},
        {7, 4, "01110", "000", 9, decode_error_t::None},
        {7, 4, "011110", "001", 15, decode_error_t::None},
        {7, 4, "011110", "000", 13, decode_error_t::None},
        {7, 4, "011110", "01", 7, decode_error_t::None},
        {7, 4, "011110", "11", 14, decode_error_t::None},
        {7, 4, "0111110", "", 0, decode_error_t::MissingEventTiming},
        {6, 4, "0110", "0", 0, decode_error_t::MissingEventData},
        // No event; the timing bits end within the count; no timing stream.
        {6, 4, "00", "", 0, decode_error_t::None},
        {6, 2, "011", "", 0, decode_error_t::BadEventTiming},
        {7, 1, "111", "", 0, decode_error_t::BadEventTiming},
        {6, 4, "", "11", 0, decode_error_t::None},
        {6, 5, "010", "", 0, decode_error_t::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " g" + std::to_string(c.generators) + " " + c.timing + "/" + c.data);
        TraceDecodeStage stage(c.mode, c.generators);
        const Items items = stage.Decode(ProfilePage(stage, 1, c.timing, c.data));
        ASSERT_EQ(items.size(), 1u) << "the packet is emitted also with an error";
        // A value of 0 stands for no event as well as for a failed decode, so it has to be read
        // together with the error.
        EXPECT_EQ(items[0]->records[0].eventBits, c.events);
        EXPECT_EQ(DecodeErrorOf(items[0]->records[0]), static_cast<uint64_t>(c.error));
    }
}

}  // namespace
