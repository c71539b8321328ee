// The synchroniser stage: events go in through its event queue, pages are
// read from its sync-page queue.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline_queue.h"
#include "q8x_trace_testing/bounded_pop.h"
#include "q8x_trace_testing/event_stream.h"
#include "sync_page.h"
#include "synchronize.h"
#include "trace_events.h"

namespace {

using q8x::SyncPage_t;
using q8xtesting::EventStream;
using Briefs = std::vector<std::string>;

constexpr uint8_t kPcOn = q8x::PcEventSync_t::kPcStreamOn;
constexpr uint8_t kPcAndTimingOn = kPcOn | q8x::PcEventSync_t::kTimingStreamOn;

template <typename Sync>
std::string SyncId(const Sync* sync)
{
    return sync != nullptr ? std::to_string(sync->id) : "-";
}

// A page in brief: "kind:id", stream flags, status, the starting and ending
// syncs' ids (PC/memory reference/timing) and the length of each list.
std::string Brief(const SyncPage_t& page)
{
    std::ostringstream out;
    out << page.kind << ':' << unsigned{page.syncId} << " f" << unsigned{page.streamFlags} << " s" << page.Status()
        << " start " << SyncId(page.startPcSync.get()) << '/' << SyncId(page.startMemRefSync.get()) << '/'
        << SyncId(page.startTimingSync.get()) << " end " << SyncId(page.endPcSync) << '/'
        << SyncId(page.endMemRefSync) << '/' << SyncId(page.endTimingSync) << " pc" << page.pcEvents.size() << " br"
        << page.branchEvents.size() << " mr" << page.memRefEvents.size() << " tm" << page.timingEvents.size();
    return out.str();
}

const std::string kEndOfTrace = "5:255 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0";
const std::string kStartOfTrace = "1:255 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0";
const std::string kEndOfDataPage = "4:255 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0";

// A synchroniser between two queues of its own. The pages it hands on are
// kept until the stage is destroyed, since a page borrows its ending syncs
// from the pages after it.
class SyncStage {
public:
    SyncStage() { sync_.Start(); }

    void Push(EventStream& stream) { stream.PushTo(events_); }

    // The next `count` pages in brief; a page that does not come in time
    // fails the test.
    Briefs Next(std::size_t count)
    {
        Briefs briefs;
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<SyncPage_t> page = q8xtesting::PopWithin(pages_);
            if (page == nullptr) {
                ADD_FAILURE() << "page " << i << " of " << count << " missing";
                break;
            }
            briefs.push_back(Brief(*page));
            kept_.push_back(std::move(page));
        }
        return briefs;
    }

    // The pages up to and with the EndOfTrace page.
    Briefs UntilEnd()
    {
        Briefs briefs;
        for (;;) {
            Briefs next = Next(1);
            if (next.empty()) {
                return briefs;
            }
            briefs.push_back(next.front());
            if (kept_.back()->kind == SyncPage_t::EndOfTrace) {
                return briefs;
            }
        }
    }

    Briefs Run(EventStream& stream)
    {
        Push(stream);
        return UntilEnd();
    }

    // The page handed on `fromEnd` pages before the last one taken.
    const SyncPage_t& Kept(std::size_t fromEnd) const { return *kept_[kept_.size() - 1 - fromEnd]; }
    std::size_t QueuedPages() const { return pages_.Count(); }
    void Restart() { sync_.Start(); }

private:
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events_;
    q8x::PipelineQueue_t<SyncPage_t> pages_;
    std::vector<std::unique_ptr<SyncPage_t>> kept_;
    q8x::Synchronize_t sync_{&events_, &pages_};
};

Briefs Synchronized(EventStream& stream)
{
    SyncStage stage;
    return stage.Run(stream);
}

