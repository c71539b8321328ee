// Q8xDecoder bound by name and read as the host reads it: the rows of a
// capture of the loop program, paged out and sought in every way the
// decoder serves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "host_cpu_ids.h"
#include "lumenToolsError.h"
#include "q8x_trace_testing/decoder_setup.h"
#include "q8x_trace_testing/loop_program.h"
#include "q8x_trace_testing/opcode_packer.h"
#include "q8x_trace_testing/opcode_sequence.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;

constexpr std::uint32_t kBlockBytes = 512;
constexpr std::uint64_t kLoadOffset = 0x40000;

// What a test compares of a row.
struct Row {
    TracePosition position;
    std::string status;
    std::uint64_t programAddress;
    std::uint64_t programData;

    bool operator==(const Row& other) const
    {
        return CompareTracePositions(position, other.position) == 0 && status == other.status &&
               programAddress == other.programAddress && programData == other.programData;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.position.sampleNumber << ":" << row.position.sampleOffset << " '" << row.status << "' 0x"
               << std::hex << row.programAddress << " 0x" << row.programData << std::dec;
}

// Q8xDecoder over the loop program's capture, in blocks of kBlockBytes, or
// over another capture in blocks of another size.
class LoopDecoder {
public:
    LoopDecoder() : LoopDecoder(q8xtesting::LoopTrace(8 * kBlockBytes, 16), kBlockBytes) {}
    LoopDecoder(std::vector<std::uint8_t> trace, std::uint32_t blockBytes)
        : trace_(std::move(trace)), source_(trace_, blockBytes)
    {
        image_.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes()).SetLoadOffset(kLoadOffset);
        config_.SetCpu(HostCpuId::kQ8xFamily, 0, "Q8x_0");
        DecoderSetup setup;
        setup.cpu.name = "Q8x_0";
        setup.cpu.cpuId = HostCpuId::kQ8xFamily;
        setup.dataSource = &source_;
        setup.programData = &image_;
        setup.configManager = &config_;
        decoder_ = &host_.Open(setup);
        int count = 0;
        decoder_->GetNumberOfColumns(&count);
        for (int column = 0; column < count; ++column) {
            int input = 0, bits = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder_->GetColumnInfo(column, &input, &bits, &text, name, shortName, description);
            if (name == "Trace Status") status_ = added_.size();
            if (name == "Program Address") address_ = added_.size();
            if (name == "Program Data") data_ = added_.size();
            added_.push_back(AddedColumn{column, name == "Trace Status"});
        }
        AddColumns(*decoder_, added_);
    }

    std::vector<Row> Read(unsigned rows, eTraceSeek kind, unsigned value = 0, TracePosition position = {})
    {
        DecoderPage& page = Page(rows);
        const unsigned returned = page.Read(kind, value, position);
        std::vector<Row> read;
        for (unsigned row = 0; row < returned; ++row) {
            read.push_back(Row{page.Position(row), page.Present(row, status_) ? page.Text(row, status_) : "",
                               page.Present(row, address_) ? page.Value(row, address_) : ~0ull,
                               page.Present(row, data_) ? page.Value(row, data_) : ~0ull});
        }
        return read;
    }

