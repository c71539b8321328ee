// The route of a trace aggregator into the trace buffer router, on the cell
// fixture with the models of every cell on vell2's TraceAggregator_2 path:
// router DebugCellTbr_1, replicator DebugCellAtbRep_1, the timestamp
// counter, the aggregator, its eleven bus-traffic monitors and its ring
// accelerator, and the CTIs of Armv7r5f_0 and of the router for the flush
// trigger. The tests run the route's steps themselves, without the status
// thread, so that only the test's thread reaches the models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "aggregator_route_masters.h"
#include "corvane3_test_device.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/log_recorder.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/system_trace_master_models.h"
#include "ip_testing/system_trace_source_models.h"
#include "ip_testing/tbr_model.h"
#include "property_db_trees.h"
#include "target_bwt2.h"
#include "target_cscti.h"
#include "target_gtc.h"
#include "target_tbr.h"
#include "target_trace_aggr.h"
#include "tbr_route_test_helpers.h"
#include "trace_route_aggr_tbr.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::Bwt2Model;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::GtcModel;
using IpTesting::OwnershipModel;
using IpTesting::RingAccModel;
using IpTesting::TbrModel;
using IpTesting::TraceAggrModel;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

// The components of the one path under test. Models, targets and the route are all found through
// these names, so a model attached under another name would not answer the route.
constexpr const char* kAggregator = "TraceAggregator_2";
constexpr const char* kRouter = "DebugCellTbr_1";
constexpr const char* kCoreCti = "CoreBayCsCti_7";     // Armv7r5f_0's halt enters on trigger 0
constexpr const char* kRouterCti = "DebugCellCsCti_1";  // the router's flush leaves on trigger 1
constexpr uint64_t kRingBase = 0x31160000;
// In 32-bit words: a full buffer holds 4096 * 4 = 16384 bytes, or 2048 samples of 64 bits.
constexpr uint32_t kBufferWords = 4096;
// The bit the poll takes as the sign that a trigger ended the capture; the poll test clears or
// sets it for each case.
constexpr uint32_t kStatTriggered = 0x2;
// Written into the model to make the formatter look stopped while capture is still switched on, as
// after a flush caused by a core's halt.
constexpr uint32_t kOpStatFormatterStopped = 0x2;

// The route's steps, reached by the tests.
class AggregatorRoute : public TraceRouteAggrTbr_t {
public:
    using TraceRouteAggrTbr_t::TraceRouteAggrTbr_t;
    using TraceRouteAggrTbr_t::_CheckRecordingStatus;
    using TraceRouteAggrTbr_t::_Connect;
    using TraceRouteAggrTbr_t::_DataAvailable;
    using TraceRouteAggrTbr_t::_Disable;
    using TraceRouteAggrTbr_t::_Disconnect;
    using TraceRouteAggrTbr_t::_Enable;
    using TraceRouteAggrTbr_t::_GetDspStreamDecoderInfo;
    using TraceRouteAggrTbr_t::_GetTraceAttribute;
    using TraceRouteAggrTbr_t::_ReadData;
    using TraceRouteAggrTbr_t::_Reset;
    using TraceRouteAggrTbr_t::_SetTraceAttribute;
};

