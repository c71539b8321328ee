// The route of the system trace macrocell into the trace buffer router, on
// the cell fixture with the models of every cell on vell2's SystemStm path:
// router DebugCellTbr_1, replicator DebugCellAtbRep_1, the timestamp
// counter and the STM, and the CTIs of Armv7r5f_0 and of the router for the
// flush trigger. The tests run the route's steps themselves, without the
// status thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/log_recorder.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "ip_testing/tbr_model.h"
#include "property_db_trees.h"
#include "target_cs_stm_500.h"
#include "target_cscti.h"
#include "target_gtc.h"
#include "target_tbr.h"
#include "tbr_route_test_helpers.h"
#include "trace_route_stm_tbr.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::GtcModel;
using IpTesting::Stm500Model;
using IpTesting::TbrModel;
using ::testing::IsEmpty;

// The cells are known by these names both to the fixture, which attaches the models, and to the
// device, which returns the targets. A misspelt name would leave a model on a cell that the route
// does not use.
constexpr const char* kStm = "SystemStm";
constexpr const char* kRouter = "DebugCellTbr_1";
constexpr const char* kReplicator = "DebugCellAtbRep_1";
constexpr const char* kCoreCti = "CoreBayCsCti_7";      // Armv7r5f_0's halt enters on trigger 0
constexpr const char* kRouterCti = "DebugCellCsCti_1";  // the router's flush leaves on trigger 1
// The buffer's size in 32-bit words: 4096 words are 16384 bytes, or 2048 of the 64-bit samples the
// route hands out.
constexpr uint32_t kBufferWords = 4096;
// The bit of the router's operation status that the poll takes as a stopped formatter. The halt
// test sets it by hand.
constexpr uint32_t kOpStatFormatterStopped = 0x2;

// The route's steps, reached by the tests.
class StmRoute : public TraceRouteStmTbr_t {
public:
    using TraceRouteStmTbr_t::TraceRouteStmTbr_t;
    using TraceRouteStmTbr_t::_CheckRecordingStatus;
    using TraceRouteStmTbr_t::_Connect;
    using TraceRouteStmTbr_t::_DataAvailable;
    using TraceRouteStmTbr_t::_Disable;
    using TraceRouteStmTbr_t::_Disconnect;
    using TraceRouteStmTbr_t::_Enable;
    using TraceRouteStmTbr_t::_GetTraceAttribute;
    using TraceRouteStmTbr_t::_ReadData;
};

// A vell2 device that records the targets asked of it and can answer one
// component with another's target.
class LookupDevice : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    TargetBase_t* GetTarget(const std::string& name, std::string& error) override
    {
        lookups.push_back(name);
        // find leaves the map as it is, where the index operator would add an entry for each name
        // that is asked for.
        const auto standIn = standIns.find(name);
        return Corvane3Device_t::GetTarget(standIn != standIns.end() ? standIn->second : name, error);
    }

    // Grows with every lookup, those of the fixture and of the construction included, so a test
    // that compares it clears it first.
    std::vector<std::string> lookups;
    // From the name that is asked for to the name that is looked up instead. An entry has to be in
    // place before the route is constructed, since that is when the router's class is checked.
    std::map<std::string, std::string> standIns;
};

// The SoC around the route; the STM's job names Armv7r5f_0 as the flush
// trigger's source unless the test says otherwise.
struct StmSoc {
    // Runs after all members are initialised, so the models are already attached when the targets
    // are first used. The route is made last, when the CTIs exist and the job is loaded. The
    // checks are EXPECTs because ASSERT returns from its function and cannot be used in a
    // constructor.
    explicit StmSoc(bool flushFromCore = true)
    {
        EXPECT_TRUE(cells.Ready());
        // The manager takes the CTIs made so far.
        EXPECT_NE(cells.Get<TargetCsCti_t>(kCoreCti), nullptr) << cells.Error();
        EXPECT_NE(cells.Get<TargetCsCti_t>(kRouterCti), nullptr) << cells.Error();
        auto* stmTarget = cells.Get<TargetCsStm500_t>(kStm);
        // Without the job the STM names no source for the flush, and the connection then sets up
        // no trigger.
        if (flushFromCore && stmTarget != nullptr) {
            EXPECT_EQ(stmTarget->AddJob(jobs.Tree("Flush From A Core"), nullptr, false, 0, errors.Callback()), 0);
        }
        // Uses the constructor directly, because Construct would return the plain class and hide
        // the steps that StmRoute makes public.
        route = std::make_unique<StmRoute>(&cells.Device(), kStm);
    }
    // Ends the route while all the members are still alive. Left to the reverse order of
    // declaration, it would go after error and record.
    ~StmSoc() { route.reset(); }

