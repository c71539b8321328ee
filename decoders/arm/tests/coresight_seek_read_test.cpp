// OCSDSampleManager over real trace: the block parse of the data source's
// records, the feeding of the decode tree, and seek-read of every seek type,
// with the ETMv4 encoder's streams over the program image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arm_sample_collector.h"
#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "cpu_info.h"
#include "decoder_records.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "ocsd_sample_manager.h"

namespace {

using namespace Qx::Kel::Trace;
using ArmTraceTesting::Etmv4Encoder;
using ArmTraceTesting::ProgramImage;
using DecoderTesting::StpRecordWriter;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::uint32_t kEndOfData = OCSDSampleManager::kEndOfData;

// What a row shows of a sample.
struct Shown {
    std::uint64_t address;
    std::uint64_t cycles;
    std::uint64_t traceStatus;
    std::uint64_t timeStamp;

    bool operator==(const Shown& other) const
    {
        return address == other.address && cycles == other.cycles && traceStatus == other.traceStatus &&
               timeStamp == other.timeStamp;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << std::hex << "{0x" << shown.address << std::dec << " cycles " << shown.cycles << " status 0x"
               << std::hex << shown.traceStatus << std::dec << " ts " << shown.timeStamp << "}";
}

std::vector<Shown> ShownOf(const std::vector<SampleRecord>& samples)
{
    std::vector<Shown> shown;
    for (const SampleRecord& sample : samples) {
        shown.push_back({(sample.present & kSampleProgramAddress) ? sample.programAddress : 0, (sample.present & kSampleCycles) ? sample.cycles : 0,
                         (sample.present & kSampleTraceStatus) ? sample.traceStatus : 0,
                         (sample.present & kSampleGlobalTimeStamp) ? sample.globalTimeStamp : 0});
    }
    return shown;
}

// Synchronisation, then the A32 loop `rounds` times round and left.
Etmv4Encoder LoopTrace(unsigned rounds)
{
    Etmv4Encoder trace;
    trace.Async().TraceInfo(false).TraceOn().AddressWithContext32(ProgramImage::kA32Loop, false);
    for (unsigned round = 1; round < rounds; ++round) trace.Atom(true);
    trace.Atom(false);
    return trace;
}

// Synchronisation, then `rounds` times once through the A32 loop and once
// through the Thumb block: nine instructions a round, in ranges that do not
// follow on, so each takes a place in the buffer.
Etmv4Encoder AlternatingTrace(unsigned rounds)
{
    Etmv4Encoder trace;
    trace.Async().TraceInfo(false).TraceOn();
    for (unsigned round = 0; round < rounds; ++round) {
        trace.AddressWithContext32(ProgramImage::kA32Loop, false).Atom(false);
        trace.AddressWithContext32(ProgramImage::kThumbBlock, true).Atom(false);
    }
    return trace;
}

std::vector<std::uint8_t> Data(const std::vector<std::uint8_t>& trace)
{
    return StpRecordWriter().Data(trace).buffer();
}

class CoresightSeekRead : public ::testing::Test {
protected:
    CoresightSeekRead()
    {
        ProgramImage().MapInto(image_);
        for (const auto& [key, value] : ArmTraceTesting::CoresightSettings(ArmTraceTesting::Protocol::Etmv4, true)) {
            config_.SetTraceProperty(key, TracePropertyValue{TracePropertyValue::kNumber, "", value});
        }
        manager_.SetProgramData(nullptr, &image_);
        Serve({});
        manager_.SetDeviceConfigManager(&config_);
        manager_.Reset();
    }

    // A fresh data source that serves these blocks in order.
    void Serve(const std::vector<std::vector<std::uint8_t>>& blocks)
    {
        source_ = std::make_unique<DecoderTesting::ScriptedDataSource>();
        for (const auto& block : blocks) source_->AddBuffer(0, block);
        manager_.Init(nullptr, nullptr, source_.get(), &columns_, nullptr, &cpu_, 4);
    }

    std::vector<Shown> Read(eTraceSeek kind, unsigned count, unsigned value = 0, TracePosition position = {})
    {
        columns_.NewRead(count);
        manager_.SeekRead(kind, value, position, count);
        return ShownOf(columns_.samples);
    }

    // Every row of the blocks, read from the start in pages of `page`.
    std::vector<Shown> ReadAll(unsigned page)
    {
        std::vector<Shown> rows = Read(eTraceSeekStart, page);
        for (std::size_t last = rows.size(); last != 0 && rows.size() % page == 0;) {
            const std::vector<Shown> more = Read(eTraceSeekNextPage, page);
            rows.insert(rows.end(), more.begin(), more.end());
            last = more.size();
            if (last == 0) break;
        }
        return rows;
    }