// The SoC around the route; the aggregator's job names Armv7r5f_0 as the
// flush trigger's source unless the test says otherwise.
struct AggregatorSoc {
    // Builds the surroundings in the order the route needs them: monitor models, then the CTI
    // targets, then the job that names the trigger source, and the route last.
    explicit AggregatorSoc(bool flushFromCore = true)
    {
        // Non-fatal checks are used throughout, because gtest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(cells.Ready());
        // The aggregator's member list also holds the ring, which has two models of its own below.
        // The remaining members are monitors; each adds one name and one model, so both vectors
        // keep the same index for the same monitor.
        for (const int32_t id : cells.Device().GetTraceAggregatorDetailByName(kAggregator).members) {
            const std::string name = cells.Device().GetComponentName(id);
            if (name != kRing) {
                probeNames.push_back(name);
                probes.push_back(cells.Attach<Bwt2Model>(name, kBwt2ModuleId));
            }
        }
        // The manager takes the CTIs made so far.
        EXPECT_NE(cells.Get<TargetCsCti_t>(kCoreCti), nullptr) << cells.Error();
        // This CTI carries the flush output. Its target has to exist before the cross-trigger
        // manager is first asked for, like the core's above.
        EXPECT_NE(cells.Get<TargetCsCti_t>(kRouterCti), nullptr) << cells.Error();
        auto* aggregatorTarget = cells.Get<TargetTraceAggr_t>(kAggregator);
        if (flushFromCore && aggregatorTarget != nullptr) {
            EXPECT_EQ(aggregatorTarget->AddJob(jobs.Tree("Flush From A Core"), nullptr, false, 0, errors.Callback()),
                      0);
        }
        route = std::make_unique<AggregatorRoute>(&cells.Device(), kAggregator);
    }
    // Lets the route go before the other members are destroyed, while the device and the models it
    // works on still exist.
    ~AggregatorSoc() { route.reset(); }

    XTriggerManager_t& Manager()
    {
        std::string error;
        XTriggerManager_t* manager = cells.Device().GetXTriggerManager(error);
        EXPECT_NE(manager, nullptr) << error;
        return *manager;
    }
    TargetTbr_t& RouterTarget() { return *cells.Get<TargetTbr_t>(kRouter); }
    // Calls the step directly, so no status thread is started. The record is kept in a member and
    // handed from step to step, as the stop and the poll update what the start wrote.
    bool Connect() { return route->_Connect(record, error); }
    // Resetting is off unless asked for, so a plain start goes on from the buffer's current
    // contents.
    bool Enable(bool reset = false) { return route->_Enable(record, reset, error); }
    void StopOnFull() { Testing::StopOnFull(RouterTarget()); }
    // Whether every cell of the path is free: the router unclaimed, no
    // counted cell's driver left open (its trace cannot be switched on),
    // no trigger.
    void ExpectAllFree()
    {
        // All claim bits have to be gone: a failed or finished connection that keeps even one
        // would show here.
        EXPECT_EQ(router->ClaimTags(), 0u);
        // A copy, since the aggregator and the ring are added for this check only and probeNames
        // has to stay parallel to probes.
        std::vector<std::string> counted = probeNames;
        counted.insert(counted.end(), {kAggregator, kRing});
        for (const std::string& name : counted) {
            std::string closedError;
            auto* closed = dynamic_cast<TraceSource_t*>(cells.Device().GetTarget(name, closedError));
            ASSERT_NE(closed, nullptr) << name;
            // Enabling fails on a target without an open connection, so success here would reveal
            // a connection that the route did not give back.
            EXPECT_FALSE(closed->EnableTrace(closedError)) << name;
        }
        std::string closedError;
        EXPECT_FALSE(cells.Get<TargetGtc_t>("GlobalTimestampCounter")->EnableTrace(closedError));
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
        // The trigger's end in the hardware: with no active route in the manager, the flush output
        // must not listen to a channel either.
        EXPECT_EQ(routerCti->Word(CrossTriggerModel::OutEn(1)), 0u);
    }

    static constexpr const char* kRing = "SOC PKTSS Ring Accl.";

    // Declared first, since the models below attach to it in their initialisers and have to be
    // destroyed before it.
    Testing::CellFixture cells;
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    std::unique_ptr<AtbReplicatorModel> replicator = cells.Attach<AtbReplicatorModel>("DebugCellAtbRep_1");
    std::unique_ptr<GtcModel> gtc = cells.Attach<GtcModel>("GlobalTimestampCounter");
    std::unique_ptr<TraceAggrModel> aggregator = cells.Attach<TraceAggrModel>(kAggregator, kTraceAggregatorModuleId);
    // The job's ring settings reach the ring through the debug access port;
    // without them it is reached on its own page.
    RingAccModel ring{Testing::CellFixture::kDapProcessor, 0, kRingBase, kRingAccModuleId};
    std::unique_ptr<RingAccModel> ringOwnPage = cells.Attach<RingAccModel>(kRing, kRingAccModuleId);
    std::unique_ptr<CrossTriggerModel> coreCti = cells.Attach<CrossTriggerModel>(kCoreCti);
    std::unique_ptr<CrossTriggerModel> routerCti = cells.Attach<CrossTriggerModel>(kRouterCti);
    // Filled together with probes; the failed-connect test relies on both last elements meaning
    // the same monitor.
    std::vector<std::string> probeNames;
    std::vector<std::unique_ptr<Bwt2Model>> probes;
    Testing::PropertyDbTrees jobs{"EVXT_system_trace_jobs_test.xml"};
    EvxFrameworkTesting::ErrorRecorder errors;
    std::unique_ptr<AggregatorRoute> route;
    TraceStatus_t record;
    std::string error;
};