    // The cast is valid because the fixture was given a LookupDevice when cells was initialised.
    LookupDevice& Device() { return static_cast<LookupDevice&>(cells.Device()); }
    XTriggerManager_t& Manager() { return Testing::CrossTriggerManagerOf(cells); }
    TargetTbr_t& RouterTarget() { return *cells.Get<TargetTbr_t>(kRouter); }
    // Writes to the struct's own record and error, so both describe the latest step and are
    // overwritten by the next.
    bool Connect() { return route->_Connect(record, error); }
    bool Enable(bool reset = true) { return route->_Enable(record, reset, error); }
    void StopOnFull() { Testing::StopOnFull(RouterTarget()); }
    // Whether every cell of the path is free: the router unclaimed, the
    // STM's and the counter's drivers closed (their trace cannot be
    // switched on), no trigger, every ATB id back in the pool.
    void ExpectAllFree()
    {
        EXPECT_EQ(router->ClaimTags(), 0u);
        std::string closedError;
        // EnableTrace serves as a probe here: it fails on a closed driver. On one left open it
        // would succeed, and the expectation would report the cell as still held. The local string
        // keeps soc.error for the test's own messages.
        EXPECT_FALSE(cells.Get<TargetCsStm500_t>(kStm)->EnableTrace(closedError));
        EXPECT_FALSE(cells.Get<TargetGtc_t>("GlobalTimestampCounter")->EnableTrace(closedError));
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
        // The whole pool, the ids 16 to 47. A single id that was not returned gives 31.
        EXPECT_EQ(Testing::FreeAtids(RouterTarget()), 32u);
    }

    // Declared first because the models below attach to it while they are initialised, and are
    // destroyed before it.
    Testing::CellFixture cells{Testing::CellFixture::NewDevice<LookupDevice>(), true};
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    std::unique_ptr<AtbReplicatorModel> replicator = cells.Attach<AtbReplicatorModel>(kReplicator);
    std::unique_ptr<GtcModel> gtc = cells.Attach<GtcModel>("GlobalTimestampCounter");
    std::unique_ptr<Stm500Model> stm = cells.Attach<Stm500Model>(kStm);
    std::unique_ptr<CrossTriggerModel> coreCti = cells.Attach<CrossTriggerModel>(kCoreCti);
    std::unique_ptr<CrossTriggerModel> routerCti = cells.Attach<CrossTriggerModel>(kRouterCti);
    Testing::PropertyDbTrees jobs{"EVXT_system_trace_jobs_test.xml"};
    EvxFrameworkTesting::ErrorRecorder errors;
    std::unique_ptr<StmRoute> route;
    TraceStatus_t record;
    std::string error;
};

TEST(StmTbrRoute, ConstructionNamesWhatIsMissing)
{
    std::string error;
    EXPECT_EQ(TraceRouteStmTbr_t::Construct(nullptr, kStm, error), nullptr);
    EXPECT_EQ(error, "NULL device");
    const struct {
        const char* cpu;
        // The router's component answered with the replicator's target.
        bool routerOfAnotherClass;
        const char* error;
    } cases[] = {
        {"Nowhere", false, "Component Nowhere not found in Corvane3 database"},
        {kStm, true, "Internal Error: target object returned was not a TBR"},
        {kStm, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cpu) + (c.routerOfAnotherClass ? " with a replicator for its router" : ""));
        // A new fixture for each row, so the substituted router of one row does not reach the
        // next.
        Testing::CellFixture cells(Testing::CellFixture::NewDevice<LookupDevice>(), true);
        if (c.routerOfAnotherClass) {
            static_cast<LookupDevice&>(cells.Device()).standIns[kRouter] = kReplicator;
        }
        error.clear();
        std::unique_ptr<TraceRouteStmTbr_t> route(TraceRouteStmTbr_t::Construct(&cells.Device(), c.cpu, error));
        EXPECT_EQ(error, c.error);
        // A route must come back exactly when the row expects no error. ASSERT ends the test on a
        // mismatch, before the result is used any further.
        ASSERT_EQ(route != nullptr, *c.error == '\0');
        if (route != nullptr) {
            EXPECT_EQ(route->GetReceiverType(), "ETB");
        }
    }
}