TEST(Synchronize, RefusesNullQueues)
{
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    q8x::PipelineQueue_t<SyncPage_t> pages;
    const struct {
        q8x::PipelineQueue_t<q8x::TraceEvent_t>* events;
        q8x::PipelineQueue_t<SyncPage_t>* pages;
        std::string message;
    } cases[] = {{nullptr, &pages, "Null input queue"}, {&events, nullptr, "Null output queue"}};
    for (const auto& c : cases) {
        try {
            q8x::Synchronize_t sync(c.events, c.pages);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(Synchronize, PagesOpenAroundTheSyncPointsOfEachStream)
{
    struct {
        const char* name;
        EventStream stream;
        Briefs pages;
    } cases[] = {
        {"branch bits before the first PC sync move to the page before it",
         std::move(EventStream().BranchBits(0xB5).PcSync(7).End()),
         {"3:6 f0 s1 start -/-/- end 7/-/- pc0 br1 mr0 tm0", "3:7 f1 s1 start 7/-/- end -/-/- pc0 br0 mr0 tm0",
          kEndOfTrace}},
        {"the page before sync 1 is 255",
         std::move(EventStream().BranchAddress(0x40).PcSync(1).End()),
         {"3:255 f0 s1 start -/-/- end 1/-/- pc1 br0 mr0 tm0", "3:1 f1 s1 start 1/-/- end -/-/- pc0 br0 mr0 tm0",
          kEndOfTrace}},
        {"PC and timing syncs with one id share a page",
         std::move(EventStream().PcSync(5, kPcAndTimingOn).TimingBits(0x0F).TimingSync(5).TimingBits(0x01).End()),
         {"3:4 f0 s1 start -/-/- end -/-/5 pc0 br0 mr0 tm1", "3:5 f3 s1 start 5/-/5 end -/-/- pc0 br0 mr0 tm1",
          kEndOfTrace}},
        {"a timing sync ahead of the open pages opens the pages up to it",
         std::move(EventStream()
                       .PcSync(5, kPcAndTimingOn)
                       .PcSync(6, kPcAndTimingOn)
                       .PcSync(7, kPcAndTimingOn)
                       .TimingSync(9)
                       .End()),
         {"3:5 f3 s1 start 5/-/- end 6/-/- pc0 br0 mr0 tm0", "3:6 f3 s1 start 6/-/- end 7/-/- pc0 br0 mr0 tm0",
          "3:7 f3 s1 start 7/-/- end -/-/- pc0 br0 mr0 tm0", "3:8 f0 s1 start -/-/- end -/-/9 pc0 br0 mr0 tm0",
          "3:9 f0 s1 start -/-/9 end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}},
        {"a page complete in every stream is handed on at once, before the end",
         std::move(EventStream()
                       .PcSync(1, kPcAndTimingOn)
                       .TimingSync(1)
                       .MemRefSync(1)
                       .BranchBits(0x01)
                       .TimingBits(0x01)
                       .PeriodicSync()
                       .PcContext(9)
                       .PcSync(2, kPcAndTimingOn)
                       .TimingSync(2)
                       .MemRefSync(2)
                       .Start()
                       .End()),
         {"3:1 f7 s0 start 1/1/1 end 2/2/2 pc1 br1 mr1 tm1", kStartOfTrace,
          "3:2 f7 s1 start 2/2/2 end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}},
        {"a gap drops what its stream held on the pending page and sends the stream there",
         std::move(EventStream().BranchBits(0x01).PcGap().BranchBits(0x02).PcSync(3).PcGap().BranchBits(0x03).End()),
         {"3:2 f0 s1 start -/-/- end 3/-/- pc1 br1 mr0 tm0", "3:3 f1 s1 start 3/-/- end -/-/- pc1 br0 mr0 tm0",
          kEndOfTrace}},
        {"a sync with id 0 is dropped and the stream goes on",
         std::move(EventStream().PcSync(1).PcSync(0).TimingSync(0).MemRefSync(0).BranchBits(0x01).PcSync(2).End()),
         {"3:1 f1 s0 start 1/-/- end 2/-/- pc0 br1 mr0 tm0", "3:2 f1 s1 start 2/-/- end -/-/- pc0 br0 mr0 tm0",
          kEndOfTrace}},
        {"a repeated sync id keeps its page",
         std::move(EventStream().PcSync(5).BranchBits(0x01).PcSync(5).BranchBits(0x02).PcSync(6).End()),
         {"3:5 f1 s0 start 5/-/- end 6/-/- pc0 br2 mr0 tm0", "3:6 f1 s1 start 6/-/- end -/-/- pc0 br0 mr0 tm0",
          kEndOfTrace}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Synchronized(c.stream), c.pages);
    }
}

TEST(Synchronize, ASyncBehindItsStreamRestartsThePagesAfterTheNewest)
{
    SyncStage stage;
    EventStream stream;
    stream.PcSync(11).PcSync(12).PcSync(10).Start();
    stage.Push(stream);
    // Page 11 is complete; the restart commits 12, opens 13 to 255 and 1 to
    // 10, and the oldest go until 127 stay open.
    const Briefs beforeStart = stage.Next(129);
    ASSERT_EQ(beforeStart.size(), 129u);
    EXPECT_EQ(beforeStart[0], "3:11 f1 s0 start 11/-/- end 12/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(beforeStart[1], "3:12 f1 s1 start 12/-/- end -/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(beforeStart[2], "3:13 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(beforeStart[127], "3:138 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(beforeStart[128], kStartOfTrace);

    stream.End();
    stage.Push(stream);
    const Briefs atEnd = stage.UntilEnd();
    ASSERT_EQ(atEnd.size(), 128u);
    EXPECT_EQ(atEnd[0], "3:139 f0 s1 start -/-/- end -/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(atEnd[125], "3:9 f0 s1 start -/-/- end 10/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(atEnd[126], "3:10 f1 s1 start 10/-/- end -/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(atEnd[127], kEndOfTrace);
}

TEST(Synchronize, APageWithoutItsStartingPcSyncWaitsUntilSomethingCommitsIt)
{
    const std::string page6 = "3:6 f0 s1 start -/-/- end 7/-/- pc0 br1 mr0 tm0";
    const std::string page7 = "3:7 f1 s1 start 7/-/- end -/-/- pc0 br0 mr0 tm0";
    // The break's gaps go to the current pages: page 7 for the PC stream,
    // the pending page for the others.
    const std::string page7AfterBreak = "3:7 f1 s1 start 7/-/- end -/-/- pc1 br1 mr0 tm0";
    struct {
        const char* name;
        EventStream stream;
        Briefs pages;
    } cases[] = {
        {"a later marker page goes first", std::move(EventStream().BranchBits(1).PcSync(7).Start().End()),
         {kStartOfTrace, page6, page7, kEndOfTrace}},
        {"the end of a data page, which keeps page 7 open",
         std::move(EventStream().BranchBits(1).PcSync(7).PageEnd().Start().End()),
         {page6, kEndOfDataPage, kStartOfTrace, page7, kEndOfTrace}},
        {"a stream break", std::move(EventStream().BranchBits(1).PcSync(7).DataLoss().Start().End()),
         {page6, page7AfterBreak, kStartOfTrace, kEndOfTrace}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Synchronized(c.stream), c.pages);
    }

    // The 128th open page commits it.
    SyncStage stage;
    EventStream stream;
    stream.BranchBits(1);
    for (int id = 7; id <= 132; ++id) {
        stream.PcSync(static_cast<uint8_t>(id));
    }
    stream.Start().PcSync(133).Start().PcSync(134).End();
    const Briefs pages = stage.Run(stream);
    ASSERT_EQ(pages.size(), 132u);
    EXPECT_EQ(pages[0], kStartOfTrace);
    EXPECT_EQ(pages[1], page6);
    EXPECT_EQ(pages[2], kStartOfTrace);
    EXPECT_EQ(pages[3], "3:7 f1 s0 start 7/-/- end 8/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(pages[129], "3:133 f1 s0 start 133/-/- end 134/-/- pc0 br0 mr0 tm0");
    EXPECT_EQ(pages[130], "3:134 f1 s1 start 134/-/- end -/-/- pc0 br0 mr0 tm0");
}

// A data page ends wherever the data source cut the trace: a sync page it
// cuts stays open, and the events after the end join it, so that none of
// its rows is lost to a page without its starting sync.
TEST(Synchronize, ASyncPageThatADataPageEndCutsKeepsItsEventsAfterTheEnd)
{
    EventStream stream;
    stream.PcSync(1).BranchBits(0x0F).PageEnd().BranchBits(0x11).PcSync(2).End();
    EXPECT_EQ(Synchronized(stream), (Briefs{kEndOfDataPage, "3:1 f1 s0 start 1/-/- end 2/-/- pc0 br2 mr0 tm0",
                                            "3:2 f1 s1 start 2/-/- end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}));
}

TEST(Synchronize, DataJoinsTheFirstWaitingCommandOfItsUnitAndDirection)
{
    SyncStage stage;
    EventStream stream;
    stream.PcSync(1).MemRefSync(1).Command(1, 17).Command(0, 1).Command(1, 17).PcSync(2).MemRefSync(2).Start();
    stage.Push(stream);
    // The commands wait for their data: page 1 is not complete.
    EXPECT_EQ(stage.Next(1), Briefs{kStartOfTrace});

    // Data of no waiting command changes nothing; then the three join.
    stream.Data(1, 3, 0x11).Data(0, 17, 0x22).Data(1, 17, 0x33).Data(0, 1, 0x44).Start();
    stage.Push(stream);
    EXPECT_EQ(stage.Next(1), Briefs{kStartOfTrace});
    stream.Data(1, 17, 0x55).PcSync(3).MemRefSync(3).End();
    EXPECT_EQ(stage.Run(stream), (Briefs{"3:1 f5 s0 start 1/1/- end 2/2/- pc0 br0 mr3 tm0",
                                         "3:2 f5 s0 start 2/2/- end 3/3/- pc0 br0 mr0 tm0",
                                         "3:3 f5 s1 start 3/3/- end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}));
    const SyncPage_t& page1 = stage.Kept(3);
    const uint64_t expected[] = {0x33, 0x44, 0x55};
    for (int i = 0; i < 3; ++i) {
        const auto& command = dynamic_cast<const q8x::MemRefEventCommand_t&>(*page1.memRefEvents[i]);
        EXPECT_EQ(command.dataAttached, 1);
        EXPECT_EQ(command.data, expected[i]);
        EXPECT_EQ(command.memoryLevel, 1);
        EXPECT_EQ(command.dataCount, 8u);
    }
}

TEST(Synchronize, AStreamBreakPutsAGapInEveryCurrentPageAndCommitsAll)
{
    const struct {
        const char* name;
        bool loss;
        uint32_t reason;
    } cases[] = {{"data loss", true, q8x::kGapDataLoss}, {"data error", false, q8x::kGapDataError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStage stage;
        EventStream stream;
        stream.PcSync(1, kPcAndTimingOn).TimingSync(1).MemRefSync(1).BranchBits(0x0F);
        if (c.loss) {
            stream.DataLoss();
        } else {
            stream.DataError();
        }
        stream.BranchBits(0x11).TimingBits(0x22).PcSync(3).Start();
        stage.Push(stream);
        EXPECT_EQ(stage.Next(2), (Briefs{"3:1 f7 s1 start 1/1/1 end -/-/- pc1 br2 mr1 tm1", kStartOfTrace}));
        const SyncPage_t& page = stage.Kept(1);
        EXPECT_EQ(dynamic_cast<const q8x::PcEventGap_t&>(*page.pcEvents[0]).reason, c.reason);
        EXPECT_EQ(dynamic_cast<const q8x::BranchEventGap_t&>(*page.branchEvents[1]).reason, c.reason);
        EXPECT_EQ(dynamic_cast<const q8x::TimingEventGap_t&>(*page.timingEvents[0]).reason, c.reason);
        const auto& memRefGap = dynamic_cast<const q8x::MemRefEventGap_t&>(*page.memRefEvents[0]);
        EXPECT_EQ(memRefGap.reason, c.reason);
        EXPECT_EQ(memRefGap.loads + memRefGap.stores, 0u);

        // The streams' next events wait on the pending page: the branch bits
        // join page 2 at sync 3, the timing bits are dropped at the end.
        stream.End();
        EXPECT_EQ(stage.Run(stream), (Briefs{"3:2 f0 s1 start -/-/- end 3/-/- pc0 br1 mr0 tm0",
                                             "3:3 f1 s1 start 3/-/- end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}));
    }
}

TEST(Synchronize, MarkerPagesTakeTheLastPositionAndEachEndEndsARun)
{
    SyncStage stage;
    EventStream stream;
    stream.Start().BranchBits(0x01).PcSync(4).PageEnd().TimingBits(0x01).BranchBits(0x02).End();
    // Page 4 goes on past the end of the data page, its second branch
    // event after it, until the end of the trace; page 3, which cannot
    // start any more, goes at the page's end.
    EXPECT_EQ(stage.Run(stream), (Briefs{kStartOfTrace, "3:3 f0 s1 start -/-/- end 4/-/- pc0 br1 mr0 tm0",
                                         kEndOfDataPage, "3:4 f1 s1 start 4/-/- end -/-/- pc0 br1 mr0 tm0",
                                         kEndOfTrace}));
    // EventStream numbers its events from 1, each 10 bits on.
    EXPECT_EQ(stage.Kept(4).bitOffset, 10u);
    EXPECT_EQ(stage.Kept(3).bitOffset, 30u);
    EXPECT_EQ(stage.Kept(2).bitOffset, 40u);
    EXPECT_EQ(stage.Kept(0).bitOffset, 70u);

    // The thread has ended, so Start can begin a second run; the events
    // after the last sync point of the first did not survive it.
    stage.Restart();
    stream.PcSync(5).End();
    EXPECT_EQ(stage.Run(stream), (Briefs{"3:5 f1 s1 start 5/-/- end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}));
    EXPECT_EQ(stage.QueuedPages(), 0u);
}

TEST(Synchronize, EventsOfNoStreamAreDropped)
{
    EventStream stream;
    stream.Add(std::make_unique<q8x::TraceEvent_t>(200, 0, 0, 0))
        .Add(std::make_unique<q8x::TraceEvent_t>(q8x::kEventPcSync, 0, 0, 0))  // not a PC sync object
        .Add(std::make_unique<q8x::TraceEvent_t>(q8x::kEventCpuAsic, 0, 0, 0))
        .Add(std::make_unique<q8x::TraceEvent_t>(q8x::kEventData, 0, 0, 0))
        .PcSync(2)
        .End();
    EXPECT_EQ(Synchronized(stream), (Briefs{"3:2 f1 s1 start 2/-/- end -/-/- pc0 br0 mr0 tm0", kEndOfTrace}));
}

}  // namespace