// Finds a monitor's model by base address, because the models carry no component name. A name that
// has a table entry but no monitor model throws, which fails the test instead of returning a wrong
// cell.
Bwt2Model& Probe(AggregatorSoc& soc, const char* name)
{
    const uint64_t base = soc.cells.Device().GetComponentEntryByName(name).baseAddress;
    for (auto& probe : soc.probes) {
        if (probe->Base() == base) {
            return *probe;
        }
    }
    throw std::runtime_error(name);
}

TEST(AggregatorTbrRoute, ConstructionNamesWhatIsMissing)
{
    Testing::CellFixture cells;
    std::string error;
    // The device is checked before the name is looked up: a valid aggregator name does not help
    // when the device is null.
    EXPECT_EQ(TraceRouteAggrTbr_t::Construct(nullptr, kAggregator, error), nullptr);
    EXPECT_EQ(error, "NULL device");
    // Two different refusals: a name that gets past the component table but is not accepted for
    // this route, and one that the table does not hold at all.
    const struct {
        const char* cpu;
        const char* error;
    } cases[] = {
        {"Q5x_0", "Requested component could not found"},
        {"Nowhere", "Component Nowhere not found in Corvane3 database"},
    };
    for (const auto& c : cases) {
        // Emptied so that the text compared below has to come from this call and not from the
        // previous row.
        error.clear();
        EXPECT_EQ(TraceRouteAggrTbr_t::Construct(&cells.Device(), c.cpu, error), nullptr) << c.cpu;
        EXPECT_EQ(error, c.error) << c.cpu;
    }
    // The factory returns a raw pointer that the caller owns, hence the wrapper.
    std::unique_ptr<TraceRouteAggrTbr_t> route(TraceRouteAggrTbr_t::Construct(&cells.Device(), kAggregator, error));
    ASSERT_NE(route, nullptr) << error;
    EXPECT_EQ(route->GetReceiverType(), "ETB");
}

// A device that has no target for one of TraceAggregator_2's masters and
// whose lookup throws for another.
class MissingMastersDevice : public Corvane3Device_t {
public:
    using Corvane3Device_t::Corvane3Device_t;

    // Covers the two ways a lookup can fail: a null return with an error text, and an exception.
    // The remaining names go to the real device, so the aggregator itself is still found.
    TargetBase_t* GetTarget(const std::string& name, std::string& error) override
    {
        if (name == "Q5x1_MDMA") {
            error = "no target for Q5x1_MDMA";
            return nullptr;
        }
        if (name == "Q5x0_SDMA") {
            throw std::runtime_error("no target for Q5x0_SDMA");
        }
        return Corvane3Device_t::GetTarget(name, error);
    }
};