    DecoderTesting::ByteMapProgramSource image_;
    DecoderTesting::MapConfigManager config_;
    std::unique_ptr<DecoderTesting::ScriptedDataSource> source_;
    ArmDecoderTesting::SampleCollector columns_;
    CpuInfo cpu_;
    OCSDSampleManager manager_;
};

TEST_F(CoresightSeekRead, TheBlockParseFollowsTheRecordsOfTheRead)
{
    const std::vector<std::uint8_t> loop = LoopTrace(2).Bytes();  // six instructions
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::uint64_t samples;  // the samples the parse made: read, and held back
        std::uint32_t result;
        std::uint32_t position;
    } cases[] = {
        {"position", StpRecordWriter().Position(40).More().buffer(), 0, 0, 40},
        {"data count 0", StpRecordWriter().Data({}).More().buffer(), 0, 0, 0},
        // No sync, the context and the instructions step the position.
        {"data", StpRecordWriter().Bytes(Data(loop)).More().buffer(), 6, 0, 8},
        {"data cut by the end of the read is not fed", StpRecordWriter().RawData(1000, 996, loop).buffer(), 0, 0, 0},
        {"a length that disagrees with the count is not fed",
         StpRecordWriter().RawData(4 + static_cast<std::uint32_t>(loop.size()), static_cast<std::uint32_t>(loop.size()),
                                   loop).More().buffer(),
         0, 0, 0},
        {"no closing record: what came before is fed", Data(loop), 6, 0, 8},
        {"unknown types are skipped", StpRecordWriter().Opaque(9, 3).Opaque(0x55, 0).Bytes(Data(loop)).More().buffer(),
         6, 0, 8},
        {"end of block ends the parse", StpRecordWriter().More().Bytes(Data(loop)).buffer(), 0, 0, 0},
        {"end of data", StpRecordWriter().Bytes(Data(loop)).End().Bytes(Data(loop)).buffer(), 7, kEndOfData, 9},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Serve({test.block});
        const std::size_t rows = Read(eTraceSeekStart, 100).size();
        EXPECT_EQ(manager_.LastBlockResult(), test.result);
        EXPECT_EQ(rows + manager_.Samples().SampleCount(), test.samples);
        EXPECT_EQ(manager_.Samples().PositionCounter(), test.position);
    }
}

TEST_F(CoresightSeekRead, AFatalResponseEndsTheBlocksFeedingAndTheNextBlockIsStillRead)
{
    manager_.Samples().SetCapacityLimit(OcsdSampleBuilder::kGrowthStep);
    // Each round is two ranges, a place in the buffer each.
    const std::uint32_t rowsItHolds = 9 * (OcsdSampleBuilder::kGrowthStep / 2);
    // More instructions in the first block than the buffer may hold, and a
    // read that wants them all: the samples made before the failure come,
    // the last held back.
    const unsigned rounds = OcsdSampleBuilder::kGrowthStep / 2 + 10;
    const std::vector<std::uint8_t> tooMany =
        StpRecordWriter().Bytes(Data(AlternatingTrace(rounds).Bytes())).More().buffer();
    Serve({tooMany});
    EXPECT_EQ(Read(eTraceSeekStart, 9 * rounds).size(), rowsItHolds - 1);
    EXPECT_EQ(manager_.LastBlockResult(), 1u);

    // The samples made before the failure are handed out, then the next
    // block's fill the page.
    Serve({tooMany, Data(LoopTrace(1).Bytes())});
    columns_.NewRead(1);
    manager_.SeekRead(eTraceSeekStart, 0, {}, 1);
    EXPECT_EQ(Read(eTraceSeekNextPage, rowsItHolds).size(), rowsItHolds);
    ASSERT_GE(source_->Calls().size(), 2u);
    EXPECT_EQ(source_->Calls()[1], "SeekReadTraceData 6 0 0 0");
}

TEST_F(CoresightSeekRead, EachSeekTypeReadsItsBlock)
{
    const std::vector<std::uint8_t> block = StpRecordWriter().Bytes(Data(LoopTrace(3).Bytes())).End().buffer();
    const struct {
        eTraceSeek kind;
        unsigned value;
        TracePosition position;
        const char* call;
    } cases[] = {
        {eTraceSeekStart, 0, {}, "SeekReadTraceData 1 0 0 0"},
        {eTraceSeekPercentage, 40, {}, "SeekReadTraceData 4 40 0 0"},
        {eTraceSeekTPos, 0, {12, 0, 2}, "SeekReadTraceData 5 12 0 0"},
        {eTraceSeekPreviousPage, 0, {}, "SeekReadTraceData 7 0 0 0"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.call);
        Serve({block});
        manager_.Reset();
        const std::vector<Shown> rows = Read(test.kind, 100, test.value, test.position);
        EXPECT_THAT(source_->Calls(), ElementsAre(test.call));
        // Nine instructions and the end, less the samples skipped.
        EXPECT_EQ(rows.size(), 10u - test.position.sampleOffset);
    }
}

TEST_F(CoresightSeekRead, EndAndTimestampSeeksAreError4)
{
    const struct {
        eTraceSeek kind;
        const char* line;
    } cases[] = {{eTraceSeekEnd, "OCSD Decode: eTraceSeekEnd not supported."},
                 {eTraceSeekTimeStamp, "OCSD Decode: eTraceSeekTimeStamp not supported."},
                 {static_cast<eTraceSeek>(9), "OCSD Decode: unrecognized SeekPosition value."}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        Serve({});
        const DecoderTesting::TraceLogCapture log;
        try {
            Read(test.kind, 10);
            ADD_FAILURE() << "no error";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_THAT(error.GetErrorText(), HasSubstr("seek method is not supported"));
        }
        EXPECT_THAT(log.Lines(), Contains(HasSubstr(test.line)));
        EXPECT_TRUE(source_->Calls().empty());
    }
}

TEST_F(CoresightSeekRead, PagesSkipsAndRestartsGiveTheRowsOfOneRead)
{
    const std::vector<std::uint8_t> first = StpRecordWriter().Bytes(Data(LoopTrace(4).Bytes())).More().buffer();
    Etmv4Encoder more;
    more.AddressWithContext32(ProgramImage::kA32Loop, false).Atom(true).Atom(false);
    const std::vector<std::uint8_t> second = StpRecordWriter().Bytes(Data(more.Bytes())).End().buffer();
    Serve({first, second});
    const std::vector<Shown> all = Read(eTraceSeekStart, 1000);
    ASSERT_EQ(all.size(), 19u);  // twelve and six instructions, the end

    // A partial page, then the next pages: the buffered samples come first.
    Serve({first, second});
    EXPECT_EQ(ReadAll(5), all);

    // A trace position whose skip count runs past the first block.
    Serve({first, second});
    manager_.Reset();
    // (The running count goes on from the reads before.)
    const auto addresses = [](std::vector<Shown> rows) {
        for (Shown& row : rows) row.cycles = 0;
        return rows;
    };
    const std::vector<Shown> skipped = Read(eTraceSeekTPos, 1000, 0, {0, 0, 14});
    EXPECT_EQ(addresses(skipped), addresses({all.begin() + 14, all.end()}));

    // A start seek after a partial page gives no stale rows.
    Serve({first, second});
    Read(eTraceSeekStart, 5);
    EXPECT_EQ(Read(eTraceSeekStart, 1000), all);
}

TEST_F(CoresightSeekRead, AReadFeedsTheBlockOnlyAsFarAsItsRowsNeed)
{
    const std::vector<std::uint8_t> block = StpRecordWriter().Bytes(Data(LoopTrace(1000).Bytes())).End().buffer();
    Serve({block});
    const std::vector<Shown> all = Read(eTraceSeekStart, 5000);
    ASSERT_EQ(all.size(), 3001u);  // three instructions a round, the end

    Serve({block});
    std::vector<Shown> paged = Read(eTraceSeekStart, 10);
    // The rows of the read, the rest of the range that made the last of
    // them and the one held back; the block goes on at the next read.
    EXPECT_LE(manager_.Samples().Ready(false), 2u);
    EXPECT_TRUE(manager_.BlockOpen());
    while (paged.size() < all.size()) {
        const std::vector<Shown> more = Read(eTraceSeekNextPage, 10);
        if (more.empty()) break;
        paged.insert(paged.end(), more.begin(), more.end());
    }
    EXPECT_EQ(paged, all);
    EXPECT_THAT(source_->Calls(), ElementsAre("SeekReadTraceData 1 0 0 0"));
}

TEST_F(CoresightSeekRead, ASourceThatStopsWithoutEndOfDataEndsTheRead)
{
    Serve({StpRecordWriter().Bytes(Data(LoopTrace(2).Bytes())).More().buffer()});
    // The last instruction waits for what may follow it; no read loops.
    EXPECT_EQ(Read(eTraceSeekStart, 100).size(), 5u);
    EXPECT_TRUE(Read(eTraceSeekNextPage, 100).empty());
}

TEST_F(CoresightSeekRead, WhatArrivesInALaterBlockStillReachesItsInstruction)
{
    Etmv4Encoder trace;
    trace.Async().TraceInfo(true).TraceOn().AddressWithContext32(ProgramImage::kA32Loop, false);
    trace.Timestamp(100, 5u).Atom(true).Atom(false).CycleCount(7);
    trace.Exception(0x0E).LongAddress32(ProgramImage::kA32AfterLoop, false);
    trace.LongAddress32(ProgramImage::kIrqVector, false).Atom(true).Atom(false).Timestamp(200).CycleCount(2);
    const std::vector<std::uint8_t>& bytes = trace.Bytes();
    Serve({StpRecordWriter().Bytes(Data(bytes)).End().buffer()});
    const std::vector<Shown> whole = Read(eTraceSeekStart, 1000);
    ASSERT_EQ(whole.size(), 11u);

    // Cut anywhere, and the end of the data in a block of its own.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Serve({StpRecordWriter().Bytes(Data({bytes.begin(), bytes.begin() + cut})).More().buffer(),
               StpRecordWriter().Bytes(Data({bytes.begin() + cut, bytes.end()})).More().buffer(),
               StpRecordWriter().End().buffer()});
        EXPECT_EQ(ReadAll(3), whole);
    }
}

}  // namespace
