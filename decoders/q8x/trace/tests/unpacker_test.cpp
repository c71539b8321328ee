// The unpacker, driven through its two queues.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "q8x_trace_testing/bounded_pop.h"
#include "q8x_trace_testing/opcode_packer.h"
#include "unpacker.h"

namespace {

using q8x::OpcodeRecord_t;
using q8x::PipelineQueue_t;
using q8x::TracePage_t;
using q8x::Unpacker_t;
using q8xtesting::OpcodePacker;

// kind, page position, bit offset, opcode
using Record = std::tuple<uint32_t, uint64_t, uint64_t, uint16_t>;
using Records = std::vector<Record>;

constexpr uint32_t kStartOfData = OpcodeRecord_t::StartOfData;
constexpr uint32_t kOpcode = OpcodeRecord_t::Opcode;
constexpr uint32_t kDataLoss = OpcodeRecord_t::DataLoss;
constexpr uint32_t kPageDataEnd = OpcodeRecord_t::PageDataEnd;
constexpr uint32_t kEndOfData = OpcodeRecord_t::EndOfData;

// An unpacker between two queues of its own.
class Pipeline {
public:
    void Page(uint32_t kind, uint64_t position, std::vector<uint8_t> data = {}, uint64_t startBit = 0)
    {
        auto page = std::make_unique<TracePage_t>();
        page->kind = kind;
        page->position = position;
        // Taken before the bytes are moved out below; after the move, data.size() would no longer
        // give their number.
        page->length = data.size();
        page->startBit = startBit;
        page->data = std::move(data);
        pages.Push(std::move(page));
    }

    void Data(uint64_t position, std::vector<uint8_t> data, uint64_t startBit = 0)
    {
        Page(TracePage_t::Continue, position, std::move(data), startBit);
    }

    // The records up to and including the next end-of-data record; stops
    // early when none comes in time.
    Records UntilEnd()
    {
        Records records;
        for (;;) {
            // The pop gives null when no record comes in time, so a missing end record fails the
            // test with the records so far and does not hang it.
            const auto record = q8xtesting::PopWithin(opcodes);
            if (record == nullptr) {
                ADD_FAILURE() << "no end-of-data record";
                return records;
            }
            records.emplace_back(record->kind, record->pagePosition, record->bitOffset, record->opcode);
            if (record->kind == kEndOfData) {
                return records;
            }
        }
    }

