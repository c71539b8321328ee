// The trace decode over the real opcode table and a program image.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "memory_access_pds.h"
#include "decoder_testing/byte_map_program_source.h"
#include "q8x_trace_testing/loop_program.h"
#include "sample_array.h"
#include "trace_decode_stage.h"

namespace {

using namespace q8xtesting;
using DecoderTesting::ByteMapProgramSource;

// Runs the stage from raw program bytes to output records, so the expected values come from the
// real opcode decode and not from a scripted fetch. Two rounds of two packets each make four
// items.
TEST(TraceDecodeImage, LoopPageDecodesIntoItsPackets)
{
    ByteMapProgramSource source;
    // The load offset sets the two addresses of an instruction apart: the records must show
    // kLoopStart as the program address but kLoopStart + 0x40000 as loadAddress.
    source.Map(kLoopStart, LoopProgramBytes()).SetLoadOffset(0x40000);
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&source, 0, 0));
    q8x::PipelineQueue_t<q8x::SyncPage_t> pages;
    q8x::PipelineQueue_t<q8x::DecodeOutput_t> output;
    std::vector<std::unique_ptr<q8x::PcEventSync_t>> endSyncs;
    // Declared after the memory, the queues and endSyncs, so it is destroyed before them; the
    // stage works on them through pointers.
    q8x::TraceDecode_t decode(0, 1, &memory, &pages, &output);
    decode.Start();

    // Once round the loop and out: the branch taken, then not; the first
    // load's data in the trace.
    PageBuilder page(0x40);
    page.StartAt(kLoopStart).EndAt(endSyncs, q8x::kAddressAbsolute, kLoopExit).BranchBits("10");
    // Event offset 0 ties the load to the page's first packet, so items[0] has to carry the
    // address and data and items[2], the same packet a round later, must not.
    page.MemRef(CommandWithData(true, q8x::kPortD1, q8x::kAddressEventOffset, 0, 0x80001000, 0xCAFEF00D, 4));
    pages.Push(page.Build());
    // The end-of-trace page makes the stage hand on an End item, which stops the loop below. A
    // null item from PopWithin stops it too, so a silent stage does not hang the test.
    pages.Push(std::make_unique<q8x::SyncPage_t>(q8x::SyncPage_t::EndOfTrace, 0, 0, 255));

    Items items;
    while (auto item = PopWithin(output)) {
        if (item->kind == q8x::DecodeOutput_t::End) {
            break;
        }
        items.push_back(std::move(item));
    }
    // Fatal on a mismatch, since the checks below index up to items[3]. The first branch bit, 1,
    // leads back to kLoopStart; the second, 0, falls through to kLoopExit, where the ending sync
    // stops the walk before that packet is given.
    ASSERT_EQ(Addresses(items), (std::vector<uint64_t>{kLoopStart, kLoopBranch, kLoopStart, kLoopBranch}));

    const auto& first = items[0]->records;
    // One record per instruction of the packet: the load, then the instruction four bytes on.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].elementKind, q8x::kElementLoad);
    EXPECT_EQ(first[0].programData, kLoopLoadWord);
    EXPECT_EQ(first[0].loadAddress, kLoopStart + 0x40000);
    EXPECT_EQ(first[0].cycleCount, 1u);
    EXPECT_EQ(first[0].dataAddress, 0x80001000u);
    EXPECT_EQ(first[0].readData, 0xCAFEF00Du);
    EXPECT_EQ(first[0].accessSize, 4);
    EXPECT_EQ(first[0].dataSize, 4);
    EXPECT_EQ(first[1].programAddress, kLoopStart + 4);
    EXPECT_EQ(first[1].programData, kLoopVectorWord);

    const auto& taken = items[1]->records;
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].elementKind, q8x::kElementRelativeBranch);
    EXPECT_EQ(taken[0].branchTarget, kLoopStart);
    EXPECT_EQ(q8x::kStatusBranchTaken.ValueIn(taken[0].status), 1u);
    // items[3] is the same branch packet on the second round, whose branch bit was 0.
    EXPECT_EQ(q8x::kStatusBranchTaken.ValueIn(items[3]->records[0].status), 0u);
    // The second time round, the load has no reference of its own.
    EXPECT_EQ(items[2]->records[0].flags & q8x::kCycleReadData, 0u);
}

// The samples a sink builds from the trace decode's output, as the sample
// manager builds them; a sink that takes shapes also counts those.
class SampleSink final : public q8x::DecodeOutputSink_t {
public:
    explicit SampleSink(bool takesShapes) : takesShapes_(takesShapes) {}

