#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "trace_decode_stage.h"

namespace {

using namespace q8xtesting;
using q8x::decode_error_t;
using q8x::SyncPage_t;

constexpr uint8_t kEventOffset = q8x::kAddressEventOffset;
constexpr uint8_t kAbsolute = q8x::kAddressAbsolute;
constexpr uint8_t kDataOnly = SyncPage_t::kDataStreamPresent;

// One packet at 0x100 with the references given at event offset 0.
Items WalkOnePacket(TraceDecodeStage& stage, std::vector<std::unique_ptr<q8x::MemRefEvent_t>> references)
{
    PageBuilder page;
    page.StartAt(0x100).EndAt(stage.endSyncs, kEventOffset, 1);
    for (auto& reference : references) {
        page.MemRef(std::move(reference));
    }
    return stage.Decode(page.Build());
}

TEST(MemRefAttach, ReferencesJoinTheInstructionTheyFit)
{
    using Make = std::function<std::unique_ptr<q8x::MemRefEvent_t>()>;
    struct Case {
        const char* what;
        Make event;
        int record;  // -1: the walk ends
        uint32_t flags;
        uint64_t readData, writeData;
        uint8_t accessSize, dataSize;
        uint64_t attached, dataError;
    };
    constexpr uint32_t kAddressed = q8x::kCycleDataAddress | q8x::kCycleAccessType;
    const Case cases[] = {
        {"load command on port 1: the load", [] { return CommandWithData(true, 1, kEventOffset, 0, 0x8000, 0x1122); },
         0, kAddressed | q8x::kCycleDataSize | q8x::kCycleMemoryLevel | q8x::kCycleReadData | q8x::kCycleAccessSize,
         0x1122, 0, 8, 8, 1, 0},
        {"load command on port 2: the store takes any command",
         [] { return CommandWithData(true, 2, kEventOffset, 0, 0x8000, 0x1122); }, 1,
         kAddressed | q8x::kCycleDataSize | q8x::kCycleMemoryLevel | q8x::kCycleWriteData | q8x::kCycleAccessSize, 0,
         0x1122, 8, 8, 1, 0},
        {"store command on port 1: nothing fits", [] { return Command(false, 1, kEventOffset, 0, 0x8000); }, -1, 0, 0,
         0, 0, 0, 0, 0},
        {"command without data: address and size",
         [] { return Command(true, 1, kEventOffset, 0, 0x8000, 4); }, 0, kAddressed | q8x::kCycleDataSize, 0, 0, 0,
         4, 0, 0},
        {"data error: the count, no data",
         [] {
             auto command = CommandWithData(true, 1, kEventOffset, 0, 0x8000, 0x1122);
             command->dataError = 1;
             command->dataCount = 3;
             return command;
         },
         0, kAddressed | q8x::kCycleDataSize | q8x::kCycleMemoryLevel | q8x::kCycleAccessSize, 0, 0, 3, 8, 1, 1},
        {"load delivery on port 2: nothing fits", [] { return Delivery(true, 2, kEventOffset, 0, 0x8000, 0x33); }, -1,
         0, 0, 0, 0, 0, 0, 0},
        {"load delivery on port 1", [] { return Delivery(true, 1, kEventOffset, 0, 0x8000, 0x33); }, 0,
         kAddressed | q8x::kCycleReadData | q8x::kCycleAccessSize | q8x::kCycleDataSize, 0x33, 0, 4, 4, 1, 0},
        {"store delivery on port 2", [] { return Delivery(false, 2, kEventOffset, 0, 0x8000, 0x44); }, 1,
         kAddressed | q8x::kCycleWriteData | q8x::kCycleAccessSize, 0, 0x44, 4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage;
        stage.Script(Packet(0x100, {Load(1), Store(2)}));
        std::vector<std::unique_ptr<q8x::MemRefEvent_t>> references;
        references.push_back(c.event());
        const Items items = WalkOnePacket(stage, std::move(references));
        if (c.record < 0) {
            EXPECT_TRUE(items.empty());
            EXPECT_EQ(stage.decode->walkResults,
                      std::vector<decode_error_t>{decode_error_t::UnmatchedMemoryReference});
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        const auto& record = items[0]->records[c.record];
        const auto& other = items[0]->records[1 - c.record];
        constexpr uint32_t kReferenceFlags = q8x::kCycleDataAddress | q8x::kCycleReadData | q8x::kCycleWriteData |
                                             q8x::kCycleAccessSize | q8x::kCycleDataSize | q8x::kCycleMemoryLevel;
        EXPECT_EQ(record.flags & (kReferenceFlags | q8x::kCycleAccessType), c.flags);
        EXPECT_EQ(other.flags & kReferenceFlags, 0u);
        EXPECT_EQ(record.dataAddress, 0x8000u);
        EXPECT_EQ(record.readData, c.readData);
        EXPECT_EQ(record.writeData, c.writeData);
        EXPECT_EQ(record.accessSize, c.accessSize);
        EXPECT_EQ(record.dataSize, c.dataSize);
        EXPECT_EQ(Field(record, q8x::kStatusReferenceAttached), c.attached);
        EXPECT_EQ(Field(record, q8x::kStatusReferenceDataError), c.dataError);
    }
}

TEST(MemRefAttach, StreamingEnginesTakeTheirTemplate)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {{q8x::EffectKind::StreamOpen}, {q8x::EffectKind::StreamRestore}}));
    std::array<uint8_t, q8x::kEngineTemplateBytes> block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(i + 1);
    }
    std::vector<std::unique_ptr<q8x::MemRefEvent_t>> references;
    references.push_back(std::make_unique<q8x::MemRefEventStrRstr_t>(0, 0, 0, 0xA000, kEventOffset, 0, block));
    references.push_back(std::make_unique<q8x::MemRefEventStrOpen_t>(0, 0, 0, 0x9000, kEventOffset, 0, block));
    const Items items = WalkOnePacket(stage, std::move(references));
    ASSERT_EQ(items.size(), 1u);
    const auto& records = items[0]->records;
    EXPECT_EQ(records[0].dataAddress, 0x9000u);
    EXPECT_EQ(records[1].dataAddress, 0xA000u);
    for (const auto& record : records) {
        EXPECT_EQ(record.accessSize, 64);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), record.engineBlock));
        const uint32_t flags = q8x::kCycleDataAddress | q8x::kCycleAccessSize | q8x::kCycleEngineBlock;
        EXPECT_EQ(record.flags & flags, flags);
        EXPECT_EQ(Field(record, q8x::kStatusReferenceAttached), 1u);
    }
}

