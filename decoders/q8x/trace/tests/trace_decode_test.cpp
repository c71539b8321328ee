/*
 * Checks the trace decode stage on hand-built sync pages: which packets a walk gives, what their
 * records carry, and how a walk ends. Apart from the constructor test, the tests script execute
 * packets by address, build pages that start and usually end at a PC sync, hand them to a
 * TraceDecodeStage and read the output items back. Decode adds an end-of-data page and collects
 * items up to its PageDone, so the walks of the batch are over when it returns and walkResults can
 * be read. Ending syncs are owned by the stage's endSyncs and only borrowed by the pages. A page
 * that fails is followed by a good one where a test has to show that the stage carries on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "decoder_testing/trace_log_capture.h"
#include "trace_decode_stage.h"

namespace {

using namespace q8xtesting;
using q8x::decode_error_t;
using q8x::SyncPage_t;

constexpr uint8_t kPcOn = SyncPage_t::kPcStreamOn;
constexpr uint8_t kTimingOn = SyncPage_t::kTimingStreamOn;

TEST(TraceDecode, NullQueuesAreRefused)
{
    q8x::PipelineQueue_t<SyncPage_t> pages;
    q8x::PipelineQueue_t<q8x::DecodeOutput_t> output;
    try {
        // The third argument is null in both halves, yet the message names the queue, so the queue
        // checks are what throws. FAIL is reached only if the constructor accepts the null queue.
        q8x::TraceDecode_t decode(0, 1, nullptr, nullptr, &output);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null input queue");
    }
    try {
        q8x::TraceDecode_t decode(0, 1, nullptr, &pages, nullptr);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null output queue");
    }
}

// Packets of the flow tests: 0x100 branches relative to 0x200 (or as said),
// everything else is sequential.
void ScriptFlowProgram(TraceDecodeStage& stage, std::initializer_list<Word> at100)
{
    // Packet ends four bytes on per word, so the packet after an untaken 0x100 is 0x104 with one
    // word here but 0x108 with two.
    stage.Script(Packet(0x100, at100));
    // An address left out of this list answers 129, not in the image, unless a test scripts it as
    // well. Script stores by start address, so a later call for the same address replaces the
    // packet.
    for (const uint64_t address : {0x104, 0x200, 0x204, 0x300, 0x304, 0x900, 0x904}) {
        stage.Script(Packet(address, {kSequential}));
    }
}

// Walks the packet at 0x100 with different branch bits and PC events and checks both the addresses
// given and the result of the walk. The second address shows which source set the PC: 0x200 is the
// first branch's own target, 0x104 the next packet, and 0x300 the traced address or the second
// branch's target.
TEST(TraceDecode, FlowWalkFollowsBranchesExceptionsAndContext)
{
    struct Case {
        const char* what;
        std::initializer_list<Word> at100;
        bool broadcast;
        const char* branchBits;
        // A function and not a list, because the events are move-only and the cases are const:
        // each run makes its own events. The lambdas below capture nothing, so they convert to
        // this pointer type.
        std::vector<std::unique_ptr<q8x::PcEvent_t>> (*pcEvents)();
        uint64_t packets;  // the ending sync's event offset
        // Empty where the packet at 0x100 itself fails, since a packet that fails is not handed
        // on, not even in part.
        std::vector<uint64_t> addresses;
        decode_error_t result;
    };
    using PcEvents = std::vector<std::unique_ptr<q8x::PcEvent_t>>;
    const auto none = [] { return PcEvents{}; };
    const auto target300 = [] {
        PcEvents events;
        events.push_back(BranchAddress(0x300));
        return events;
    };
    // The address is there, but behind the exception. The branch looks at the next PC event only
    // and does not search further, so the walk ends with MissingBranchAddress.
    const auto exceptionFirst = [] {
        PcEvents events;
        events.push_back(Exception(1, 0x900));
        events.push_back(BranchAddress(0x300));
        return events;
    };
    // Branch bits go to the branches of a packet in instruction order, one each, taken or not.
    // With "01" the first branch is passed over and the second leads to 0x300; with "11" both are
    // taken and the later target wins; with "1" the second branch has no bit, and the whole packet
    // is lost. In the last case the three bits stay unread: an ending sync given as an event
    // offset counts packets and does not wait for bits.
    const Case cases[] = {
        {"relative taken, broadcast off: the target, no address read", {RelativeBranch(0x200)}, false, "1", target300,
         2, {0x100, 0x200}, decode_error_t::None},
        {"relative not taken: the next packet", {RelativeBranch(0x200)}, false, "0", target300, 2, {0x100, 0x104},
         decode_error_t::None},
        {"relative taken, broadcast on: the traced address", {RelativeBranch(0x200)}, true, "1", target300, 2,
         {0x100, 0x300}, decode_error_t::None},
        {"relative taken, broadcast on, no address", {RelativeBranch(0x200)}, true, "1", none, 2, {},
         decode_error_t::MissingBranchAddress},
        {"indirect taken: the traced address", {kIndirectBranch}, false, "1", target300, 2, {0x100, 0x300},
         decode_error_t::None},
        {"indirect taken, an exception next", {kIndirectBranch}, false, "1", exceptionFirst, 2, {},
         decode_error_t::MissingBranchAddress},
        {"two branches taken: the last sets the PC", {RelativeBranch(0x200), RelativeBranch(0x300)}, false, "11",
         none, 2, {0x100, 0x300}, decode_error_t::None},
        {"first of two taken", {RelativeBranch(0x200), RelativeBranch(0x300)}, false, "10", none, 2,
         {0x100, 0x200}, decode_error_t::None},
        {"second of two taken", {RelativeBranch(0x200), RelativeBranch(0x300)}, false, "01", none, 2,
         {0x100, 0x300}, decode_error_t::None},
        {"one bit for two branches", {RelativeBranch(0x200), RelativeBranch(0x300)}, false, "1", none, 2, {},
         decode_error_t::MissingBranchBits},
        {"ending sync at offset 3 stops after three packets", {kSequential}, false, "111", none, 3,
         {0x100, 0x104, 0x108}, decode_error_t::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case, so that no packet, context or stream state carries over from
        // the case before.
        TraceDecodeStage stage;
        ScriptFlowProgram(stage, c.at100);
        // Needed by the last case, which runs straight on through 0x100, 0x104 and 0x108.
        stage.Script(Packet(0x108, {kSequential}));
        PageBuilder page;
        page.StartAt(0x100, {q8x::kAddressAbsolute, q8x::PcEventSync_t::kNormal, c.broadcast})
            .EndAt(stage.endSyncs, q8x::kAddressEventOffset, c.packets)
            .BranchBits(c.branchBits);
        for (auto& event : c.pcEvents()) {
            page.Pc(std::move(event));
        }
        const Items items = stage.Decode(page.Build());
        EXPECT_EQ(Addresses(items), c.addresses);
        // Exactly one entry: the end-of-data page that Decode adds is not walked.
        EXPECT_EQ(stage.decode->walkResults, std::vector<decode_error_t>{c.result});
    }
}

// Both branches of one packet are taken, and each record must keep its own target although only
// the last one sets the PC.
TEST(TraceDecode, TakenBranchesAreMarkedWithTheirTargets)
{
    TraceDecodeStage stage;
    ScriptFlowProgram(stage, {RelativeBranch(0x200), kIndirectBranch});
    PageBuilder page;
    // One address for two taken branches: the relative branch has its target in the instruction,
    // so 0x900 is left for the indirect one. The ending sync at offset 1 stops the walk before the
    // packet at 0x900.
    page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1).BranchBits("11").Pc(BranchAddress(0x900));
    const Items items = stage.Decode(page.Build());
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0]->records.size(), 2u);
    for (const auto& record : items[0]->records) {
        EXPECT_EQ(Field(record, q8x::kStatusBranchTaken), 1u);
        EXPECT_TRUE(record.flags & q8x::kCycleBranchTarget);
    }
    EXPECT_EQ(items[0]->records[0].branchTarget, 0x200u);
    EXPECT_EQ(items[0]->records[1].branchTarget, 0x900u);
}

TEST(TraceDecode, ExceptionAtItsOffsetEndsThePacketAtTheHandler)
{
    TraceDecodeStage stage;
    // The packet at 0x104 branches, but the exception comes first: no branch
    // bit is read for it.
    ScriptFlowProgram(stage, {kSequential});
    // Has to come after ScriptFlowProgram, which puts a plain packet at 0x104; this one replaces
    // it.
    stage.Script(Packet(0x104, {RelativeBranch(0x300), kSequential}));
    PageBuilder page;
    // Offset 1 names the second packet, counted from 0. The page has no branch bits at all, so
    // reading one for the branch at 0x104 would end the walk with MissingBranchBits in place of
    // None.
    page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 3).Pc(Exception(1, 0x900));
    const Items items = stage.Decode(page.Build());
    EXPECT_EQ(Addresses(items), (std::vector<uint64_t>{0x100, 0x104, 0x900}));
    ASSERT_EQ(items.size(), 3u);
    const auto& records = items[1]->records;
    // The packet has two instructions, but the exception cuts it to one record, which carries the
    // handler as its target without being marked as a taken branch.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Field(records[0], q8x::kStatusException), q8x::kExceptionTaken);
    EXPECT_EQ(records[0].branchTarget, 0x900u);
    EXPECT_EQ(Field(records[0], q8x::kStatusBranchTaken), 0u);
    EXPECT_EQ(stage.decode->walkResults, std::vector<decode_error_t>{decode_error_t::None});
}

TEST(TraceDecode, ContextRecordMakesNoPacketAndMarksTheNextOne)
{
    TraceDecodeStage stage;
    ScriptFlowProgram(stage, {kSequential});
    PageBuilder page;
    // The context record comes before any packet, so it must hold for the first fetch already. It
    // uses up no event offset: the ending sync at 2 still leaves two packets.
    page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 2).Pc(PcContext(0x55, 3, 1));
    const Items items = stage.Decode(page.Build());
    ASSERT_EQ(Addresses(items), (std::vector<uint64_t>{0x100, 0x104}));
    const uint32_t known = q8x::kCycleContextId | q8x::kCycleVmid | q8x::kCycleProcessorMode;
    // The context values stay on every later packet, while the change mark belongs to the first
    // one alone.
    for (const auto& item : items) {
        const auto& first = item->records[0];
        EXPECT_EQ(first.flags & known, known);
        EXPECT_EQ(first.contextId, 0x55u);
        EXPECT_EQ(first.vmid, 3u);
        EXPECT_EQ(first.processorMode, 1u);
    }
    EXPECT_EQ(Field(items[0]->records[0], q8x::kStatusContextChanged), 1u);
    EXPECT_EQ(Field(items[1]->records[0], q8x::kStatusContextChanged), 0u);
    // One fetch per packet, and the first is already made with the new vmid and context.
    ASSERT_EQ(stage.script->calls.size(), 2u);
    EXPECT_EQ(stage.script->calls[0].vmid, 3u);
    EXPECT_EQ(stage.script->calls[0].context, 0x55u);
}

TEST(TraceDecode, EndingSyncAtAnAddressStopsThereOnceNoBranchBitIsLeft)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {kSequential}));
    stage.Script(Packet(0x104, {RelativeBranch(0x100)}));
    PageBuilder page;
    // The walk meets 0x100 three times. At the start two bits are left and after the first taken
    // branch one is left, so it goes on both times; after the second none is left and it stops.
    // That gives two rounds, or four packets.
    page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressAbsolute, 0x100).BranchBits("11");
    const Items items = stage.Decode(page.Build());
    EXPECT_EQ(Addresses(items), (std::vector<uint64_t>{0x100, 0x104, 0x100, 0x104}));
}

TEST(TraceDecode, NoAddressRaisesWithoutReadingTheImage)
{
    TraceDecodeStage stage;
    PageBuilder page;
    // The branch bit leaves the walk something to do, so the empty result comes from the missing
    // address and not from an empty page.
    page.StartAt(q8x::kNoProgramCounter).BranchBits("1");
    EXPECT_TRUE(stage.Decode(page.Build()).empty());
    // The error is the same one that a fetch status of 129 gives, so the empty call list is what
    // shows that no fetch was made.
    EXPECT_TRUE(stage.script->calls.empty());
    EXPECT_EQ(stage.decode->walkResults, std::vector<decode_error_t>{decode_error_t::ProgramAddressNotInImage});
}

TEST(TraceDecode, FailedFetchIsLoggedWithItsAddress)
{
    // Set up before the stage, so that it is in place before the stage can log anything.
    const DecoderTesting::TraceLogCapture log;
    TraceDecodeStage stage;
    stage.script->statuses[0x100] = 130;
    PageBuilder page;
    // Starts at 0x102 while the status is scripted for 0x100: the line must name the address as it
    // was fetched, with the low bits cleared.
    page.StartAt(0x102).BranchBits("1");
    EXPECT_TRUE(stage.Decode(page.Build()).empty());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = "@0x100: invalid image - Pc does not map to a recognized opcode";
    // Only the end of the line is compared, so whatever the log puts in front of the message does
    // not matter.
    EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected) << lines[0];
}

TEST(TraceDecode, FetchAddressHasItsLowBitsCleared)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {kSequential}));
    PageBuilder page;
    // 0x103 has both low bits set. The recorded call shows that they are cleared before the fetch
    // and not just in the output record.
    page.StartAt(0x103).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
    EXPECT_EQ(Addresses(stage.Decode(page.Build())), std::vector<uint64_t>{0x100});
    ASSERT_EQ(stage.script->calls.size(), 1u);
    EXPECT_EQ(stage.script->calls[0].address, 0x100u);
}

// ---- First packet of a page -----------------------------------------------------

TEST(TraceDecode, FirstPacketOfAPageCarriesStreamChangesAndSyncReasons)
{
    using Sync = q8x::PcEventSync_t;
    struct Case {
        const char* what;
        int32_t protocolMode;
        uint8_t previousFlags;  // of a page walked before (PC stream) or decoded without PC stream
        uint8_t flags;
        uint8_t reasons;
        uint64_t pcTrace, timingTrace, trigger, secure, reset, halt;
    };
    // Each row gives the flags of the page before and of the page under test, and a field is
    // expected only where the two differ or the sync has a reason. With kPcOn on both pages the PC
    // field stays 0; going from 0 to kPcOn sets it. The protocol mode decides which value timing
    // turned on gets: one for mode 0, another for mode 6.
    const Case cases[] = {
        {"PC stream turned on", 0, 0, kPcOn, Sync::kNormal, q8x::kPcTraceOn, 0, 0, 0, 0, 0},
        {"timing turned on, mode 0", 0, kPcOn, kPcOn | kTimingOn, Sync::kNormal, 0, q8x::kTimingOnCycleMode, 0, 0, 0,
         0},
        {"timing turned on, mode 6", 6, kPcOn, kPcOn | kTimingOn, Sync::kNormal, 0, q8x::kTimingOnOtherModes, 0, 0, 0,
         0},
        {"timing turned off", 0, kPcOn | kTimingOn, kPcOn, Sync::kNormal, 0, q8x::kTimingTraceOff, 0, 0, 0, 0},
        {"trigger", 0, kPcOn, kPcOn, Sync::kTrigger, 0, 0, 1, 0, 0, 0},
        {"secure", 0, kPcOn, kPcOn, Sync::kSecure, 0, 0, 0, q8x::kSecureCode, 0, 0},
        {"entering reset", 0, kPcOn, kPcOn, Sync::kEnterReset, 0, 0, 0, 0, q8x::kCpuResetEntered, 0},
        {"leaving reset", 0, kPcOn, kPcOn, Sync::kExitReset, 0, 0, 0, 0, q8x::kCpuResetLeft, 0},
        {"entering wins over leaving", 0, kPcOn, kPcOn, Sync::kEnterReset | Sync::kExitReset, 0, 0, 0, 0,
         q8x::kCpuResetEntered, 0},
        {"halted", 0, kPcOn, kPcOn, Sync::kHalted, 0, 0, 0, 0, 0, q8x::kCpuHalted},
        {"restarted", 0, kPcOn, kPcOn, Sync::kRestarted, 0, 0, 0, 0, 0, q8x::kCpuRestarted},
        {"halted wins over restarted", 0, kPcOn, kPcOn, Sync::kHalted | Sync::kRestarted, 0, 0, 0, 0, 0,
         q8x::kCpuHalted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage(c.protocolMode);
        stage.Script(Packet(0x100, {kSequential}));
        stage.Script(Packet(0x104, {kSequential}));
        std::vector<std::unique_ptr<SyncPage_t>> batch;
        // Sets the stream flags that the second page is compared with. When its PC stream is on,
        // this page also takes the mark for turning that stream on, which keeps it off the page
        // under test.
        PageBuilder before(0x10, c.previousFlags);
        before.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
        // A timing stream that is on needs a bit for the page's one packet; without it the walk
        // would end with MissingTimingBits.
        if (c.previousFlags & kTimingOn) {
            before.TimingBits("0");
        }
        batch.push_back(before.Build());
        PageBuilder page(0x20, c.flags);
        page.StartAt(0x100, {q8x::kAddressAbsolute, c.reasons}).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 2);
        if (c.flags & kTimingOn) {
            page.TimingBits("000");  // two packets without event in mode 6 too
        }
        batch.push_back(page.Build());
        Items items = stage.Decode(std::move(batch));
        ASSERT_FALSE(items.empty());
        // Counted from the end, so it does not matter how many items the page before gave.
        items.erase(items.begin(), items.end() - 2);  // the page's two packets
        const auto& first = items[0]->records[0];
        EXPECT_EQ(first.pagePosition, 0x20u);
        EXPECT_EQ(Field(first, q8x::kStatusPcTrace), c.pcTrace);
        EXPECT_EQ(Field(first, q8x::kStatusTimingTrace), c.timingTrace);
        EXPECT_EQ(Field(first, q8x::kStatusTrigger), c.trigger);
        EXPECT_EQ(Field(first, q8x::kStatusSecureCode), c.secure);
        EXPECT_EQ(Field(first, q8x::kStatusCpuReset), c.reset);
        EXPECT_EQ(Field(first, q8x::kStatusHalt), c.halt);
        // kCycleStatus has to be set exactly when a status field is: a plain packet carries
        // neither.
        const bool marked = c.pcTrace || c.timingTrace || c.trigger || c.secure || c.reset || c.halt;
        EXPECT_EQ((first.flags & q8x::kCycleStatus) != 0, marked);
        const auto& second = items[1]->records[0];
        // The marks are used up by the first packet; the second has to come out with an empty
        // status.
        EXPECT_EQ(second.status, 0u);
        EXPECT_EQ(second.flags & q8x::kCycleStatus, 0u);
    }
}

// ---- Output positions and gaps --------------------------------------------------

TEST(TraceDecode, PacketsCarryTheirPagePositionAndItemsBefore)
{
    TraceDecodeStage stage;
    ScriptFlowProgram(stage, {kSequential});
    stage.Script(Packet(0x108, {kSequential}));
    std::vector<std::unique_ptr<SyncPage_t>> batch;
    for (const uint64_t position : {0x40, 0x80}) {
        // The bit offsets become 0x40 / 0x40 + 2 = 3 and 0x80 / 0x40 + 2 = 4, different for each
        // page, so a value kept from the page before would show.
        PageBuilder page(position, kPcOn, position / 0x40 + 2);
        page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 3);
        batch.push_back(page.Build());
    }
    const Items items = stage.Decode(std::move(batch));
    ASSERT_EQ(items.size(), 6u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& first = items[i]->records[0];
        SCOPED_TRACE(i);
        EXPECT_EQ(first.pagePosition, i < 3 ? 0x40u : 0x80u);
        EXPECT_EQ(first.bitOffset, i < 3 ? 3u : 4u);
        // The count starts again with each page: 0, 1, 2, then 0, 1, 2.
        EXPECT_EQ(first.sampleOffset, i % 3);
    }
}

TEST(TraceDecode, GapsAtTheEndOfAPageGiveOneGapRecord)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> memRefReasons, pcReasons, timingReasons;
        uint64_t streams, reason;
        uint32_t lost;
    };
    // The streams add up as bits: 4 for memory reference, 2 for PC, 1 for timing, so 7 is all
    // three. In the first row the memory reference reason 1 would give kGapReasonDataError, as the
    // second row shows, but the timing reason 2 comes last and gives kGapReasonDataLoss. Each
    // memory reference gap counts 0x203 lost, and two of them add up.
    const Case cases[] = {
        {"every stream, the last reason of timing", {1, 1}, {3}, {2}, 7, q8x::kGapReasonDataLoss, 2 * 0x203},
        {"memory reference, data error", {1}, {}, {}, 4, q8x::kGapReasonDataError, 0x203},
        {"PC, sync lost", {}, {3}, {}, 2, q8x::kGapReasonDataLoss, 0},
        {"timing, no reason", {}, {}, {0}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage;
        stage.Script(Packet(0x100, {kSequential}));
        PageBuilder page(0x40, kPcOn, 5);
        page.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
        for (const uint32_t reason : c.memRefReasons) {
            // The arguments 2 and 3 make up the count of this event: 2 * 256 + 3 = 0x203.
            page.MemRef(std::make_unique<q8x::MemRefEventGap_t>(0, 0, 0, reason, 2, 3));
        }
        for (const uint32_t reason : c.pcReasons) {
            page.Pc(std::make_unique<q8x::PcEventGap_t>(0, 0, 0, reason));
        }
        for (const uint32_t reason : c.timingReasons) {
            page.Timing(std::make_unique<q8x::TimingEventGap_t>(0, 0, 0, reason));
        }
        const Items items = stage.Decode(page.Build());
        // The packet, then a single gap record, however many gap events the streams held.
        ASSERT_EQ(items.size(), 2u);
        ASSERT_EQ(items[1]->records.size(), 1u);
        const auto& gap = items[1]->records[0];
        // Equality and not a bit test: a gap record has no other flag, so nothing else in it is to
        // be read as a cycle's data.
        EXPECT_EQ(gap.flags, q8x::kCycleGap);
        EXPECT_EQ(Field(gap, q8x::kStatusGapStreams), c.streams);
        EXPECT_EQ(Field(gap, q8x::kStatusGapReason), c.reason);
        EXPECT_EQ(gap.lostReferences, c.lost);
        EXPECT_EQ(gap.pagePosition, 0x40u);
        EXPECT_EQ(gap.bitOffset, 5u);
        // One packet of the page came before the gap, so its offset is 1.
        EXPECT_EQ(gap.sampleOffset, 1u);
    }
}

// ---- Page kinds and the thread ----------------------------------------------------

TEST(TraceDecode, MarkerPagesBecomeMarkItemsAndEndOfTraceEndsTheRun)
{
    TraceDecodeStage stage;
    stage.Script(Packet(0x100, {kSequential}));
    PageBuilder withContext;
    withContext.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1).Pc(PcContext(1, 1, 1));
    // Pushed by hand and not through Decode, which would add its own end page and stop reading at
    // PageDone, before the End item.
    stage.pages.Push(withContext.Build());
    stage.pages.Push(std::make_unique<SyncPage_t>(SyncPage_t::StartOfTrace, 0, 0, 255));
    PageBuilder after;
    after.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
    stage.pages.Push(after.Build());
    stage.pages.Push(std::make_unique<SyncPage_t>(SyncPage_t::EndOfDataPage, 0, 0, 255));
    stage.pages.Push(std::make_unique<SyncPage_t>(SyncPage_t::EndOfTrace, 0, 0, 255));
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> contextFlags;
    while (auto item = PopWithin(stage.output)) {
        kinds.push_back(item->kind);
        // Marker items have no records, so contextFlags gets one entry for each of the two sample
        // items.
        if (!item->records.empty()) {
            contextFlags.push_back(item->records[0].flags & q8x::TraceDecode_t::kContextIdKnown);
        }
        if (item->kind == q8x::DecodeOutput_t::End) {
            break;
        }
    }
    using Out = q8x::DecodeOutput_t;
    // One item per page pushed, in the same order.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{Out::Samples, Out::TraceStart, Out::Samples, Out::PageDone, Out::End}));
    // The start of trace forgets the context.
    EXPECT_EQ(contextFlags, (std::vector<uint32_t>{q8x::TraceDecode_t::kContextIdKnown, 0}));

    // The run has ended: a page waits for the next Start.
    stage.pages.Push(std::make_unique<SyncPage_t>(SyncPage_t::EndOfDataPage, 0, 0, 255));
    // Waits 50 ms for an item that must not come. The page stays in the queue, and the Start below
    // takes it from there, so nothing has to be pushed again.
    EXPECT_EQ(PopWithin(stage.output, std::chrono::milliseconds(50)), nullptr);
    stage.decode->Start();
    auto item = PopWithin(stage.output);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, Out::PageDone);
}

// ---- Errors ---------------------------------------------------------------------------

TEST(TraceDecode, EachErrorEndsItsPageAndTheNextPageDecodes)
{
    struct Case {
        const char* what;
        // Runs after ScriptFlowProgram, so it can override the packet at 0x104. A status needs no
        // packet removed, because the scripted fetch looks at statuses first.
        void (*script)(FetchScript&);
        void (*build)(PageBuilder&);
        std::vector<uint64_t> addresses;  // of the failing page
        decode_error_t result;
    };
    const auto noScript = [](FetchScript&) {};
    // Statuses 128 and 129 give one error, 130 and 131 another, 132 its own, and any other nonzero
    // value, here 7, BadInternalEvent. The second packet never has a timing bit, so the rows with
    // another result also show that those errors are found before the timing bit is missed. The
    // unmatched reference names event offset 1, the packet at 0x104, which holds no load. In the
    // timing gap row the address 0 is that of the gap record.
    const Case cases[] = {
        {"not in the image", [](FetchScript& s) { s.statuses[0x104] = 129; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::ProgramAddressNotInImage},
        {"status 128", [](FetchScript& s) { s.statuses[0x104] = 128; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::ProgramAddressNotInImage},
        {"bad program data", [](FetchScript& s) { s.statuses[0x104] = 130; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::BadProgramData},
        {"status 131", [](FetchScript& s) { s.statuses[0x104] = 131; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::BadProgramData},
        {"unknown context", [](FetchScript& s) { s.statuses[0x104] = 132; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::UnknownProgramContext},
        {"any other status", [](FetchScript& s) { s.statuses[0x104] = 7; }, [](PageBuilder&) {}, {0x100},
         decode_error_t::BadInternalEvent},
        {"branch gap", [](FetchScript& s) { s.packets[0x104] = Packet(0x104, {kIndirectBranch}); },
         [](PageBuilder& p) { p.Branch(std::make_unique<q8x::BranchEventGap_t>(0, 0, 0, 2)); }, {0x100},
         decode_error_t::PcGap},
        {"no timing bits", noScript, [](PageBuilder&) {}, {0x100}, decode_error_t::MissingTimingBits},
        {"timing gap", noScript,
         [](PageBuilder& p) { p.Timing(std::make_unique<q8x::TimingEventGap_t>(0, 0, 0, 2)); },
         {0x100, 0},  // and the gap's record
         decode_error_t::TimingGap},
        {"unmatched reference", noScript,
         [](PageBuilder& p) { p.MemRef(Command(true, 1, q8x::kAddressEventOffset, 1, 0x8000)); }, {0x100},
         decode_error_t::UnmatchedMemoryReference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceDecodeStage stage;
        ScriptFlowProgram(stage, {kSequential});
        c.script(*stage.script);
        std::vector<std::unique_ptr<SyncPage_t>> batch;
        // The first packet decodes, the second fails.
        PageBuilder failing(0x40, kPcOn | kTimingOn);
        // The single timing bit pays for the first packet only. Offset 3 lies beyond the failure,
        // so the ending sync is not what stops the walk.
        failing.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 3).TimingBits("0");
        c.build(failing);
        batch.push_back(failing.Build());
        // No timing stream here, so this page needs no timing bits and its result does not hang on
        // what the failed page left unread.
        PageBuilder next(0x80);
        next.StartAt(0x200).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
        batch.push_back(next.Build());
        const Items items = stage.Decode(std::move(batch));
        std::vector<uint64_t> expected = c.addresses;
        // The good page adds its packet at 0x200 in every case, after whatever the failing page
        // gave.
        expected.push_back(0x200);
        EXPECT_EQ(Addresses(items), expected);
        EXPECT_EQ(stage.decode->walkResults, (std::vector<decode_error_t>{c.result, decode_error_t::None}));
    }
}

TEST(TraceDecode, AllocationFailureEndsOnlyItsPage)
{
    TraceDecodeStage stage;
    ScriptFlowProgram(stage, {kSequential});
    // Here the fetch throws in place of returning a status, so the failure reaches the stage as an
    // exception. The packet at 0x100 was handed on before and stays in the output.
    stage.script->outOfMemory.insert(0x104);
    std::vector<std::unique_ptr<SyncPage_t>> batch;
    PageBuilder failing(0x40);
    failing.StartAt(0x100).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 3);
    batch.push_back(failing.Build());
    PageBuilder next(0x80);
    next.StartAt(0x200).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
    batch.push_back(next.Build());
    EXPECT_EQ(Addresses(stage.Decode(std::move(batch))), (std::vector<uint64_t>{0x100, 0x200}));
}

TEST(TraceDecode, StartingSyncWithoutPcFormatEndsThePage)
{
    TraceDecodeStage stage;
    ScriptFlowProgram(stage, {kSequential});
    std::vector<std::unique_ptr<SyncPage_t>> batch;
    PageBuilder bad(0x40);
    // The packet at 0x100 is scripted and would decode, so its absence from the output is due to
    // the missing address format alone.
    bad.StartAt(0x100, {q8x::kAddressNone}).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
    batch.push_back(bad.Build());
    PageBuilder next(0x80);
    next.StartAt(0x200).EndAt(stage.endSyncs, q8x::kAddressEventOffset, 1);
    batch.push_back(next.Build());
    EXPECT_EQ(Addresses(stage.Decode(std::move(batch))), std::vector<uint64_t>{0x200});
}

}  // namespace