    // The queues are declared before the unpacker, so they are built first and destroyed last. The
    // unpacker is given their addresses, and stopping an open run in its destructor still puts a
    // record into opcodes.
    PipelineQueue_t<TracePage_t> pages;
    PipelineQueue_t<OpcodeRecord_t> opcodes;
    Unpacker_t unpacker{&pages, &opcodes};
};

class UnpackerTest : public testing::Test, public Pipeline {};

// The opcodes of `records`, without their positions.
std::vector<uint16_t> Opcodes(const Records& records)
{
    std::vector<uint16_t> opcodes;
    for (const Record& record : records) {
        if (std::get<0>(record) == kOpcode) {
            opcodes.push_back(std::get<3>(record));
        }
    }
    return opcodes;
}

TEST_F(UnpackerTest, TheAlignmentSequenceSetsTheGrid)
{
    // 22 zeros, six ones, four zeros: the grid starts at bit 2.
    unpacker.Start(true);
    // Bits count from the low end of each byte, so 0xC0 holds the ones at bits 22 and 23 and 0x0F
    // those at 24 to 27. The pattern is twenty zeros, six ones and four zeros. It ends at bit 32
    // and so starts at 32 - 30 = 2, and it comes out itself as the opcodes 0x000, 0x000 and 0x03F.
    // The two bits ahead of it are dropped.
    Data(0, {0x00, 0x00, 0xC0, 0x0F});
    Page(TracePage_t::End, 0);
    EXPECT_EQ(UntilEnd(), (Records{{kOpcode, 0, 2, 0x000},
                                   {kOpcode, 0, 12, 0x000},
                                   {kOpcode, 0, 22, 0x03F},
                                   {kPageDataEnd, 0, 0, 0},
                                   {kEndOfData, 0, 0, 0}}));
}

TEST_F(UnpackerTest, ALongerRunOfZerosPutsTheGridRightAfterThePattern)
{
    // The ones start at bit 25, so the pattern ends at 35 and the grid runs through 5, 15, 25 and
    // 35. The last opcode ends at bit 55; what follows, even filled up to a whole byte at bit 64,
    // is shorter than ten bits and gives no record.
    const auto packer = OpcodePacker().AddBits(0, 25).AddBits(0x3F, 10).Add(0x123).Add(0x2AB).AddBits(0, 3);
    unpacker.Start(true);
    Data(7, packer.Bytes());
    Page(TracePage_t::End, 7);
    EXPECT_EQ(UntilEnd(), (Records{{kOpcode, 7, 5, 0x000},
                                   {kOpcode, 7, 15, 0x000},
                                   {kOpcode, 7, 25, 0x03F},
                                   {kOpcode, 7, 35, 0x123},
                                   {kOpcode, 7, 45, 0x2AB},
                                   {kPageDataEnd, 7, 0, 0},
                                   {kEndOfData, 7, 0, 0}}));
}

TEST(Unpacker, AZeroAmongTheOnesStartsTheSearchAfresh)
{
    // Twenty zeros and four ones, then a 0 that breaks the pattern and does
    // not count towards the zeros of the next one.
    const struct {
        uint32_t zerosAfterBreak;
        bool aligned;
    } cases[] = {{19, false}, {20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zerosAfterBreak);
        // The breaking 0 and the zeros behind it form a run one longer than zerosAfterBreak. The
        // case of 19 is thus twenty zeros in a row that still do not align, because the first of
        // them is not counted.
        const auto packer =
            OpcodePacker().AddBits(0, 20).AddBits(0xF, 4).AddBits(0, 1).AddBits(0, c.zerosAfterBreak).AddBits(0x3F, 10);
        // In the aligned case the pattern ends at 20 + 4 + 1 + 20 + 10 = 55 bits, so the grid
        // starts at 55 % 10 = 5. The pattern itself starts only at bit 25: the bits ahead of it
        // are cut too, as opcodes at 5 and 15.
        const uint64_t gridStart = c.aligned ? packer.BitCount() % 10 : 0;
        OpcodePacker stream = packer;
        stream.Add(0x155).Add(0x0AA);
        Pipeline pipeline;
        pipeline.unpacker.Start(true);
        pipeline.Data(0, stream.Bytes());
        pipeline.Page(TracePage_t::End, 0);
        const Records records = pipeline.UntilEnd();
        // Without alignment nothing is cut before the end flushes the
        // stream from bit 0.
        const bool cutBeforePageEnd = std::get<0>(records.front()) == kOpcode;
        EXPECT_EQ(cutBeforePageEnd, c.aligned);
        ASSERT_GT(records.size(), 2u);
        // Without alignment the page-data-end record comes first, so the first opcode is the
        // second record.
        const auto firstOpcode = c.aligned ? records.front() : records[1];
        EXPECT_EQ(std::get<2>(firstOpcode), gridStart);
        if (c.aligned) {
            const std::vector<uint16_t> opcodes = Opcodes(records);
            EXPECT_EQ(std::vector<uint16_t>(opcodes.end() - 2, opcodes.end()), (std::vector<uint16_t>{0x155, 0x0AA}));
        }
    }
}

TEST_F(UnpackerTest, AnOpcodeAcrossTwoPagesCarriesTheFirstPagesPosition)
{
    // Alignment ends at bit 30; the opcode at bit 30 runs into the second page.
    const auto packer = OpcodePacker().AddAlignment().Add(0x2C3).Add(0x1F0);
    const std::vector<uint8_t> bytes = packer.Bytes();
    unpacker.Start(true);
    // This page ends at bit 32 with two bits of 0x2C3 in hand. The opcode is completed by the
    // second page and so follows the first page's end marker, yet it keeps position 100 and offset
    // 64 + 30 = 94. The next one starts at bit 40, which is bit 40 - 32 = 8 of the second page.
    Data(100, {bytes.begin(), bytes.begin() + 4}, 64);
    Data(200, {bytes.begin() + 4, bytes.end()});
    Page(TracePage_t::End, 300);
    EXPECT_EQ(UntilEnd(), (Records{{kOpcode, 100, 64, 0x000},
                                   {kOpcode, 100, 74, 0x000},
                                   {kOpcode, 100, 84, 0x03F},
                                   {kPageDataEnd, 100, 0, 0},
                                   {kOpcode, 100, 94, 0x2C3},
                                   {kOpcode, 200, 8, 0x1F0},
                                   {kPageDataEnd, 200, 0, 0},
                                   {kEndOfData, 300, 0, 0}}));
}

TEST_F(UnpackerTest, PagesGiveTheirMarkersAroundTheirOpcodes)
{
    const std::vector<uint8_t> aligned = OpcodePacker().AddAlignment().Add(0x3FF).Bytes();  // 40 bits
    unpacker.Start(true);
    Page(TracePage_t::Start, 1, aligned);
    // A gap gives its marker but keeps the grid: page 3 is cut from its bit 0 without a new
    // alignment sequence.
    Page(TracePage_t::Gap, 2);
    Data(3, {0x01, 0x00, 0x00});  // 0x001 at bit 0, 0x000 at bit 10
    // Bytes without a length and a length without bytes are no data.
    auto noLength = std::make_unique<TracePage_t>();
    noLength->position = 4;
    noLength->data = {0xFF, 0xFF};
    pages.Push(std::move(noLength));
    auto noData = std::make_unique<TracePage_t>();
    noData->position = 5;
    noData->length = 16;
    pages.Push(std::move(noData));
    // The four zeros held over become the low bits, with the low six bits of 0x02 above them: 2 <<
    // 4 = 0x020, placed at page 3, bit 20. The next opcode starts six bits into this page, at 8 +
    // 6 = 14. The end record gives the place behind the last bit, 8 + 16 = 24.
    Page(TracePage_t::End, 6, {0x02, 0x00}, 8);  // with the four bits left of page 3: 0x020, 0x000
    EXPECT_EQ(UntilEnd(), (Records{{kStartOfData, 1, 0, 0},
                                   {kOpcode, 1, 0, 0x000},
                                   {kOpcode, 1, 10, 0x000},
                                   {kOpcode, 1, 20, 0x03F},
                                   {kOpcode, 1, 30, 0x3FF},
                                   {kPageDataEnd, 1, 0, 0},
                                   {kDataLoss, 2, 0, 0},
                                   {kOpcode, 3, 0, 0x001},
                                   {kOpcode, 3, 10, 0x000},
                                   {kPageDataEnd, 3, 0, 0},
                                   {kOpcode, 3, 20, 0x020},
                                   {kOpcode, 6, 14, 0x000},
                                   {kPageDataEnd, 6, 0, 0},
                                   {kEndOfData, 6, 24, 0}}));
}

TEST_F(UnpackerTest, WithoutHuntingTheStreamIsCutFromItsFirstBit)
{
    unpacker.Start(false);
    // Three opcodes take 30 bits of four bytes; the two bits left over are dropped at the end
    // without a record.
    Data(0, OpcodePacker().Add(0x3FF).Add(0x001).Add(0x200).Bytes());
    Page(TracePage_t::End, 0);
    EXPECT_EQ(UntilEnd(), (Records{{kOpcode, 0, 0, 0x3FF},
                                   {kOpcode, 0, 10, 0x001},
                                   {kOpcode, 0, 20, 0x200},
                                   {kPageDataEnd, 0, 0, 0},
                                   {kEndOfData, 0, 0, 0}}));
}

TEST_F(UnpackerTest, EachRunStartsWithoutTheBitsAndGridOfTheLast)
{
    // The first run ends aligned, with five bits left over.
    unpacker.Start(true);
    Data(0, OpcodePacker().AddAlignment().Add(0x111).AddBits(0x1F, 5).Bytes());
    Page(TracePage_t::End, 0);
    EXPECT_EQ(Opcodes(UntilEnd()), (std::vector<uint16_t>{0x000, 0x000, 0x03F, 0x111}));

    // The second run hunts again: nothing of it is cut on the old grid, and
    // its own alignment three bits in sets the new one.
    unpacker.Start(true);
    Data(1, OpcodePacker().AddBits(0x5, 3).AddAlignment().Add(0x2AA).Bytes());
    Page(TracePage_t::End, 1);
    EXPECT_EQ(UntilEnd(), (Records{{kOpcode, 1, 3, 0x000},
                                   {kOpcode, 1, 13, 0x000},
                                   {kOpcode, 1, 23, 0x03F},
                                   {kOpcode, 1, 33, 0x2AA},
                                   {kPageDataEnd, 1, 0, 0},
                                   {kEndOfData, 1, 0, 0}}));

    // A third run without alignment holds its bytes until its end.
    unpacker.Start(true);
    // With no grid found, the page-data-end record comes before the opcodes, the reverse of an
    // aligned run. The end page then cuts the held bytes from bit 0.
    Data(2, OpcodePacker().Add(0x0F0).Add(0x00F).Bytes());
    Page(TracePage_t::End, 2);
    EXPECT_EQ(UntilEnd(), (Records{{kPageDataEnd, 2, 0, 0},
                                   {kOpcode, 2, 0, 0x0F0},
                                   {kOpcode, 2, 10, 0x00F},
                                   {kEndOfData, 2, 0, 0}}));
}

TEST_F(UnpackerTest, HuntingKeepsOnlyTheNewestBytes)
{
    // 1 MiB without twenty zeros in a row never aligns; the end cuts the
    // newest 64 KiB from their first bit.
    constexpr uint64_t kPageBytes = 65536;
    constexpr uint64_t kPages = 16;
    unpacker.Start(true);
    for (uint64_t page = 0; page < kPages; ++page) {
        Data(page, std::vector<uint8_t>(kPageBytes, 0xA5));
    }
    Page(TracePage_t::End, kPages);
    const Records records = UntilEnd();
    // 65536 bytes are 524288 bits, which makes 52428 opcodes with 8 bits left over. Keeping all
    // the pages would give about sixteen times as many.
    const uint64_t keptBits = 8 * Unpacker_t::kHuntingByteLimit;
    ASSERT_EQ(Opcodes(records).size(), keptBits / 10);
    // Nothing is cut while hunting, so the sixteen page-data-end records come first and index 16
    // is the first opcode. It lies at bit 0 of the last page, which shows that the bytes kept are
    // exactly that page.
    const auto firstOpcode = records[kPages];
    EXPECT_EQ(std::get<0>(firstOpcode), kOpcode);
    EXPECT_EQ(std::get<1>(firstOpcode), kPages - 1);
    EXPECT_EQ(std::get<2>(firstOpcode), 0u);
    EXPECT_EQ(std::get<3>(firstOpcode), 0x1A5);  // 0xA5, then bits 0-1 of the next 0xA5
}

TEST(Unpacker, NullQueuesAreRefused)
{
    PipelineQueue_t<TracePage_t> pages;
    PipelineQueue_t<OpcodeRecord_t> opcodes;
    try {
        Unpacker_t unpacker(nullptr, &opcodes);
        // Reached only when the constructor has accepted the null; the test then still goes on to
        // the other queue.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null input queue");
    }
    try {
        Unpacker_t unpacker(&pages, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null output queue");
    }
}

TEST(Unpacker, DestroyingAWaitingUnpackerStopsItsRun)
{
    PipelineQueue_t<TracePage_t> pages;
    PipelineQueue_t<OpcodeRecord_t> opcodes;
    {
        // Never started, so the destructor has to return without a run to stop.
        Unpacker_t idle(&pages, &opcodes);
    }
    EXPECT_EQ(pages.Count(), 0u);
    {
        Unpacker_t waiting(&pages, &opcodes);
        // No page is pushed, so the run has nothing to unpack when the destructor ends it. The run
        // still closes its output with a single end-of-data record, and the input queue is left
        // empty.
        waiting.Start(true);
    }
    EXPECT_EQ(pages.Count(), 0u);
    // Fatal, so that Pop below is not called on an empty queue.
    ASSERT_EQ(opcodes.Count(), 1u);
    EXPECT_EQ(opcodes.Pop()->kind, kEndOfData);
}

}  // namespace