TEST(MemRefAttach, TimeStampsAddUpFromTheStartingSync)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {Load(1)}));
    stage.Script(Packet(0x104, {Load(1)}));
    PageBuilder page;
    page.StartAt(0x100, {kAbsolute, q8x::PcEventSync_t::kNormal, false, true, 0x1000})
        .EndAt(stage.endSyncs, kEventOffset, 2);
    for (const uint64_t offset : {0, 1}) {
        auto command = Command(true, 1, kEventOffset, offset, 0x8000);
        command->hasGts = 1;
        command->gts = 0x10;
        page.MemRef(std::move(command));
    }
    const Items items = stage.Decode(page.Build());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->records[0].globalTimeStamp, 0x1010u);
    EXPECT_EQ(items[1]->records[0].globalTimeStamp, 0x1020u);
    for (const auto& item : items) {
        EXPECT_TRUE(item->records[0].flags & q8x::kCycleGlobalTimeStamp);
    }
}

TEST(MemRefAttach, DebugStoreIsAOneRecordPacketOutsideTheProgram)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {kSequential}));
    std::vector<std::unique_ptr<q8x::MemRefEvent_t>> references;
    references.push_back(Delivery(false, 2, kAbsolute, 0x500, 0x8000, 0x5A, true));
    const Items items = WalkOnePacket(stage, std::move(references));
    // The ending sync's offset 1 still counts the program's packet.
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0]->records.size(), 1u);
    const auto& debug = items[0]->records[0];
    EXPECT_EQ(debug.elementKind, q8x::kElementStore);
    EXPECT_EQ(debug.writeData, 0x5Au);
    EXPECT_EQ(debug.dataAddress, 0x8000u);
    EXPECT_EQ(debug.accessType, 2);
    EXPECT_EQ(debug.accessSize, 4);
    EXPECT_TRUE(debug.flags & q8x::kCycleWriteData);
    EXPECT_EQ(Field(debug, q8x::kStatusReferenceAttached), 1u);
    EXPECT_EQ(items[1]->records[0].programAddress, 0x100u);
}

// ---- Pages without the PC stream -------------------------------------------------

TEST(DataOnly, PcStopMarkFollowsAPageWithThePcStream)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {kSequential}));
    stage.Script(Packet(0x200, {kSequential, kSequential}));
    std::vector<std::unique_ptr<SyncPage_t>> batch;
    PageBuilder walked;
    walked.StartAt(0x100).EndAt(stage.endSyncs, kEventOffset, 1);
    batch.push_back(walked.Build());
    PageBuilder stopped(0x40, kDataOnly);
    stopped.StartAt(0x200, {kAbsolute, q8x::PcEventSync_t::kTrigger, false, true, 0x77});
    batch.push_back(stopped.Build());
    const Items items = stage.Decode(std::move(batch));
    ASSERT_EQ(Addresses(items), (std::vector<uint64_t>{0x100, 0x200}));
    ASSERT_EQ(items[1]->records.size(), 2u);
    const auto& mark = items[1]->records[0];
    EXPECT_TRUE(mark.flags & q8x::kCycleStatus);
    EXPECT_EQ(Field(mark, q8x::kStatusPcTrace), q8x::kPcTraceOff);
    EXPECT_EQ(Field(mark, q8x::kStatusTimingTrace), 0u);
    EXPECT_EQ(Field(mark, q8x::kStatusTrigger), 1u);
    EXPECT_EQ(mark.globalTimeStamp, 0x77u);
    EXPECT_EQ(mark.pagePosition, 0x40u);
    EXPECT_EQ(mark.sampleOffset, 0u);

    // Without the PC stream before, no mark.
    PageBuilder again(0x80, kDataOnly);
    again.StartAt(0x200);
    EXPECT_TRUE(stage.Decode(again.Build()).empty());
}