    // Every row of the capture, one read from the start and reads on to
    // the end.
    std::vector<Row> ReadAll(unsigned rowsPerRead)
    {
        std::vector<Row> all;
        for (std::vector<Row> more = Read(rowsPerRead, eTraceSeekStart); !more.empty();
             more = Read(rowsPerRead, eTraceSeekNextPage)) {
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    // The data-source seeks other than reads on since the mark.
    std::vector<std::string> SeeksSince(std::size_t mark) const
    {
        std::vector<std::string> seeks;
        for (std::size_t i = mark; i < source_.Calls().size(); ++i) {
            if (source_.Calls()[i].rfind("SeekReadTraceData 6", 0) != 0) seeks.push_back(source_.Calls()[i]);
        }
        return seeks;
    }
    std::size_t Mark() const { return source_.Calls().size(); }

    const std::vector<std::uint8_t> trace_;

private:
    // One page per read size, kept as a host keeps its page: the decoder
    // reserves a page's text buffer once, not at every read.
    DecoderPage& Page(unsigned rows)
    {
        std::unique_ptr<DecoderPage>& page = pages_[rows];
        if (!page) {
            page = std::make_unique<DecoderPage>(*decoder_, added_, rows);
        }
        return *page;
    }

    FileRecordSource source_;
    ByteMapProgramSource image_;
    MapConfigManager config_;
    DecoderHost host_{"Q8xDecoder"};
    CFmtrInInit* decoder_ = nullptr;
    std::vector<AddedColumn> added_;
    std::size_t status_ = 0, address_ = 0, data_ = 0;
    std::map<unsigned, std::unique_ptr<DecoderPage>> pages_;
};

class Q8xDecoderReads : public ::testing::Test {
protected:
    // The whole capture, read by a decoder of its own.
    static const std::vector<Row>& All() { return Reference().rows; }
    // The samples the first block gives: the array after the first read.
    static std::size_t FirstBlockRows() { return Reference().firstBlockRows; }

    LoopDecoder decoder_;

private:
    struct ReferenceRead {
        std::vector<Row> rows;
        std::size_t firstBlockRows = 0;
    };
    static const ReferenceRead& Reference()
    {
        static const ReferenceRead reference = [] {
            ReferenceRead read;
            read.rows = LoopDecoder().ReadAll(1000);
            // Row by row until a row needs the second block.
            LoopDecoder stepper;
            stepper.Read(1, eTraceSeekStart);
            const std::size_t firstBlockReads = stepper.Mark();
            read.firstBlockRows = 1;
            while (stepper.Read(1, eTraceSeekNextPage).size() == 1 && stepper.Mark() == firstBlockReads) {
                ++read.firstBlockRows;
            }
            return read;
        }();
        return reference;
    }
};

TEST_F(Q8xDecoderReads, StartOfTraceThenTheLoopUntilTheEndOfTrace)
{
    const std::vector<Row> all = decoder_.ReadAll(333);
    ASSERT_GT(all.size(), 1000u);
    EXPECT_EQ(all.front().status, "Start of trace");
    EXPECT_EQ(all.front().position.sampleNumber, 0u);
    EXPECT_EQ(all.back().status, "End of trace");
    // The loop's two packets: the load with its vector partner, and the
    // branch back.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) {
        const bool atStart = all[i].programAddress == q8xtesting::kLoopStart;
        ASSERT_TRUE(atStart || all[i].programAddress == q8xtesting::kLoopBranch) << i << " " << all[i];
        EXPECT_EQ(all[i].programData, atStart ? q8xtesting::kLoopLoadWord : q8xtesting::kLoopBranchWord) << i;
        if (!atStart) {
            EXPECT_EQ(all[i - 1].programAddress, q8xtesting::kLoopStart) << i;
        }
    }
    EXPECT_TRUE(decoder_.Read(10, eTraceSeekNextPage).empty());
    // Reads of any size give the same rows.
    EXPECT_EQ(all, All());
}

// A block ends wherever the data source cuts the trace: within a sync page
// and within a branch packet's field. The rows are the same whatever the
// blocks, every round of the loop in them.
TEST(Q8xDecoderBlocks, EveryRoundOfTheLoopWhereverTheBlocksCutTheTrace)
{
    // Sync pages of 100 branch bytes, 800 rounds each, longer than the
    // smaller blocks.
    const std::vector<std::uint8_t> trace = q8xtesting::LoopTrace(8000, 100);
    const auto rowsOf = [&trace](std::uint32_t blockBytes) {
        std::vector<Row> rows = LoopDecoder(trace, blockBytes).ReadAll(1000);
        // A row's position names the block its sync page started in.
        for (Row& row : rows) row.position = TracePosition{};
        return rows;
    };
    const std::vector<Row> whole = rowsOf(static_cast<std::uint32_t>(trace.size()));
    const auto rounds = std::count_if(whole.begin(), whole.end(),
                                      [](const Row& row) { return row.programAddress == q8xtesting::kLoopBranch; });
    ASSERT_GT(rounds, 0);
    EXPECT_EQ(rounds % 800, 0) << "whole sync pages";
    EXPECT_EQ(whole.size(), 2u * rounds + 2) << "a load and a branch a round, the start and end of trace";
    for (const std::uint32_t blockBytes : {64u, 333u, 4096u}) {
        EXPECT_EQ(rowsOf(blockBytes), whole) << blockBytes << "-byte blocks";
    }
}

TEST_F(Q8xDecoderReads, PagesOfManyRowsReadAheadAndGiveTheRowsOfPagesThatDoNot)
{
    // Pages of 1,000 rows (All) have the next block read while the rows
    // before it are still read; pages of 100 read a block only when a row
    // needs it.
    EXPECT_EQ(decoder_.ReadAll(100), All());
}

TEST_F(Q8xDecoderReads, TposWithinTheArrayDeliversFromTheSampleWithoutDecoding)
{
    const std::vector<Row> first = decoder_.Read(20, eTraceSeekStart);
    ASSERT_EQ(first.size(), 20u);
    ASSERT_GT(FirstBlockRows(), 30u);
    const std::size_t mark = decoder_.Mark();

    // To the sample just before the read index: on with the next ones.
    const std::vector<Row> on = decoder_.Read(5, eTraceSeekTPos, 0, first.back().position);
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on.front(), All()[20]);
    // To another sample in the array: from that sample.
    const std::vector<Row> back = decoder_.Read(5, eTraceSeekTPos, 0, All()[3].position);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back.front(), All()[3]);
    EXPECT_TRUE(decoder_.SeeksSince(mark).empty());
}

