/*
 * Checks how TbrCaptureControl_t stops and polls a capture in the trace buffer router, and how
 * RouteUndoList_t takes back a connection that fails half way. A real TargetTbr_t works on a
 * register model of the router: a test starts capture with Record(), puts words or status bits
 * into the model, then calls StopCapture() or Poll() and looks at the shared status record. A poll
 * can call back into StopCapture() through the stopRoute callback, and two counters show which
 * callbacks ran. The fixture holds one trace connection from SetUp() to TearDown(), so a test that
 * drops it has to connect again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/log_recorder.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "route_status_records.h"
#include "route_undo_list.h"
#include "target_tbr.h"
#include "trace_route_tbr_capture.h"
#include "trace_testing/trace_status_printer.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::CountingWords;
using IpTesting::TbrModel;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRouter = "DebugCellTbr_0";
// A full buffer of 4096 words is 16384 bytes, or 2048 samples of two words each.
constexpr uint32_t kBufferWords = 4096;
constexpr uint32_t kStatTriggered = 0x2;
constexpr uint32_t kOpStatFormatterStopped = 0x2;

// The third value is the reason the poll reports for a full buffer, and the last one switches the
// core halt step on. The text starting with a colon follows the byte count in the stop's own
// record, which gives "4000: bytes of data available"; the poll writes its reason texts without
// that colon.
constexpr TbrStopTexts_t kAggregatorTexts = {"Test::AggregatorRoute::_Disable", "AGGR_TBR", kStopReasonBufferFull,
                                             ": bytes of data available", true};
// Differs from the aggregator's in behaviour too: a full buffer is reported with the reason of a
// plain stop, 3 instead of 6, and a stopped formatter does not end the recording.
constexpr TbrStopTexts_t kCortexMTexts = {"Test::CortexMRoute::_Disable", "ARMV7M3_ITM_TBR", kStopReasonStopped,
                                          ": bytes of data available", false};

class TbrCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(tbr, nullptr) << cells.Error();
        ASSERT_TRUE(tbr->ConnectTrace(error)) << error;
    }
    void TearDown() override { tbr->DisconnectTrace(); }

    // Capture started and the record as the route's start leaves it.
    void Record(bool stopOnFull = false)
    {
        // Reads the whole configuration and changes one variable, so the others keep their values.
        // Record(false) does not set the buffer back to circular, so in a loop over cases the
        // setting can outlast its row.
        if (stopOnFull) {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            tbr->GetTraceConfiguration(settings);
            settings.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
            tbr->SetTraceConfiguration(settings);
        }
        ASSERT_TRUE(tbr->StartCapture(true, error)) << error;
        SetRecordingStatus(record);
    }
    // The router ends capture by itself.
    void RouterStops() { router->SetWord(TbrModel::kCtrl, router->Ctrl() & ~1u); }
    // The stopRoute handed over goes through the aggregator control, whichever control does the
    // polling.
    void Poll(TbrCaptureControl_t& control) { control.CheckRecordingStatus(*tbr, reapply, stopRoute, record); }

    // Members are initialised in the order they are written, and the router model and the target
    // both come out of cells. Moving cells below them would use it before it exists.
    Testing::CellFixture cells;
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    TargetTbr_t* tbr = cells.Get<TargetTbr_t>(kRouter);
    TbrCaptureControl_t aggregator{kAggregatorTexts};
    TbrCaptureControl_t cortexM{kCortexMTexts};
    TraceStatus_t record;
    std::string error;
    int reapplied = 0;
    TbrCaptureControl_t::ReapplyFlushTrigger reapply = [this] { ++reapplied; };
    int routeStops = 0;
    // Plays the stop of a whole route: it counts the call and stops capture on the record it is
    // given, so the poll that called it finds the record already rewritten.
    TbrCaptureControl_t::StopRoute stopRoute = [this](TraceStatus_t& status, std::string& stopError) {
        ++routeStops;
        return aggregator.StopCapture(*tbr, reapply, status, stopError);
    };
};

TEST_F(TbrCapture, StopKeepsTheWordsAndCountsTheirBytes)
{
    Record();
    // 1000 words are 4000 bytes and, at two words a sample, 500 samples.
    router->Capture(CountingWords(1000));
    ASSERT_TRUE(aggregator.StopCapture(*tbr, reapply, record, error)) << error;
    EXPECT_EQ(router->Ctrl() & 1, 0u);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, kStopReasonStopped);
    EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: 4000: bytes of data available");
    EXPECT_TRUE(record.dataAvailable);
    EXPECT_TRUE(record.canStart);
    EXPECT_EQ(record.progress, -1);
    EXPECT_EQ(aggregator.SamplesAvailable(), 500u);

    std::vector<uint64_t> samples(500);
    uint64_t samplesRead = 0;
    ASSERT_TRUE(tbr->ReadData(0, samples.size(), samples.data(), &samplesRead, error)) << error;
    ASSERT_EQ(samplesRead, 500u);
    // The earlier word is in the low half. The words count up from 1, so the first sample holds 1
    // and 2 and the last one 999 and 1000.
    EXPECT_EQ(samples[0], (uint64_t{2} << 32) | 1u);
    EXPECT_EQ(samples[499], (uint64_t{1000} << 32) | 999u);

    // A second capture without words must replace the count of the first; 500 samples left
    // standing would offer old data.
    Record();
    ASSERT_TRUE(aggregator.StopCapture(*tbr, reapply, record, error)) << error;
    EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: No data available");
    EXPECT_FALSE(record.dataAvailable);
    EXPECT_EQ(aggregator.SamplesAvailable(), 0u);
}

TEST_F(TbrCapture, AnOddWordCountRoundsUpToAWholeSample)
{
    Record();
    router->Capture(CountingWords(7));
    ASSERT_TRUE(aggregator.StopCapture(*tbr, reapply, record, error)) << error;
    // (7 + 1) / 2 = 4, so the last word is not lost; the fourth sample holds it in one half only.
    EXPECT_EQ(aggregator.SamplesAvailable(), 4u);
}

TEST_F(TbrCapture, TheFlushTriggerIsReArmedOrItsFailureLogged)
{
    struct Case {
        const char* name;
        bool flushTrigger;
        bool formatterStopped;
        int reapplied;
        bool logged;
    };
    const Case cases[] = {
        {"formatter stopped by the trigger", true, true, 1, false},
        {"formatter still running", true, false, 0, true},
        {"no flush trigger", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would add up over the rows.
        reapplied = 0;
        Record();
        // Written after the start, so that it is the state StopCapture() finds.
        router->SetWord(TbrModel::kOpStat, c.formatterStopped ? kOpStatFormatterStopped : 0);
        const evx_testing::log_recorder log(PLATFORM_LOG_ERROR);
        // An empty function tells the control that the route has no flush trigger. A running
        // formatter is then no failure and nothing is logged.
        const TbrCaptureControl_t::ReapplyFlushTrigger noTrigger;
        ASSERT_TRUE(aggregator.StopCapture(*tbr, c.flushTrigger ? reapply : noTrigger, record, error)) << error;
        EXPECT_EQ(reapplied, c.reapplied);
        const std::string line = "1 Test::AggregatorRoute::_Disable: AGGR_TBR flushin trigger failed to stop "
                                 "formatter. Check cross triggering configuration.";
        if (c.logged) {
            EXPECT_THAT(log.lines(PLATFORM_LOG_ERROR), Contains(line));
        } else {
            EXPECT_THAT(log.lines(PLATFORM_LOG_ERROR), Not(Contains(HasSubstr("flushin"))));
        }
        // A trigger that failed is only logged; the stop itself still succeeds in every row.
        EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    }
}

TEST_F(TbrCapture, AStopThatFailsSaysSoAndLeavesTheRecord)
{
    Record();
    // The control register no longer takes writes, so capture stays on. The stop has to report
    // this, and the record must go on saying Recording, as the router still does.
    router->Stick(TbrModel::kCtrl);
    EXPECT_FALSE(aggregator.StopCapture(*tbr, reapply, record, error));
    EXPECT_EQ(error, "Hardware could not be programmed");
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
}

TEST_F(TbrCapture, ThePollSaysWhyTheRouterStopped)
{
    struct Case {
        const char* name;
        TbrCaptureControl_t* control;
        bool stopOnFull;
        uint32_t words;
        uint32_t stat;
        int32_t reason;
        const char* text;
    };
    // The trigger row sets the status bit with a buffer that is not full; the full rows offer 4106
    // words, of which 4096 stay. The two controls differ in the reason for the same full buffer, 6
    // and 3, but not in the text.
    const Case cases[] = {
        {"trigger", &aggregator, false, 1000, kStatTriggered, 3,
         "Receiver stopped due to Trace Trigger: 4000 bytes of data available"},
        {"full", &aggregator, true, kBufferWords + 10, 0, 6,
         "Receiver stopped due to Buffer Full: 16384 bytes of data available"},
        {"full, Cortex-M", &cortexM, true, kBufferWords + 10, 0, 3,
         "Receiver stopped due to Buffer Full: 16384 bytes of data available"},
        {"other", &aggregator, false, 1000, 0, 5, "Receiver stopped due to End All Trace: 4000 bytes of data available"},
        {"other, empty", &cortexM, false, 0, 0, 5, "Receiver stopped due to End All Trace: No data available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(c.stopOnFull);
        router->Capture(CountingWords(c.words));
        // Replaces the triggered bit alone, so that what the model set while capturing, such as a
        // full buffer, stays visible to the poll.
        router->SetStat((router->Stat() & ~kStatTriggered) | c.stat);
        RouterStops();
        Poll(*c.control);
        EXPECT_EQ(record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(record.subCode, c.reason);
        EXPECT_EQ(record.text, c.text);
        EXPECT_EQ(record.dataAvailable, c.words > 0);
        EXPECT_EQ(record.progress, -1);
        // 1000 words give 500 samples, 4106 are cut to 4096 and give 2048, and 0 gives 0.
        EXPECT_EQ(c.control->SamplesAvailable(), (std::min(c.words, kBufferWords) + 1) / 2);
        // The router had already stopped by itself, so the poll only fills in the record and does
        // not stop the route.
        EXPECT_EQ(routeStops, 0);
    }
}

TEST_F(TbrCapture, ThePollMovesTheProgressOnOrShowsTheWrap)
{
    Record();
    Poll(aggregator);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(record.progress, 5);
    // One more step from 97 would pass 100, so the poll holds the progress at 99 while the
    // recording goes on.
    record.progress = 97;
    Poll(aggregator);
    EXPECT_EQ(record.progress, 99) << "past 100";

    // One word more than the buffer holds makes it wrap. From then on the text and the flag show
    // the wrap and the progress stands still.
    router->Capture(CountingWords(kBufferWords + 1));
    const int32_t progress = record.progress;
    Poll(aggregator);
    EXPECT_EQ(record.text, "Recording trace data - buffer has wrapped");
    EXPECT_TRUE(record.bufferWrapped);
    EXPECT_EQ(record.progress, progress);
    EXPECT_EQ(router->Ctrl() & 1, 1u) << "a circular buffer goes on";
}

TEST_F(TbrCapture, AFullBufferIsStoppedThroughTheRouteThenGetsItsReason)
{
    Record(true);
    router->Capture(CountingWords(kBufferWords + 10));
    // Capture is still on here, unlike in the cases where the router stopped by itself. The poll
    // therefore stops the route first, which writes the plain stop's record, and then puts the
    // buffer-full reason over it.
    Poll(aggregator);
    EXPECT_EQ(routeStops, 1);
    EXPECT_EQ(router->Ctrl() & 1, 0u);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, kStopReasonBufferFull);
    EXPECT_EQ(record.text, "Receiver stopped due to Buffer Full: 16384 bytes of data available");
}

TEST_F(TbrCapture, ACoreHaltStopsCaptureWithTheStopsOwnRecord)
{
    Record();
    router->Capture(CountingWords(1000));
    // A stopped formatter while capture is still on is what the poll takes for a core halt.
    router->SetWord(TbrModel::kOpStat, kOpStatFormatterStopped);
    Poll(aggregator);
    EXPECT_EQ(reapplied, 2) << "by the poll and by the stop";
    EXPECT_EQ(routeStops, 1);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, kStopReasonStopped);
    // The colon after the number shows that the text comes from StopCapture(): the poll leaves
    // that record as it is.
    EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: 4000: bytes of data available");
}

TEST_F(TbrCapture, ACoreHaltWhoseCaptureCannotStopKeepsTheHaltText)
{
    Record();
    router->SetWord(TbrModel::kOpStat, kOpStatFormatterStopped);
    // Must follow Record(), as capture could not be started with the register stuck. The poll
    // writes the halt text before it tries to stop, so that text remains when the stop fails, with
    // the code still at Recording.
    router->Stick(TbrModel::kCtrl);
    Poll(aggregator);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(record.subCode, kStopReasonEndAllTrace);
    EXPECT_EQ(record.text, "Receiver stopped due to core halt.");
}

TEST_F(TbrCapture, RoutesWithoutTheCoreHaltStepOrWithoutTriggerGoOn)
{
    Record();
    router->SetWord(TbrModel::kOpStat, kOpStatFormatterStopped);
    // The first poll has the trigger but a control without the halt step; the second has the step
    // but an empty trigger. Either lack is enough to let the capture go on.
    Poll(cortexM);
    aggregator.CheckRecordingStatus(*tbr, {}, stopRoute, record);
    EXPECT_EQ(routeStops, 0);
    EXPECT_EQ(reapplied, 0);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(router->Ctrl() & 1, 1u);
}

TEST_F(TbrCapture, AnUnreadableStateChangesNothing)
{
    Record();
    const TraceStatus_t before = record;
    router->FailReads(TbrModel::kStat);
    Poll(aggregator);
    // Compares the whole record, so a poll that moved only the progress on would fail too.
    EXPECT_EQ(record, before);
}

TEST(RouteStatusRecords, CalibrationIsDoneAtOnce)
{
    TraceStatus_t record;
    EXPECT_TRUE(CalibrateRoute(record));
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_FALSE(record.calibrationPending);
}

// A connection of ATB id, router and a later step, which fails at the given
// step; each succeeded step is undone when it fails.
class RouteUndo : public TbrCapture {
protected:
    // Step 0 fails before anything is taken, 1 with the id held, 2 and 3 with id and connection
    // held, by an exception and by a plain return. With -1 no step fails.
    bool ConnectFailingAt(int failingStep)
    {
        RouteUndoList_t undo;
        uint32_t atid = 0;
        if (failingStep == 0 || !tbr->AllocateAtid(&atid, error)) {
            return false;
        }
        // The id is captured by value because undo is declared before atid and so outlives it:
        // when the undo steps run on leaving the function, the local is gone.
        undo.Add([this, atid] { tbr->ReleaseAtid(atid); });
        if (failingStep == 1 || !tbr->ConnectTrace(error)) {
            return false;
        }
        undo.Add([this] { tbr->DisconnectTrace(); });
        if (failingStep == 2) {
            throw std::runtime_error("a step threw");
        }
        if (failingStep == 3) {
            return false;
        }
        // Reached only when all steps succeeded. Without it the undo steps would take back a good
        // connection too.
        undo.Keep();
        return true;
    }
};

TEST_F(RouteUndo, AFailedConnectionKeepsNoIdAndNoConnection)
{
    for (int failingStep = 0; failingStep <= 3; ++failingStep) {
        SCOPED_TRACE(failingStep);
        // 40 attempts are more than the 32 ids of the pool, so one lost id per attempt would empty
        // it. An empty pool also makes the attempt return false, which is why the ids are counted
        // at the end.
        for (int attempt = 0; attempt < 40; ++attempt) {
            try {
                EXPECT_FALSE(ConnectFailingAt(failingStep));
            } catch (const std::runtime_error&) {
                EXPECT_EQ(failingStep, 2);
            }
        }
        // Drops the connection made in SetUp(). Claim tags still set after this would belong to a
        // failed attempt; the connection is then made again for the next round and for TearDown().
        tbr->DisconnectTrace();
        EXPECT_EQ(router->ClaimTags(), 0u) << "the fixture's connection was the last";
        ASSERT_TRUE(tbr->ConnectTrace(error)) << error;
    }
    std::vector<uint32_t> atids;
    uint32_t atid = 0;
    // Takes ids until the pool refuses, which counts the free ones; they are given back below so
    // that the last connection can get one.
    while (tbr->AllocateAtid(&atid, error)) {
        atids.push_back(atid);
    }
    EXPECT_EQ(atids.size(), 32u) << "the pool stays full";
    for (uint32_t taken : atids) {
        tbr->ReleaseAtid(taken);
    }
    ASSERT_TRUE(ConnectFailingAt(-1));
    tbr->DisconnectTrace();
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
