// The sync-id ring and the sync page on its own: status, finalizing and the
// page operations the trace decode reads it with.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "decode_error.h"
#include "sync_page.h"
#include "trace_events.h"

namespace {

using q8x::SyncPage_t;

TEST(SyncIdRing, WrapsAndComparesWithinTheWindow)
{
    EXPECT_EQ(q8x::NextSyncId(255), 1);
    EXPECT_EQ(q8x::NextSyncId(1), 2);
    EXPECT_EQ(q8x::NextSyncId(254), 255);
    EXPECT_EQ(q8x::PreviousSyncId(1), 255);
    EXPECT_EQ(q8x::PreviousSyncId(255), 254);
    EXPECT_EQ(q8x::PreviousSyncId(2), 1);

    const struct {
        uint8_t a;
        uint8_t b;
        bool ahead;  // a ahead of b; a page with id b has new id a behind it exactly when b is ahead of a
    } cases[] = {
        {2, 1, true},     {1, 2, false},    {1, 255, true},   {255, 1, false},  {5, 5, false},
        {126, 1, true},   {127, 1, false},  {128, 1, false},  // distances 125, 126, 127
        {1, 126, false},  {1, 127, false},  {1, 128, true},   // the other way round
        {127, 254, true}, {128, 254, false}, {7, 133, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " ahead of " + std::to_string(c.b));
        EXPECT_EQ(q8x::SyncIdAhead(c.a, c.b), c.ahead);
    }
}

std::unique_ptr<q8x::PcEventSync_t> PcSync(uint8_t id, uint8_t streams = 1, uint32_t vbr = 0, uint32_t vtm = 0)
{
    return std::make_unique<q8x::PcEventSync_t>(0, 0, 0, streams, id, 1, 0, q8x::kAddressAbsolute, 0x1000, vbr, vtm,
                                                0, 0);
}

std::unique_ptr<q8x::MemRefEventCommand_t> Command()
{
    return std::make_unique<q8x::MemRefEventCommand_t>(0, 0, 0, 1, 0, 17, q8x::kPortD1, q8x::kAddressAbsolute, 0x10,
                                                       q8x::kAddressAbsolute, 0x8000, 8, 0, 0);
}

TEST(SyncPage, StatusTellsWhatThePageStillWaitsFor)
{
    q8x::PcEventSync_t endPc(0, 0, 0, 1, 2, 1, 0, q8x::kAddressAbsolute, 0, 0, 0, 0, 0);
    q8x::TimingEventSync_t endTiming(0, 0, 0, 2);
    q8x::MemRefEventSync_t endMemRef(0, 0, 0, 2);
    enum Part : unsigned { kStartPc = 1, kEndPc = 2, kStartT = 4, kEndT = 8, kStartM = 16, kEndM = 32 };
    constexpr unsigned kAllSyncs = 63;
    const struct {
        const char* name;
        unsigned syncs;
        uint8_t flags;
        bool waitingCommand;
        uint32_t status;
    } cases[] = {
        {"nothing", 0, 0, false, 1},
        {"PC syncs alone", kStartPc | kEndPc, SyncPage_t::kPcStreamOn, false, 0},
        {"no starting PC sync", kAllSyncs & ~kStartPc, 7, false, 1},
        {"no ending PC sync", kAllSyncs & ~kEndPc, 7, false, 1},
        {"timing on, no timing sync", kStartPc | kEndPc | kEndT, 3, false, 1},
        {"timing off needs no timing sync", kStartPc | kEndPc, 1, false, 0},
        {"data present, no ending sync", kAllSyncs & ~kEndM, 7, false, 1},
        {"no data, memory-reference syncs not needed", kStartPc | kEndPc | kStartT | kEndT, 3, true, 0},
        {"command without data", kAllSyncs, 7, true, 2},
        {"complete", kAllSyncs, 7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 1);
        if ((c.syncs & kStartPc) != 0) page.SetStartingSync(PcSync(1));
        if ((c.syncs & kEndPc) != 0) page.endPcSync = &endPc;
        if ((c.syncs & kStartT) != 0) page.SetStartingSync(std::make_unique<q8x::TimingEventSync_t>(0, 0, 0, 1));
        if ((c.syncs & kEndT) != 0) page.endTimingSync = &endTiming;
        if ((c.syncs & kStartM) != 0) page.SetStartingSync(std::make_unique<q8x::MemRefEventSync_t>(0, 0, 0, 1));
        if ((c.syncs & kEndM) != 0) page.endMemRefSync = &endMemRef;
        page.streamFlags = c.flags;
        page.memRefEvents.push_back(Command());
        static_cast<q8x::MemRefEventCommand_t&>(*page.memRefEvents.back()).dataAttached = c.waitingCommand ? 0 : 1;
        EXPECT_EQ(page.Status(), c.status);
    }
}

TEST(SyncPage, FinalizeTrimsTheLastDecisionsByTheEndingSyncAndRewinds)
{
    const auto vbr1vtm0 = PcSync(2, 3, 1, 0);
    SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 1);
    page.branchEvents.push_back(std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0xFF));
    page.branchEvents.push_back(std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0x35));  // 0011 0101
    page.timingEvents.push_back(std::make_unique<q8x::TimingEventBits_t>(0, 0, 0, 0x0F));
    page.timingEvents.push_back(std::make_unique<q8x::TimingEventBits_t>(0, 0, 0, 0xF0));  // 1111 0000
    page.pcEvents.push_back(std::make_unique<q8x::PcEventBranchAddr_t>(0, 0, 0, 0x40));
    page.memRefEvents.push_back(Command());
    page.AdvanceBranch();
    page.AdvanceTiming();
    page.AdvancePc();
    page.AdvanceMemRef();

    // Without an ending PC sync nothing is trimmed.
    page.Finalize();
    EXPECT_EQ(page.branchEvents.back()->BitsLeft(), 8u);
    EXPECT_EQ(page.timingEvents.back()->BitsLeft(), 8u);
    EXPECT_EQ(page.branchPosition + page.timingPosition + page.pcPosition + page.memRefPosition, 0u);

    page.endPcSync = vbr1vtm0.get();
    page.AdvanceBranch();
    page.AdvanceMemRef();
    page.Finalize();
    EXPECT_EQ(page.branchEvents.back()->BitsLeft(), 6u);  // bits 7 and 6 unlike VBR 1
    EXPECT_EQ(page.timingEvents.back()->BitsLeft(), 4u);  // bits 7 to 4 unlike VTM 0
    EXPECT_EQ(page.branchEvents.front()->BitsLeft(), 8u);
    EXPECT_EQ(page.timingEvents.front()->BitsLeft(), 8u);
    EXPECT_EQ(page.branchPosition + page.memRefPosition, 0u);
}