TEST(AggregatorTbrRoute, AMasterWithoutATargetIsLeftOut)
{
    auto device = Testing::MakeDevice<MissingMastersDevice>(kVell2DeviceId, "Vell2");
    std::string error;
    auto* aggregator = dynamic_cast<TargetTraceAggr_t*>(device->GetTarget(kAggregator, error));
    ASSERT_NE(aggregator, nullptr) << error;
    std::vector<std::string> names;
    // The walk has to survive both kinds of failure and go on to the masters after them.
    for (TargetBase_t* master : FindAggregatorMasters(*device, *aggregator)) {
        names.push_back(master->Name());
    }
    // Exactly the two failing masters are left out; a walk that ended at the first failure would
    // return fewer.
    EXPECT_EQ(names.size(), aggregator->GetMasterIds().size() - 2);
    EXPECT_THAT(names, Contains("Q5x0_MDMA"));
    EXPECT_THAT(names, Not(Contains("Q5x1_MDMA")));
    EXPECT_THAT(names, Not(Contains("Q5x0_SDMA")));
    // Missing masters do not keep the route from being built.
    std::unique_ptr<TraceRouteAggrTbr_t> route(TraceRouteAggrTbr_t::Construct(device.get(), kAggregator, error));
    EXPECT_NE(route, nullptr) << error;
}

TEST(AggregatorTbrRoute, ConnectTakesAnAtbIdConnectsThePathAndTheFlushTrigger)
{
    AggregatorSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Connected);
    EXPECT_EQ(soc.record.text, "Trace Connected");
    std::string atid;
    int32_t type = -1;
    ASSERT_TRUE(soc.route->_GetTraceAttribute("STM_ATB_Id", atid, type, soc.error)) << soc.error;
    // The ids run from 16 to 47, which makes 47 - 16 + 1 = 32 of them, the pool size the
    // failed-connect test counts.
    EXPECT_GE(std::stoul(atid), 16u);
    EXPECT_LE(std::stoul(atid), 47u);
    // All four claim bits are set while the route holds the router.
    EXPECT_EQ(soc.router->ClaimTags(), 0xFu);
    EXPECT_EQ(soc.aggregator->Owner(), OwnershipModel::kThisDebugger);
    ASSERT_EQ(soc.Manager().ActiveRoutes().size(), 2u) << "Armv7r5f_0's halt to the router's flush";
    // One channel links both ends, so the same bit must appear in the core CTI's input and the
    // router CTI's output. Channel 2, for example, would give 1 << 2 = 4 in both registers.
    const uint32_t channelBit = 1u << soc.Manager().ActiveRoutes()[0].channelNumber;
    EXPECT_EQ(soc.coreCti->Word(CrossTriggerModel::InEn(0)), channelBit);
    EXPECT_EQ(soc.routerCti->Word(CrossTriggerModel::OutEn(1)), channelBit);

    // Created after the connection, so that the lines collected come from the disconnection.
    const evx_testing::log_recorder log(PLATFORM_LOG_PLATFORM);
    TraceStatus_t disconnected;
    soc.route->_Disconnect(disconnected);
    EXPECT_EQ(disconnected, Testing::DisconnectedRecord("Trace Disconnected")) << "nothing left to calibrate";
    const std::string prefix = "64 EvxTrace::Corvane3::TraceRouteAggrTbr_t::_Disconnect: ";
    const std::vector<std::string> lines = log.lines(PLATFORM_LOG_PLATFORM);
    EXPECT_THAT(lines, Contains(prefix + "Disconnecting system TBR route."));
    EXPECT_THAT(lines, Contains(prefix + "Disconnecting trace for TraceAggregator_2"));
    EXPECT_THAT(lines, Contains(prefix + "Disconnecting trace for Q5x0_MDMA"));
    // The id read from the attribute while connected, which ties the release to the id that was
    // allocated.
    EXPECT_THAT(lines, Contains(prefix + "Releasing ATID " + atid));
    EXPECT_THAT(lines, Contains(prefix + "Disconnecting trace for DebugCellTbr_1"));
    soc.ExpectAllFree();
}

TEST(AggregatorTbrRoute, WithoutATriggerSourceThereIsNoFlushTrigger)
{
    // First without any job, then with a job whose trigger source is a bus-traffic monitor.
    // Neither names a core that could halt, so connecting succeeds and leaves the cross triggers
    // unused.
    for (const bool job : {false, true}) {
        SCOPED_TRACE(job);
        AggregatorSoc soc(false);
        if (job) {
            // A job whose source is no core: Q5x0_MDMA.
            soc.cells.Get<TargetTraceAggr_t>(kAggregator)
                ->AddJob(soc.jobs.Tree("Aggregator Use Case"), nullptr, false, 0, soc.errors.Callback());
        }
        ASSERT_TRUE(soc.Connect()) << soc.error;
        EXPECT_THAT(soc.Manager().ActiveRoutes(), IsEmpty());
        // Gives the path back before the next pass builds a new SoC.
        soc.route->_Disconnect(soc.record);
    }
}