    void Take(uint32_t kind, const q8x::CycleRecord_t* records, uint32_t count) override
    {
        // Items of other kinds and empty ones add no sample, so BuildSample gets at least one
        // record and fills an element made just for it.
        if (kind == q8x::DecodeOutput_t::Samples && count > 0) {
            samples.emplace_back();
            q8x::BuildSample(records, count, samples.back().first, samples.back().second);
        }
    }
    void Flush() noexcept override {}
    bool TakesShapes() const override { return takesShapes_; }
    // Room for a few samples at a time, so that a walk runs out of it.
    ShapedRoom_t ShapedRoom() noexcept override { return {room_.data(), room_.data() + room_.size()}; }
    void ShapedWritten(size_t count) noexcept override
    {
        // Copied out at once, because the next ShapedRoom offers the same three slots again. The
        // extras stay as emplace_back made them, since room_ holds packed samples only.
        for (size_t i = 0; i < count; ++i) {
            samples.emplace_back();
            samples.back().first = room_[i];
        }
        shaped += count;
    }

    std::vector<std::pair<q8x::PackedSample_t, q8x::SampleExtras_t>> samples;
    // Counts what came through ShapedWritten alone, while `samples` holds both ways in order of
    // arrival; a test can so tell which way was used.
    size_t shaped = 0;

private:
    const bool takesShapes_;
    std::array<q8x::PackedSample_t, 3> room_{};
};

// The loop page of a case at a page position, its ending sync kept in
// `endSyncs`.
using LoopPage = std::function<std::unique_ptr<q8x::SyncPage_t>(
    uint64_t position, std::vector<std::unique_ptr<q8x::PcEventSync_t>>& endSyncs)>;

// The samples of two pages of the case (the second reads the packets the
// first kept) through the real opcode table, to a sink that takes shapes or
// not.
SampleSink DecodeTwice(const LoopPage& makePage, bool takesShapes)
{
    ByteMapProgramSource source;
    source.Map(kLoopStart, LoopProgramBytes()).SetLoadOffset(0x40000);
    q8x::MemoryAccessPds_t memory;
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns one.
    EXPECT_TRUE(memory.AddSource(&source, 0, 0));
    SampleSink sink(takesShapes);
    // Declared before the queue and the stage, so the ending syncs outlive the pages that borrow
    // them.
    std::vector<std::unique_ptr<q8x::PcEventSync_t>> endSyncs;
    q8x::PipelineQueue_t<q8x::SyncPage_t> pages;
    {
        // The stage writes to `sink` by reference. Leaving this scope destroys the stage, so the
        // samples are complete before the sink is returned.
        q8x::TraceDecode_t decode(0, 1, &memory, &pages, sink);
        decode.Start();
        // The positions also tell the pages apart: a case that differs by page tests for 0x40.
        // They give the bit offsets too, as position % 8: 0 for 0x40 and 5 for 0x95.
        pages.Push(makePage(0x40, endSyncs));
        pages.Push(makePage(0x95, endSyncs));
        // The stage ends its run with the pages before its end page.
    }
    return sink;
}