TEST(SyncPage, ListsAreReadAdvancedAndTheMemoryReferenceListRewound)
{
    SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 1);
    EXPECT_EQ(page.CurrentPcEvent(), nullptr);
    page.AdvancePc();
    EXPECT_EQ(page.pcPosition, 0u);

    page.memRefEvents.push_back(Command());
    page.memRefEvents.push_back(std::make_unique<q8x::MemRefEventPeriodicSync_t>(0, 0, 0));
    EXPECT_EQ(page.CurrentMemRefEvent(), page.memRefEvents[0].get());
    page.AdvanceMemRef();
    EXPECT_EQ(page.CurrentMemRefEvent(), page.memRefEvents[1].get());
    page.AdvanceMemRef();
    page.AdvanceMemRef();
    EXPECT_EQ(page.memRefPosition, 2u);
    EXPECT_EQ(page.CurrentMemRefEvent(), nullptr);
    page.RewindMemRef();
    EXPECT_EQ(page.CurrentMemRefEvent(), page.memRefEvents[0].get());
}

// What asking for the current bit of a stream gives: the bit, or the error.
std::string BitOrError(const std::function<uint32_t()>& current)
{
    try {
        return "bit " + std::to_string(current());
    } catch (q8x::decode_error_t error) {
        return "error " + std::to_string(static_cast<uint32_t>(error));
    }
}

