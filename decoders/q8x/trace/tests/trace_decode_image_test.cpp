// The trace decode over the real opcode table and a program image.
#include <gtest/gtest.h>

#include "memory_access_pds.h"
#include "decoder_testing/byte_map_program_source.h"
#include "q8x_trace_testing/loop_program.h"
#include "trace_decode_stage.h"

namespace {

using namespace q8xtesting;
using DecoderTesting::ByteMapProgramSource;

TEST(TraceDecodeImage, LoopPageDecodesIntoItsPackets)
{
    ByteMapProgramSource source;
    source.Map(kLoopStart, LoopProgramBytes()).SetLoadOffset(0x40000);
    q8x::MemoryAccessPds_t memory;
    ASSERT_TRUE(memory.AddSource(&source, 0, 0));
    q8x::PipelineQueue_t<q8x::SyncPage_t> pages;
    q8x::PipelineQueue_t<q8x::DecodeOutput_t> output;
    std::vector<std::unique_ptr<q8x::PcEventSync_t>> endSyncs;
    q8x::TraceDecode_t decode(0, 1, &memory, &pages, &output);
    decode.Start();

    // Once round the loop and out: the branch taken, then not; the first
    // load's data in the trace.
    PageBuilder page(0x40);
    page.StartAt(kLoopStart).EndAt(endSyncs, q8x::kAddressAbsolute, kLoopExit).BranchBits("10");
    page.MemRef(CommandWithData(true, q8x::kPortD1, q8x::kAddressEventOffset, 0, 0x80001000, 0xCAFEF00D, 4));
    pages.Push(page.Build());
    pages.Push(std::make_unique<q8x::SyncPage_t>(q8x::SyncPage_t::EndOfTrace, 0, 0, 255));

    Items items;
    while (auto item = PopWithin(output)) {
        if (item->kind == q8x::DecodeOutput_t::End) {
            break;
        }
        items.push_back(std::move(item));
    }
    ASSERT_EQ(Addresses(items), (std::vector<uint64_t>{kLoopStart, kLoopBranch, kLoopStart, kLoopBranch}));

    const auto& first = items[0]->records;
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
    EXPECT_EQ(q8x::kStatusBranchTaken.ValueIn(items[3]->records[0].status), 0u);
    // The second time round, the load has no reference of its own.
    EXPECT_EQ(items[2]->records[0].flags & q8x::kCycleReadData, 0u);
}

}  // namespace