TEST(StmTbrRoute, ConnectCaptureReadBackAndDisconnect)
{
    StmSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Connected);
    EXPECT_EQ(soc.record.text, "Trace Connected");
    const uint32_t atid = soc.cells.Get<TargetCsStm500_t>(kStm)->GetAtid();
    // The 32 ids from 16 to 47 are the router's pool; which one is given is left open.
    EXPECT_GE(atid, 16u);
    EXPECT_LE(atid, 47u);
    // All four claim bits are set while the route holds the router, and they are back to 0 after
    // the disconnection.
    EXPECT_EQ(soc.router->ClaimTags(), 0xFu);
    ASSERT_EQ(soc.Manager().ActiveRoutes().size(), 2u) << "Armv7r5f_0's halt to the router's flush";

    ASSERT_TRUE(soc.Enable()) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Recording);
    // Bit 0 is the enable bit in each of the three registers. The router, the STM and the counter
    // must all be on for a capture.
    EXPECT_EQ(soc.router->Ctrl() & 1, 1u);
    EXPECT_EQ(soc.stm->Control() & 1, 1u);
    EXPECT_EQ(soc.gtc->Cntcr() & 1, 1u);

    // 1000 words are 4000 bytes, the figure in the stop text below, and 500 samples of two words
    // each.
    soc.router->Capture(CountingWords(1000));
    ASSERT_TRUE(soc.route->_Disable(soc.record, soc.error)) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(soc.record.subCode, 3);
    EXPECT_EQ(soc.record.text, "Receiver stopped due to End All Trace: 4000 bytes of data available");
    EXPECT_EQ(soc.route->_DataAvailable(), 500u);
    EXPECT_EQ(soc.stm->Control() & 1, 0u);
    EXPECT_EQ(soc.gtc->Cntcr() & 1, 1u) << "the timestamp counter keeps running";
    std::vector<uint64_t> samples(500);
    uint64_t samplesRead = 0;
    ASSERT_TRUE(soc.route->_ReadData(0, samples.size(), samples.data(), samplesRead, soc.error)) << soc.error;
    ASSERT_EQ(samplesRead, 500u);
    // The words count up from 1, so the last sample holds 999 and 1000. The earlier word is in the
    // low half.
    EXPECT_EQ(samples[499], (uint64_t{1000} << 32) | 999u);

    int32_t type = -1;
    std::string value;
    // The attribute is the id as decimal text, read while the route is still connected and holds
    // it.
    ASSERT_TRUE(soc.route->_GetTraceAttribute("STM_ATB_Id", value, type, soc.error)) << soc.error;
    EXPECT_EQ(value, std::to_string(atid));
    EXPECT_TRUE(soc.route->_GetTraceAttribute("STP_Global_Timestamp", value, type, soc.error));
    EXPECT_EQ(value, "1");
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(soc.route->_GetTraceAttribute("Nothing", value, type, soc.error));
    EXPECT_EQ(soc.error, "Unknown attribute");

    // Starts recording here, so that the list below holds nothing from the connection or the
    // capture.
    const evx_testing::log_recorder log(PLATFORM_LOG_PLATFORM);
    TraceStatus_t disconnected;
    soc.route->_Disconnect(disconnected);
    EXPECT_EQ(disconnected.code, TraceStatusCode::Disconnected);
    const std::string prefix = "64 EvxTrace::Corvane3::TraceRouteStmTbr_t::_Disconnect: ";
    // The order runs from the source to the sink: the STM, the counter and the replicator are let
    // go before the router. The ATID goes back just before the router, from whose pool it came.
    EXPECT_EQ(log.lines(PLATFORM_LOG_PLATFORM),
              (std::vector<std::string>{prefix + "Disconnecting system TBR route.",
                                        prefix + "Disconnecting trace for SystemStm",
                                        prefix + "Disconnecting trace for GlobalTimestampCounter",
                                        prefix + "Disconnecting trace for DebugCellAtbRep_1",
                                        prefix + "Releasing ATID " + std::to_string(atid),
                                        prefix + "Disconnecting trace for DebugCellTbr_1"}));
    soc.ExpectAllFree();
}