TEST_F(Q8xDecoderReads, TposToTheArraysLastSampleRestartsThere)
{
    ASSERT_EQ(decoder_.Read(10, eTraceSeekStart).size(), 10u);
    const Row& last = All()[FirstBlockRows() - 1];
    const std::size_t mark = decoder_.Mark();
    const std::vector<Row> fromLast = decoder_.Read(3, eTraceSeekTPos, 0, last.position);
    EXPECT_EQ(decoder_.SeeksSince(mark),
              std::vector<std::string>{"SeekReadTraceData 5 " + std::to_string(last.position.sampleNumber)});
    ASSERT_EQ(fromLast.size(), 3u);
    EXPECT_EQ(fromLast.front(), last);
}

TEST_F(Q8xDecoderReads, TposBeyondTheArrayRestartsAtItsPlace)
{
    ASSERT_EQ(decoder_.Read(10, eTraceSeekStart).size(), 10u);
    const auto later = std::find_if(All().begin() + All().size() / 2, All().end(), [](const Row& row) {
        return row.position.sampleOffset == 2 && row.position.sampleNumber % kBlockBytes >= 16;
    });
    ASSERT_NE(later, All().end());
    const std::size_t mark = decoder_.Mark();
    const std::vector<Row> there = decoder_.Read(4, eTraceSeekTPos, 0, later->position);
    EXPECT_EQ(decoder_.SeeksSince(mark),
              std::vector<std::string>{"SeekReadTraceData 5 " + std::to_string(later->position.sampleNumber)});
    EXPECT_EQ(there, std::vector<Row>(later, later + 4));
}

TEST_F(Q8xDecoderReads, PercentageRestartsAtThatPlace)
{
    const std::size_t mark = decoder_.Mark();
    const std::vector<Row> half = decoder_.Read(10, eTraceSeekPercentage, 50);
    EXPECT_EQ(decoder_.SeeksSince(mark), std::vector<std::string>{"SeekReadTraceData 4 50"});
    ASSERT_EQ(half.size(), 10u);
    EXPECT_NE(half.front().status, "Start of trace");
    EXPECT_GE(half.front().position.sampleNumber, decoder_.trace_.size() / 2 / kBlockBytes * kBlockBytes);
    // From the first sync found there on, the rows are those of the whole
    // read.
    const auto found = std::find(All().begin(), All().end(), half.back());
    ASSERT_NE(found, All().end());
}

TEST_F(Q8xDecoderReads, PreviousPageAndEndAreNotServed)
{
    ASSERT_FALSE(decoder_.Read(10, eTraceSeekStart).empty());
    for (const eTraceSeek kind : {eTraceSeekPreviousPage, eTraceSeekEnd}) {
        try {
            decoder_.Read(10, kind);
            ADD_FAILURE() << kind;
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Data seek method is not supported by this decoder.");
        }
    }
}

// A program image whose reads at one address wait until the test lets them
// go (or for a minute at most).
class HeldImage : public ByteMapProgramSource {
public:
    explicit HeldImage(std::uint64_t heldAddress) : heldAddress_(heldAddress) {}

    bool ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t a, std::uint32_t b,
                           std::uint32_t* status, std::uint64_t* loadAddress, std::uint32_t* bytesRead,
                           std::uint8_t* buffer) override
    {
        if (address == heldAddress_) {
            std::unique_lock<std::mutex> lock(mutex_);
            reached_ = true;
            released_.wait_for(lock, std::chrono::minutes(1), [this] { return released; });
        }
        return ByteMapProgramSource::ReadProgramMemory(address, byteCount, a, b, status, loadAddress, bytesRead,
                                                       buffer);
    }

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released = true;
        }
        released_.notify_all();
    }
    bool Reached()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }

private:
    const std::uint64_t heldAddress_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool released = false;
    bool reached_ = false;
};