TEST(SyncPage, CurrentBitsOfEachEventKindAndTheirErrors)
{
    using Maker = void (*)(SyncPage_t&);
    const struct {
        const char* name;
        Maker fill;
        std::string branch;
        std::string timing;
        std::string data;
    } cases[] = {
        {"no events", [](SyncPage_t&) {}, "error 5", "error 7", "error 29"},
        {"gaps",
         [](SyncPage_t& page) {
             page.branchEvents.push_back(std::make_unique<q8x::BranchEventGap_t>(0, 0, 0, 2));
             page.timingEvents.push_back(std::make_unique<q8x::TimingEventGap_t>(0, 0, 0, 2));
             page.memRefEvents.push_back(std::make_unique<q8x::MemRefEventGap_t>(0, 0, 0, 2, 0, 0));
         },
         "error 16", "error 14", "error 15"},
        {"bits",
         [](SyncPage_t& page) {
             page.branchEvents.push_back(std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0x01));
             page.timingEvents.push_back(std::make_unique<q8x::TimingEventBits_t>(0, 0, 0, 0x00));
             page.memRefEvents.push_back(std::make_unique<q8x::MemRefEventDelivery_t>(
                 0, 0, 0, 1, 0, 1, q8x::kAddressAbsolute, 0, q8x::kAddressAbsolute, 0, 8, 0x1, 0, 0));
         },
         "bit 1", "bit 0", "bit 1"},
        {"compressed timing and a command",
         [](SyncPage_t& page) {
             page.timingEvents.push_back(std::make_unique<q8x::TimingEventCompressed_t>(0, 0, 0, 1, 1, 4, 2));
             auto command = Command();
             command->data = 0;
             page.memRefEvents.push_back(std::move(command));
         },
         "error 5", "bit 1", "bit 0"},
        {"events without bits",
         [](SyncPage_t& page) {
             page.memRefEvents.push_back(std::make_unique<q8x::MemRefEventPeriodicSync_t>(0, 0, 0));
             page.timingEvents.push_back(std::make_unique<q8x::TimingEventSync_t>(0, 0, 0, 3));
         },
         "error 5", "error 34", "error 34"},
        {"used-up branch bits",
         [](SyncPage_t& page) {
             auto bits = std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0xFF);
             bits->index = 8;
             page.branchEvents.push_back(std::move(bits));
         },
         "error 5", "error 7", "error 29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 1);
        c.fill(page);
        EXPECT_EQ(BitOrError([&] { return page.CurrentBranchBit(); }), c.branch);
        EXPECT_EQ(page.HasBranchBit(), c.branch.compare(0, 3, "bit") == 0);
        EXPECT_EQ(BitOrError([&] { return page.CurrentTimingBit(); }), c.timing);
        EXPECT_EQ(BitOrError([&] { return page.CurrentDataBit(); }), c.data);
        // Consuming where the current event carries no bits changes nothing.
        const q8x::BranchEvent_t* branch = page.CurrentBranchEvent();
        if (branch == nullptr || branch->type != q8x::kEventBranchBits) {
            page.ConsumeBranchBit();
            EXPECT_EQ(page.CurrentBranchEvent(), branch);
        }
        const q8x::TimingEvent_t* timing = page.CurrentTimingEvent();
        if (c.timing.compare(0, 5, "error") == 0) {
            page.ConsumeTimingBit();
            EXPECT_EQ(page.CurrentTimingEvent(), timing);
        }
        const q8x::MemRefEvent_t* memRef = page.CurrentMemRefEvent();
        if (c.data.compare(0, 5, "error") == 0) {
            page.ConsumeDataBit();
            EXPECT_EQ(page.CurrentMemRefEvent(), memRef);
        }
    }
}

TEST(SyncPage, ConsumingBitsMovesToTheNextEventWhenTheyAreUsedUp)
{
    SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 1);
    page.branchEvents.push_back(std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0x02));
    page.branchEvents.push_back(std::make_unique<q8x::BranchEventBits_t>(0, 0, 0, 0xFF));
    page.branchEvents.front()->TrimPadding(1);  // 0000 0010: two valid decisions
    EXPECT_EQ(page.CurrentBranchBit(), 0u);
    page.ConsumeBranchBit();
    EXPECT_EQ(page.CurrentBranchBit(), 1u);
    EXPECT_EQ(page.branchPosition, 0u);
    page.ConsumeBranchBit();
    EXPECT_EQ(page.branchPosition, 1u);

    page.timingEvents.push_back(std::make_unique<q8x::TimingEventCompressed_t>(0, 0, 0, 0, 1, 2, 1));
    page.timingEvents.push_back(std::make_unique<q8x::TimingEventBits_t>(0, 0, 0, 0x00));
    EXPECT_EQ(page.CurrentTimingBit(), 0u);
    page.ConsumeTimingBit();
    EXPECT_EQ(page.CurrentTimingBit(), 1u);
    page.ConsumeTimingBit();
    EXPECT_EQ(page.timingPosition, 1u);

    // A data bit event moves on when its last bit is consumed, without
    // stepping past it first.
    auto command = Command();
    command->bitIndex = 62;
    q8x::MemRefEventCommand_t& first = *command;
    page.memRefEvents.push_back(std::move(command));
    page.memRefEvents.push_back(Command());
    page.ConsumeDataBit();
    EXPECT_EQ(first.bitIndex, 63u);
    EXPECT_EQ(page.memRefPosition, 0u);
    page.ConsumeDataBit();
    EXPECT_EQ(first.bitIndex, 63u);
    EXPECT_EQ(page.memRefPosition, 1u);
}

TEST(SyncPage, AReplacedStartingSyncLivesAsLongAsThePage)
{
    SyncPage_t page(SyncPage_t::SyncPage, 0, 0, 5);
    auto first = PcSync(5);
    const q8x::PcEventSync_t* borrowed = first.get();
    page.SetStartingSync(std::move(first));
    page.SetStartingSync(PcSync(5, 3));
    EXPECT_EQ(page.startPcSync->streams, 3);
    EXPECT_EQ(borrowed->id, 5);  // still readable by the page before, which borrowed it
}

}  // namespace