TEST(DataOnly, OnePacketPerProgramCounter)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {Load(1), Store(2)}));
    stage.Script(Packet(0x200, {Load(1)}));
    PageBuilder page(0, kDataOnly);
    page.MemRef(CommandWithData(true, 1, kAbsolute, 0x100, 0x8000, 0x11))
        .MemRef(std::make_unique<q8x::MemRefEventPeriodicSync_t>(0, 0, 0))
        .MemRef(Delivery(false, 2, kAbsolute, 0x100, 0x8008, 0x22))
        .MemRef(CommandWithData(true, 1, kAbsolute, 0x200, 0x8010, 0x33));
    // The periodic sync between them ends the first packet's group.
    const Items items = stage.Decode(page.Build());
    ASSERT_EQ(Addresses(items), (std::vector<uint64_t>{0x100, 0x100, 0x200}));
    EXPECT_EQ(items[0]->records[0].readData, 0x11u);
    EXPECT_EQ(items[1]->records[1].writeData, 0x22u);
    EXPECT_EQ(items[2]->records[0].readData, 0x33u);

    PageBuilder grouped(0, kDataOnly);
    grouped.MemRef(CommandWithData(true, 1, kAbsolute, 0x100, 0x8000, 0x11))
        .MemRef(Delivery(false, 2, kAbsolute, 0x100, 0x8008, 0x22))
        .MemRef(CommandWithData(true, 1, kAbsolute, 0x200, 0x8010, 0x33));
    const Items two = stage.Decode(grouped.Build());
    ASSERT_EQ(Addresses(two), (std::vector<uint64_t>{0x100, 0x200}));
    EXPECT_EQ(two[0]->records[0].readData, 0x11u);
    EXPECT_EQ(two[0]->records[1].writeData, 0x22u);
}

TEST(DataOnly, ErrorsEndTheWalkAfterThePacketInWork)
{
    struct Case {
        const char* what;
        uint8_t flags;
        const char* timingBits;
        std::vector<uint64_t> addresses;
        uint64_t standby;  // timing status of the packets
    };
    const Case cases[] = {
        {"a gap", kDataOnly, nullptr, {0x100}, 0},
        {"standby timing 1 per packet", kDataOnly | SyncPage_t::kTimingStreamOn, "11", {0x100, 0x200, 0x300},
         q8x::kTimingOnWithoutPcTrace},
        {"standby timing 0: the packet stays", kDataOnly | SyncPage_t::kTimingStreamOn, "10", {0x100, 0x200},
         q8x::kTimingOnWithoutPcTrace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage;
        for (const uint64_t pc : {0x100, 0x200, 0x300}) {
            stage.Script(Packet(pc, {Load(1)}));
        }
        std::vector<std::unique_ptr<SyncPage_t>> batch;
        PageBuilder page(0, c.flags);
        page.MemRef(Command(true, 1, kAbsolute, 0x100, 0x8000));
        if (c.timingBits == nullptr) {
            page.MemRef(std::make_unique<q8x::MemRefEventGap_t>(0, 0, 0, 0, 0, 0));
        } else {
            page.TimingBits(c.timingBits);
        }
        page.MemRef(Command(true, 1, kAbsolute, 0x200, 0x8000)).MemRef(Command(true, 1, kAbsolute, 0x300, 0x8000));
        batch.push_back(page.Build());
        PageBuilder next(0x40, kDataOnly);
        next.MemRef(Command(true, 1, kAbsolute, 0x100, 0x8000));
        batch.push_back(next.Build());
        const Items items = stage.Decode(std::move(batch));
        std::vector<uint64_t> expected = c.addresses;
        expected.push_back(0x100);
        EXPECT_EQ(Addresses(items), expected);
        for (std::size_t i = 0; i + 1 < items.size(); ++i) {
            EXPECT_EQ(Field(items[i]->records[0], q8x::kStatusTimingTrace), c.standby);
        }
    }
}

TEST(DataOnly, UnreadableProgramCounterEndsTheWalk)
{
    TraceDecodeStage stage;
    PageBuilder page(0, kDataOnly);
    page.MemRef(Command(true, 1, kEventOffset, 0, 0x8000)).MemRef(Command(true, 1, kAbsolute, 0x100, 0x8000));
    stage.Script(Packet(0x100, {Load(1)}));
    EXPECT_TRUE(stage.Decode(page.Build()).empty());
    EXPECT_TRUE(stage.script->calls.empty());
}

}  // namespace