TEST(Q8xDecoderEarlyAnswer, AReadIsAnsweredOnceItsRowsAreDecodedNotTheWholeBlock)
{
    // A first block of a sync page round the loop (64 rounds, the last
    // branch not taken) and a page that starts at the packet after the loop,
    // whose image read is held; the loop's trace after it.
    q8xtesting::OpcodePacker packer;
    const auto add = [&packer](const q8xtesting::OpcodeSequence& sequence) {
        for (const std::uint16_t opcode : sequence.Opcodes()) packer.Add(opcode);
    };
    // The branch decisions before a sync are padded with 1 bits (P1 bit 0),
    // so that the last one, not taken, stays.
    const auto sync = [&](std::uint8_t id, std::uint64_t pc) {
        packer.AddAlignment();
        add(q8xtesting::OpcodeSequence().PcSync(0x08A, 0x13, id, q8xtesting::LowBytes(pc, 7)));
    };
    sync(1, q8xtesting::kLoopStart);
    for (int round = 0; round < 7; ++round) add(q8xtesting::OpcodeSequence().BranchBits(0xFF));
    add(q8xtesting::OpcodeSequence().BranchBits(0x7F));
    sync(2, q8xtesting::kLoopExit);
    sync(3, q8xtesting::kLoopStart);
    std::vector<std::uint8_t> capture = packer.Bytes();
    const auto firstBlockBytes = static_cast<std::uint32_t>(capture.size());
    const std::vector<std::uint8_t> rest = q8xtesting::LoopTrace(4 * firstBlockBytes, 8);
    capture.insert(capture.end(), rest.begin(), rest.end());
    FileRecordSource source{capture, firstBlockBytes};
    HeldImage image(q8xtesting::kLoopExit);
    image.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes());
    MapConfigManager config;
    config.SetCpu(HostCpuId::kQ8xFamily, 0, "Q8x_0");
    DecoderHost host("Q8xDecoder");
    CFmtrInInit& decoder = host.Open(q8xtesting::Q8xDecoderSetup(&source, &image, &config));
    AddColumns(decoder, {{0, false}});
    DecoderPage page(decoder, {{0, false}}, 10);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(page.Read(eTraceSeekStart), 10u);
    // Answered while the block's second page may wait for its image: a read
    // that waited for the whole block would have waited for the release.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(page.Position(0).sampleNumber, 0u);
    image.Release();
    host.Close();
    EXPECT_TRUE(image.Reached());
}

// A reader of 1,000-row pages over blocks of 64 KiB, each of which gives
// most of the sample array's room: while the reader pauses after a block
// was read ahead, the trace decode runs the array full and waits for it.
class Q8xDecoderReadAhead : public ::testing::Test {
protected:
    Q8xDecoderReadAhead()
    {
        image_.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes());
        config_.SetCpu(HostCpuId::kQ8xFamily, 0, "Q8x_0");
        CFmtrInInit& decoder = host_.Open(q8xtesting::Q8xDecoderSetup(&source_, &image_, &config_));
        AddColumns(decoder, {{0, false}});
        page_ = std::make_unique<DecoderPage>(decoder, std::vector<AddedColumn>{{0, false}}, 1000);
    }

    // Each read's first row and row count, of one read and of `reads` more
    // on, with a pause after every `pauseEvery` of them, and every row's
    // position into `rows` when given. Two runs of reads of the same size
    // give the same rows only if the pages are the same; the loop does
    // little else, so that the host keeps up with the decode.
    struct Page {
        TracePosition first;
        unsigned rows;
        bool operator==(const Page& other) const
        {
            return rows == other.rows && CompareTracePositions(first, other.first) == 0;
        }
    };
    std::vector<Page> ReadOn(eTraceSeek seek, TracePosition at, unsigned reads, unsigned pauseEvery,
                             std::vector<TracePosition>* rows = nullptr)
    {
        std::vector<Page> pages;
        unsigned read = page_->Read(seek, 0, at);
        for (unsigned done = 0; read > 0; ++done) {
            pages.push_back({page_->Position(0), read});
            for (unsigned row = 0; rows != nullptr && row < read; ++row) {
                rows->push_back(page_->Position(row));
            }
            if (done == reads) {
                break;
            }
            if (pauseEvery != 0 && done % pauseEvery == pauseEvery - 1) {
                std::this_thread::sleep_for(kPause);
            }
            read = page_->Read(eTraceSeekNextPage);
        }
        return pages;
    }

    static constexpr unsigned kAll = ~0u;
    // Time for the decode to run the array full.
    static constexpr std::chrono::milliseconds kPause{20};
    // Reads of 1,000 rows until just after the third block was read ahead,
    // when a pause may hold the decode (the first block gives some 112,000
    // rows; the next block goes in once the last one is half decoded, if
    // the host has kept up; a decode whose packet cache is warm from a run
    // before may outrun the host instead).
    static constexpr unsigned kReadsToAHeldDecode[] = {170, 180, 190};
    static constexpr std::uint32_t kBlockBytes = 0x10000 - 64;
    const std::vector<std::uint8_t> capture_ = q8xtesting::LoopTrace(512 * 1024, 2);
    FileRecordSource source_{capture_, kBlockBytes};
    ByteMapProgramSource image_;
    MapConfigManager config_;
    DecoderHost host_{"Q8xDecoder"};
    std::unique_ptr<DecoderPage> page_;
};