// The job's flush source decides the trigger; the route's synchronisation
// with the target does not.
TEST(StmTbrRoute, TheFlushTriggerFollowsTheStmSettingOnly)
{
    for (const bool named : {true, false}) {
        for (const bool synchronized : {true, false}) {
            SCOPED_TRACE(std::string(named ? "Armv7r5f_0" : "none") + (synchronized ? ", synchronized" : ""));
            StmSoc soc(named);
            Testing::SynchronizeRoute(*soc.route, synchronized);
            // Drops the names asked for while the fixture and the route were built, so that the
            // list shows the lookups of the connection alone.
            soc.Device().lookups.clear();
            ASSERT_TRUE(soc.Connect()) << soc.error;
            EXPECT_EQ(soc.Manager().ActiveRoutes().empty(), !named);
            // With a source named, the connection asks the device for that core once and for
            // nothing else. The synchronisation setting changes neither this nor the number of
            // trigger routes.
            EXPECT_EQ(soc.Device().lookups, named ? std::vector<std::string>{"Armv7r5f_0"}
                                                  : std::vector<std::string>{})
                << "\"none\" looks nothing up";
            soc.route->_Disconnect(soc.record);
            soc.ExpectAllFree();
        }
    }
}

// The poll's stop reasons are the router routes' (trace_route_tbr_capture_test);
// a full buffer gives the system-trace reason 6 and stops the route, the STM
// first.
TEST(StmTbrRoute, AFullBufferStopsTheRouteWithReasonSix)
{
    StmSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    // Has to be set before the start, so that the capture already runs in the mode that ends when
    // the buffer is full.
    soc.StopOnFull();
    ASSERT_TRUE(soc.Enable()) << soc.error;
    // Ten words more than fit. The text still says 16384 bytes, since what counts is the 4096
    // words the buffer holds and not the 4106 that were sent.
    soc.router->Capture(CountingWords(kBufferWords + 10));
    // The poll is called by hand, because no status thread runs here. This one call has to find
    // the full buffer, stop the cells and fill in the record.
    soc.route->_CheckRecordingStatus(soc.record);
    EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(soc.record.subCode, 6);
    EXPECT_EQ(soc.record.text, "Receiver stopped due to Buffer Full: 16384 bytes of data available");
    EXPECT_EQ(soc.route->_DataAvailable(), kBufferWords / 2);
    EXPECT_EQ(soc.stm->Control() & 1, 0u);
    EXPECT_EQ(soc.router->Ctrl() & 1, 0u);
    soc.route->_Disconnect(soc.record);
}

// The core's halt stopped the router's formatter while capture runs: the
// poll re-arms the trigger and stops the route, whose stop is published.
TEST(StmTbrRoute, ACoreHaltReArmsTheFlushTriggerAndStopsCapture)
{
    const struct {
        uint32_t words;
        const char* text;
    } cases[] = {
        {1000, "Receiver stopped due to End All Trace: 4000 bytes of data available"},
        {0, "Receiver stopped due to End All Trace: No data available"},
    };
    // With 1000 words the text names 4000 bytes. With none the route still stops for the same
    // reason 3, but says that there is no data.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        StmSoc soc;
        ASSERT_TRUE(soc.Connect()) << soc.error;
        ASSERT_TRUE(soc.Enable()) << soc.error;
        soc.router->Capture(CountingWords(c.words));
        // Sets the status that a halt would leave behind, without sending an event through the CTI
        // models.
        soc.router->SetWord(TbrModel::kOpStat, kOpStatFormatterStopped);
        // Taken just before the poll, so that the trigger set up by the connection is not mistaken
        // for its re-arming.
        const std::size_t mark = soc.cells.Mark();
        soc.route->_CheckRecordingStatus(soc.record);
        EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(soc.record.subCode, 3);
        EXPECT_EQ(soc.record.text, c.text);
        EXPECT_EQ(soc.router->Ctrl() & 1, 0u);
        EXPECT_EQ(soc.stm->Control() & 1, 0u);
        EXPECT_TRUE(Testing::FlushTriggerReapplied(soc.cells, kRouterCti, mark));
        soc.route->_Disconnect(soc.record);
    }
}