TEST(AggregatorTbrRoute, StartStopAndReadBack)
{
    AggregatorSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    // Words already in the buffer before the start, so that a write pointer of 0 afterwards proves
    // the reset took place.
    soc.router->Capture(CountingWords(100));
    ASSERT_TRUE(soc.Enable(true)) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Recording);
    EXPECT_EQ(soc.router->Ctrl() & 1, 1u);
    EXPECT_EQ(soc.router->Word(TbrModel::kRamWPtr), 0u) << "the buffer was reset first";
    EXPECT_TRUE(soc.aggregator->Enabled());
    // Compares the aggregator's register with the id held by its target, which shows that the
    // allocated id got as far as the hardware.
    EXPECT_EQ(soc.aggregator->Word(TraceAggrModel::kStpTraceId),
              soc.cells.Get<TargetTraceAggr_t>(kAggregator)->GetAtid())
        << "the router's ATB id reached the aggregator";
    EXPECT_EQ(soc.gtc->Cntcr() & 1, 1u);
    EXPECT_TRUE(Probe(soc, "Q5x0_MDMA").Running());
    EXPECT_EQ(soc.ring.Gcfg() & RingAccModel::kTraceEnable, RingAccModel::kTraceEnable);

    // 1000 words are 1000 * 4 = 4000 bytes, and 1000 / 2 = 500 samples of 64 bits; the checks
    // after the stop expect these numbers.
    soc.router->Capture(CountingWords(1000));
    ASSERT_TRUE(soc.route->_Disable(soc.record, soc.error)) << soc.error;
    EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(soc.record.subCode, 3);
    EXPECT_EQ(soc.record.text, "Receiver stopped due to End All Trace: 4000: bytes of data available");
    EXPECT_EQ(soc.route->_DataAvailable(), 500u);
    // Stopping the route also stops the sources, not just the router's capture.
    EXPECT_FALSE(soc.aggregator->Enabled());
    EXPECT_FALSE(Probe(soc, "Q5x0_MDMA").Running());

    std::vector<uint64_t> samples(500);
    uint64_t samplesRead = 0;
    ASSERT_TRUE(soc.route->_ReadData(0, samples.size(), samples.data(), samplesRead, soc.error)) << soc.error;
    ASSERT_EQ(samplesRead, 500u);
    // The earlier word is the low half of a sample. The words count up from 1, so sample 0 joins
    // words 1 and 2, and sample 499 joins words 999 and 1000.
    EXPECT_EQ(samples[0], (uint64_t{2} << 32) | 1u);
    EXPECT_EQ(samples[499], (uint64_t{1000} << 32) | 999u);

    // A restart without reset goes on from the words there are.
    ASSERT_TRUE(soc.Enable(false)) << soc.error;
    // The write pointer stays behind the 1000 words captured before, so a restart without reset
    // does not overwrite them from the start.
    EXPECT_EQ(soc.router->Word(TbrModel::kRamWPtr), 1000u);
    ASSERT_TRUE(soc.route->_Reset(soc.record, false, soc.error)) << soc.error;
    EXPECT_EQ(soc.router->Word(TbrModel::kRamWPtr), 0u) << "rewound";
    soc.route->_Disconnect(soc.record);
}