TEST(TraceDecodeImage, KeptPacketsGiveTheSamplesTheirRecordsWould)
{
    constexpr uint8_t kPcOn = q8x::SyncPage_t::kPcStreamOn;
    constexpr uint8_t kTimingOn = q8x::SyncPage_t::kTimingStreamOn;
    // Eight rounds of the loop, then out.
    const auto loop = [](uint64_t position, std::vector<std::unique_ptr<q8x::PcEventSync_t>>& endSyncs,
                         uint8_t streams, const SyncOptions& sync) {
        PageBuilder page(position, streams, position % 8);
        // Seven 1 bits go round again and the 0 leaves, so the plain page walks 8 * 2 = 16
        // packets, well over the three slots of the sink's room.
        page.StartAt(kLoopStart, sync).EndAt(endSyncs, q8x::kAddressAbsolute, kLoopExit).BranchBits("11111110");
        return page;
    };
    // The loop with its branch addresses broadcast, and a context record
    // after the first `contextAfter` of them (none when negative).
    const auto broadcast = [&](uint64_t position, std::vector<std::unique_ptr<q8x::PcEventSync_t>>& endSyncs,
                               int contextAfter) {
        // With broadcast on, a taken relative branch needs its address from the PC stream, so the
        // loop below supplies seven, one for each 1 in the branch bits.
        PageBuilder page =
            loop(position, endSyncs, kPcOn, SyncOptions{q8x::kAddressAbsolute, q8x::PcEventSync_t::kNormal, true});
        for (int taken = 0; taken < 7; ++taken) {
            // PC events are read in order: with 2 the context record lies between the second and
            // third branch address, in the middle of the walk. With -1 this never holds.
            if (taken == contextAfter) {
                page.Pc(PcContext(0, 0, 1));
            }
            page.Pc(BranchAddress(kLoopStart));
        }
        return page.Build();
    };
    // A page function runs twice in each DecodeTwice, so it has to build new pages and events on
    // every call. In the exception case, offset 5 is the branch packet of the third round, and the
    // handler at kLoopStart keeps the walk inside the loop.
    const struct {
        const char* what;
        LoopPage page;
    } cases[] = {
        {"the loop alone",
         [&](uint64_t at, auto& ends) { return loop(at, ends, kPcOn, {}).Build(); }},
        {"cycle counts from the timing stream, a stall carried from page to page",
         [&](uint64_t at, auto& ends) {
             return loop(at, ends, kPcOn | kTimingOn, {})
                 .TimingBits("01000110")
                 .TimingBits("00101000")
                 .TimingBits("01100001")
                 .TimingBits("00000111")
                 .Build();
         }},
        {"the timing stream turned on at the second page, marked on its first packet",
         [&](uint64_t at, auto& ends) {
             // The change of streams falls on the second page, whose packets the first page has
             // already read.
             if (at == 0x40) {
                 return loop(at, ends, kPcOn, {}).Build();
             }
             return loop(at, ends, kPcOn | kTimingOn, {})
                 .TimingBits("00000000")
                 .TimingBits("00000000")
                 .Build();
         }},
        {"a context record within the page", [&](uint64_t at, auto& ends) { return broadcast(at, ends, 2); }},
        {"an exception within the page",
         [&](uint64_t at, auto& ends) { return loop(at, ends, kPcOn, {}).Pc(Exception(5, kLoopStart)).Build(); }},
        {"loads with their data",
         [&](uint64_t at, auto& ends) {
             // Offsets 4 and 8 fall on packets at kLoopStart, which hold the load: rounds three
             // and five. The loads of the other rounds have no reference.
             return loop(at, ends, kPcOn, {})
                 .MemRef(CommandWithData(true, q8x::kPortD1, q8x::kAddressEventOffset, 4, 0x80001000, 0xCAFE, 4))
                 .MemRef(CommandWithData(true, q8x::kPortD1, q8x::kAddressEventOffset, 8, 0x80002000, 0xF00D, 4))
                 .Build();
         }},
        {"branch addresses broadcast", [&](uint64_t at, auto& ends) { return broadcast(at, ends, -1); }},
        {"a time stamp at the sync",
         [&](uint64_t at, auto& ends) {
             return loop(at, ends, kPcOn,
                         SyncOptions{q8x::kAddressAbsolute, q8x::PcEventSync_t::kNormal, false, true, 0x1234})
                 .Build();
         }},
        {"sync reasons, marked on the page's first packet",
         [&](uint64_t at, auto& ends) {
             return loop(at, ends, kPcOn, SyncOptions{q8x::kAddressAbsolute, q8x::PcEventSync_t::kTrigger}).Build();
         }},
        {"a missing branch address ends the walk",
         [&](uint64_t at, auto& ends) {
             // Two addresses for seven taken branches: the third taken branch finds none, so the
             // walk stops after five packets.
             return loop(at, ends, kPcOn, SyncOptions{q8x::kAddressAbsolute, q8x::PcEventSync_t::kNormal, true})
                 .Pc(BranchAddress(kLoopStart))
                 .Pc(BranchAddress(kLoopStart))
                 .Build();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleSink records = DecodeTwice(c.page, false);
        const SampleSink shapes = DecodeTwice(c.page, true);
        EXPECT_EQ(records.shaped, 0u);
        // If no shape were written, the comparison below would only set the record way against
        // itself.
        EXPECT_GT(shapes.shaped, 0u);
        ASSERT_EQ(shapes.samples.size(), records.samples.size());
        ASSERT_GT(records.samples.size(), 4u);
        for (size_t i = 0; i < records.samples.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& [sample, extras] = shapes.samples[i];
            const auto& [expected, expectedExtras] = records.samples[i];
            // memcmp covers every byte of the sample, also the fields that the failure message
            // does not print.
            EXPECT_EQ(std::memcmp(&sample, &expected, sizeof sample), 0)
                << sample.sampleNumber << "/" << expected.sampleNumber << " " << sample.sampleOffset << "/"
                << expected.sampleOffset << " " << sample.present << "/" << expected.present << " " << sample.cycles
                << "/" << expected.cycles << " " << sample.traceStatus << "/" << expected.traceStatus;
            // Extras count only where the record way marks them present. A shaped sample has none
            // filled in, so a value that went missing with it shows up here.
            if ((expected.present & q8x::kSampleExtrasValues) != 0) {
                EXPECT_EQ(extras.globalTimeStamp, expectedExtras.globalTimeStamp);
                EXPECT_EQ(extras.readAddress, expectedExtras.readAddress);
                EXPECT_EQ(extras.readData, expectedExtras.readData);
            }
        }
    }
}

}  // namespace