TEST(StmTbrRoute, AFailedStartNamesTheCellThroughTheErrorStatus)
{
    const struct {
        const char* name;
        // A plain function pointer is enough, as these functions capture nothing and receive the
        // SoC as an argument.
        void (*fail)(StmSoc&);
        const char* text;
    } cases[] = {
        {"counter", [](StmSoc& soc) { soc.gtc->FailReads(GtcModel::kCntcr); },
         "Error enabling global timestamp counter"},
        {"router", [](StmSoc& soc) { soc.router->FailWrites(TbrModel::kCtrl); }, "Error enabling trace on ETB"},
        {"STM", [](StmSoc& soc) { soc.stm->FailWrites(Stm500Model::kStmTcsr); }, "Error enabling trace on STM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StmSoc soc;
        // Through the base, which publishes the route's text as the error
        // status.
        ASSERT_TRUE(soc.route->Connect(soc.error)) << soc.error;
        // Comes after the connection, so that the fault hits the start and not an earlier step.
        c.fail(soc);
        Testing::ExpectStartFailsWith(*soc.route, c.text);
        // Holds whichever of the three cells failed, including the STM.
        EXPECT_EQ(soc.router->Ctrl() & 1, 0u) << "the router does not capture";
        soc.route->Disconnect();
    }
}

// Each failure point, repeated past the router's 32 ATB ids: every step
// that succeeded is given back, and a good connection works afterwards.
TEST(StmTbrRoute, AFailedConnectGivesBackEveryStepThatSucceeded)
{
    // fail spoils one cell before the connection and mend restores it, so a single SoC shows both
    // the failures and the recovery.
    const struct {
        const char* name;
        void (*fail)(StmSoc&);
        void (*mend)(StmSoc&);
    } cases[] = {
        {"replicator unreadable", [](StmSoc& soc) { soc.replicator->FailReads(AtbReplicatorModel::kDevType); },
         [](StmSoc& soc) {
             // The old model goes first. A plain assignment would create the new one before it
             // destroys the old, and two models would sit on the same cell for a moment.
             soc.replicator.reset();
             soc.replicator = soc.cells.Attach<AtbReplicatorModel>(kReplicator);
         }},
        {"flush trigger refused", [](StmSoc& soc) { soc.routerCti->FailReads(CrossTriggerModel::kDevType); },
         [](StmSoc& soc) {
             soc.routerCti.reset();
             soc.routerCti = soc.cells.Attach<CrossTriggerModel>(kRouterCti);
         }},
        {"router claimed elsewhere", [](StmSoc& soc) { soc.router->SetClaimTags(0x1); },
         [](StmSoc& soc) { soc.router->SetClaimTags(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StmSoc soc;
        c.fail(soc);
        // A route that lost one id per attempt would use up the pool of 32 before the loop ends.
        // The attempts would still fail, so it is the count of free ids after the loop that
        // reveals the loss.
        for (int attempt = 0; attempt < 40; ++attempt) {
            soc.error.clear();
            ASSERT_FALSE(soc.Connect()) << attempt;
            EXPECT_FALSE(soc.error.empty());
        }
        c.mend(soc);
        // Can only be checked after the mend: in the last row the foreign claim tag would itself
        // make the router look taken.
        soc.ExpectAllFree();
        ASSERT_TRUE(soc.Connect()) << soc.error;
        // The second round of checks shows that a connection made after 40 failures can also be
        // given back completely.
        soc.route->_Disconnect(soc.record);
        soc.ExpectAllFree();
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