TEST(AggregatorTbrRoute, ThePollGivesTheStopReasonWithTheBytes)
{
    // Each row sets up one way for a capture to end, with the reason code and text that the poll
    // has to report. For "full", 4106 words are offered but only 4096 fit, which gives 4096 * 4 =
    // 16384 bytes.
    const struct {
        const char* name;
        bool stopOnFull;
        uint32_t words;
        uint32_t stat;
        int32_t reason;
        const char* text;
    } cases[] = {
        {"trigger", false, 1000, kStatTriggered, 3, "Receiver stopped due to Trace Trigger: 4000 bytes of data available"},
        {"full", true, kBufferWords + 10, 0, 6, "Receiver stopped due to Buffer Full: 16384 bytes of data available"},
        {"other", false, 1000, 0, 5, "Receiver stopped due to End All Trace: 4000 bytes of data available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AggregatorSoc soc;
        ASSERT_TRUE(soc.Connect()) << soc.error;
        // The router's settings have to be changed before the start, which is when they are put to
        // use.
        if (c.stopOnFull) {
            soc.StopOnFull();
        }
        ASSERT_TRUE(soc.Enable(true)) << soc.error;
        soc.router->Capture(CountingWords(c.words));
        // Replaces only the trigger bit and keeps the rest of the status the model computed, such
        // as the state of the buffer after the capture.
        soc.router->SetStat((soc.router->Stat() & ~kStatTriggered) | c.stat);
        // In the full case capture is left on, so the poll has to notice the full buffer and carry
        // out the stop itself.
        if (!c.stopOnFull) {
            // The router ends capture by itself.
            soc.router->SetWord(TbrModel::kCtrl, soc.router->Ctrl() & ~1u);
        }
        soc.route->_CheckRecordingStatus(soc.record);
        EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
        EXPECT_EQ(soc.record.subCode, c.reason);
        EXPECT_EQ(soc.record.text, c.text);
        // An odd word still takes up a sample, hence the rounding up: (1000 + 1) / 2 = 500, and
        // for the full buffer min(4106, 4096) gives (4096 + 1) / 2 = 2048.
        EXPECT_EQ(soc.route->_DataAvailable(), (std::min(c.words, kBufferWords) + 1) / 2);
        // A full buffer was stopped through the route, sources first.
        EXPECT_EQ(soc.aggregator->Enabled(), !c.stopOnFull);
        soc.route->_Disconnect(soc.record);
    }
}

TEST(AggregatorTbrRoute, ACoreHaltReArmsTheFlushTriggerAndStopsCapture)
{
    AggregatorSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    ASSERT_TRUE(soc.Enable(true)) << soc.error;
    soc.router->Capture(CountingWords(1000));
    // Capture is still switched on here; the stopped formatter alone has to make the poll act.
    soc.router->SetWord(TbrModel::kOpStat, kOpStatFormatterStopped);
    // Connecting already wrote the same value to the same CTI register. Marking the log after that
    // makes sure only a write by the poll counts.
    const std::size_t mark = soc.cells.Mark();
    soc.route->_CheckRecordingStatus(soc.record);
    EXPECT_EQ(soc.record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(soc.record.subCode, 3);
    // The same text, with the colon after the number, and the same reason as after an explicit
    // stop in StartStopAndReadBack, unlike the texts of a capture that the router ended by itself.
    EXPECT_EQ(soc.record.text, "Receiver stopped due to End All Trace: 4000: bytes of data available");
    EXPECT_EQ(soc.router->Ctrl() & 1, 0u);
    EXPECT_TRUE(Testing::FlushTriggerReapplied(soc.cells, kRouterCti, mark));
    soc.route->_Disconnect(soc.record);
}

TEST(AggregatorTbrRoute, AFailedStartNamesTheCellThroughTheErrorStatus)
{
    // Each row breaks one cell of the path and gives the message that has to name it. The lambdas
    // capture nothing, so they convert to plain function pointers.
    const struct {
        const char* name;
        void (*fail)(AggregatorSoc&);
        const char* text;
    } cases[] = {
        {"counter", [](AggregatorSoc& soc) { soc.gtc->FailReads(GtcModel::kCntcr); },
         "Error enabling global timestamp counter"},
        {"router", [](AggregatorSoc& soc) { soc.router->FailWrites(TbrModel::kCtrl); },
         "Error enabling trace on ETB."},
        {"aggregator", [](AggregatorSoc& soc) { soc.aggregator->FailWrites(TraceAggrModel::kAggregatorCntl); },
         "Error enabling trace on trace aggregator."},
        {"probe", [](AggregatorSoc& soc) { Probe(soc, "Q5x0_MDMA").FailWrites(Bwt2Model::kProbeCntl); },
         "Error enabling trace on BWT2 probe (Q5x0_MDMA)."},
        {"ring", [](AggregatorSoc& soc) { soc.ring.StickEnable(true); },
         "Error enabling trace on RINGACC source (SOC PKTSS Ring Accl.)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AggregatorSoc soc;
        // Through the base, which publishes the route's text as the error
        // status; the status thread does not poll a route that failed.
        ASSERT_TRUE(soc.route->Connect(soc.error)) << soc.error;
        // Broken only after connecting, since the connection needs working cells and the failure
        // has to belong to the start.
        c.fail(soc);
        Testing::ExpectStartFailsWith(*soc.route, c.text);
        // Goes through the base as well, to match the connection made through it above.
        soc.route->Disconnect();
    }
}

TEST(AggregatorTbrRoute, AMasterThatCannotStopFailsTheStopInErrorStatus)
{
    AggregatorSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    ASSERT_TRUE(soc.Enable()) << soc.error;
    // The monitor is running and from now on refuses writes to its control register, so the stop
    // cannot switch it off.
    Probe(soc, "Q5x0_MDMA").FailWrites(Bwt2Model::kProbeCntl);
    EXPECT_FALSE(soc.route->_Disable(soc.record, soc.error));
    EXPECT_EQ(soc.error, "Error disabling trace on BWT2 probe (Q5x0_MDMA).");
    // The error has to be visible through the published status too, not just in the step's return
    // value and text.
    TraceStatus_t status;
    soc.route->GetStatus(status);
    EXPECT_EQ(status.code, TraceStatusCode::Error);
    EXPECT_EQ(status.text, soc.error);
    // Sources are stopped before the router. The failure at a monitor ends the sequence early, so
    // capture is still on.
    EXPECT_EQ(soc.router->Ctrl() & 1, 1u) << "the stop ended at the master";
    soc.route->_Disconnect(soc.record);
}

TEST(AggregatorTbrRoute, AttributesOfTheStreamAndItsMasters)
{
    AggregatorSoc soc;
    ASSERT_TRUE(soc.Connect()) << soc.error;
    // vell2's processor rows name the probe's master.
    const int masterId = soc.cells.Get<TargetBwt2_t>("Q5x0_MDMA")->GetMasterInfo().masterId;
    // Fatal because the attribute names and the id lists in the table below are built around this
    // id.
    ASSERT_EQ(masterId, 68);
    // The monitor is found under id 68 and equally under 68 + 0x100 = 324. A suffix that is not a
    // number, as in "BWT2_x", and a ring id that no master has, as in "RA_1", are answered as
    // unknown instead of throwing.
    const struct {
        std::string name;
        bool answered;
        // The start of the value.
        std::string value;
        int32_t type;
    } cases[] = {
        {"ETB Size", true, "4096", 2},
        {"ZeroSupress", true, "0", 0},
        {"STP_Global_Timestamp", true, "1", 0},
        {"BWT2_" + std::to_string(masterId), true, "Q5x0_MDMA;2;", 5},
        {"BWT2_" + std::to_string(masterId + 0x100), true, "Q5x0_MDMA;2;", 5},
        {"RA_0x18", true, "SOC PKTSS Ring Accl.;", 5},
        {"STP_Split_Gray_Timestamp", true, "32;42;43;68;69;", 5},
        {"STP_Workaround_Masters", true, "105;74;75;76;77;78", 5},
        {"BWT2_x", false, "", 0},
        {"RA_1", false, "", 0},
        {"Nothing", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        int32_t type = -1;
        std::string error;
        ASSERT_EQ(soc.route->_GetTraceAttribute(c.name, value, type, error), c.answered);
        if (c.answered) {
            // A prefix comparison: a search limited to position 0 returns 0 on a match. The rest
            // of the value, after the parts listed in the table, is left open.
            EXPECT_EQ(value.rfind(c.value, 0), 0u) << value;
            EXPECT_EQ(type, c.type);
        } else {
            EXPECT_EQ(error, "Unknown attribute");
        }
    }
    // An arbitrary name is accepted, so success here does not mean that an attribute by that name
    // exists.
    EXPECT_TRUE(soc.route->_SetTraceAttribute("Anything", "1", soc.error));
    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    EXPECT_TRUE(soc.route->_GetDspStreamDecoderInfo(dataType, dataFormat, decoder, soc.error));
    EXPECT_EQ(dataFormat, 2);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    soc.route->_Disconnect(soc.record);
}

// Each failure point, repeated past the router's 32 ATB ids: every step
// that succeeded is given back, and a good connection works afterwards.
TEST(AggregatorTbrRoute, AFailedConnectGivesBackEveryStepThatSucceeded)
{
    // Each row pairs a fault with its repair, so that one SoC can be tried while broken and then
    // shown to work again.
    const struct {
        const char* name;
        void (*fail)(AggregatorSoc&);
        void (*mend)(AggregatorSoc&);
    } cases[] = {
        {"aggregator unreadable",
         [](AggregatorSoc& soc) { soc.aggregator->FailReads(TraceAggrModel::kAggregatorId); },
         [](AggregatorSoc& soc) {
             // The old model is destroyed before the new one is attached. Assigning directly would
             // create the new one first, with two models on the same cell for a moment.
             soc.aggregator.reset();
             soc.aggregator = soc.cells.Attach<TraceAggrModel>(kAggregator, kTraceAggregatorModuleId);
         }},
        {"last probe unreadable", [](AggregatorSoc& soc) { soc.probes.back()->FailReads(Bwt2Model::kProbeId); },
         [](AggregatorSoc& soc) {
             // The last monitor is chosen so that the connections made before it have to be
             // undone. Its model is released first here too, and the last name fits the last model
             // because the vectors run in parallel.
             soc.probes.back().reset();
             soc.probes.back() = soc.cells.Attach<Bwt2Model>(soc.probeNames.back(), kBwt2ModuleId);
         }},
        {"flush trigger refused",
         [](AggregatorSoc& soc) { soc.routerCti->FailReads(CrossTriggerModel::kDevType); },
         [](AggregatorSoc& soc) {
             // By the time the trigger is refused, connections made earlier in the sequence must
             // be given back as well; the new model starts without the read failure.
             soc.routerCti.reset();
             soc.routerCti = soc.cells.Attach<CrossTriggerModel>(kRouterCti);
         }},
        {"router claimed elsewhere", [](AggregatorSoc& soc) { soc.router->SetClaimTags(0x1); },
         [](AggregatorSoc& soc) { soc.router->SetClaimTags(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AggregatorSoc soc;
        c.fail(soc);
        // 40 attempts exceed the 32 ids: if each failure kept one, the pool would run dry before
        // the loop ends, and the count below would fall short of 32.
        for (int attempt = 0; attempt < 40; ++attempt) {
            ASSERT_FALSE(soc.Connect()) << attempt;
        }
        // The repair has to come before the check for free cells, which reads the router's claim
        // bits and the CTI register from the models.
        c.mend(soc);
        soc.ExpectAllFree();
        std::vector<uint32_t> atids;
        uint32_t atid = 0;
        // Takes ids until the router refuses, which is the way to count what the pool has left.
        while (soc.RouterTarget().AllocateAtid(&atid, soc.error)) {
            atids.push_back(atid);
        }
        EXPECT_EQ(atids.size(), 32u) << "the pool stays full";
        // The drained ids have to go back, or the connection below would find no id to take.
        for (const uint32_t taken : atids) {
            soc.RouterTarget().ReleaseAtid(taken);
        }
        // After 40 failures and the repair, the same route object still has to connect, and its
        // disconnection has to free everything again.
        ASSERT_TRUE(soc.Connect()) << soc.error;
        soc.route->_Disconnect(soc.record);
        soc.ExpectAllFree();
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