TEST_F(Q8xDecoderReadAhead, AReaderThatPausesGetsEveryRowOnce)
{
    const std::vector<Page> straight = ReadOn(eTraceSeekStart, {}, kAll, 0);
    ASSERT_GT(straight.size(), 600u);
    std::vector<TracePosition> rows;
    EXPECT_EQ(ReadOn(eTraceSeekStart, {}, kAll, 25, &rows), straight);
    // In trace order, over the many times the capture fills the sample
    // array: each row after the one before, the marks of the trace's start
    // and end (at position 0) aside.
    std::size_t outOfOrder = 0;
    TracePosition last{};
    for (const TracePosition& row : rows) {
        if (row.sampleNumber == 0 && row.sampleOffset == 0) {
            continue;
        }
        outOfOrder += CompareTracePositions(row, last) <= 0 ? 1 : 0;
        last = row;
    }
    EXPECT_EQ(outOfOrder, 0u);
}

TEST_F(Q8xDecoderReadAhead, ASeekOrACloseWhileTheDecodeWaitsForTheReaderIsServed)
{
    std::vector<TracePosition> rows;
    ReadOn(eTraceSeekStart, {}, kAll, 0, &rows);
    ASSERT_GT(rows.size(), 600000u);
    // Far ahead of what the array holds, and back into it: to a row that a
    // restart there finds (as TposBeyondTheArrayRestartsAtItsPlace picks).
    for (const std::size_t from : {rows.size() * 3 / 4, std::size_t{150000}}) {
        const auto target = std::find_if(rows.begin() + from, rows.end(), [](const TracePosition& row) {
            return row.sampleOffset == 2 && row.sampleNumber % kBlockBytes >= 16;
        });
        ASSERT_NE(target, rows.end());
        for (const unsigned reads : kReadsToAHeldDecode) {
            ReadOn(eTraceSeekStart, {}, reads, 0);
            std::this_thread::sleep_for(kPause);
            const std::vector<Page> there = ReadOn(eTraceSeekTPos, *target, 0, 0);
            ASSERT_FALSE(there.empty()) << from << " " << reads;
            EXPECT_EQ(CompareTracePositions(there.front().first, *target), 0) << from << " " << reads;
        }
    }
    ReadOn(eTraceSeekStart, {}, kReadsToAHeldDecode[1], 0);
    std::this_thread::sleep_for(kPause);
    host_.Close();
}

TEST_F(Q8xDecoderReadAhead, AHostThatExitsHoldingTheDecoderWhileTheDecodeMayWaitForItEndsWithStatusZero)
{
    // In this program started again for this one test, so that the decoder
    // and its threads are made in the process that exits.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ReadOn(eTraceSeekStart, {}, kReadsToAHeldDecode[1], 0);
            std::this_thread::sleep_for(kPause);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(Q8xDecoderWithoutImage, NoRowsAndNoPageFed)
{
    FileRecordSource source{q8xtesting::LoopTrace(1024, 4), kBlockBytes};
    MapConfigManager config;
    config.SetCpu(HostCpuId::kQ8xFamily, 0, "Q8x_0");
    DecoderHost host("Q8xDecoder");
    CFmtrInInit& decoder = host.Open(q8xtesting::Q8xDecoderSetup(&source, nullptr, &config));
    AddColumns(decoder, {{0, false}});
    DecoderPage page(decoder, {{0, false}}, 10);
    EXPECT_EQ(page.Read(eTraceSeekStart), 0u);
    for (const std::string& call : source.Calls()) {
        EXPECT_EQ(call.rfind("SeekReadTraceData", 0), std::string::npos) << call;
    }
}

}  // namespace
