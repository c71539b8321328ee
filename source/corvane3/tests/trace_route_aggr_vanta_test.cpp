// The trace aggregator's route to the external receiver: construction,
// connection without and with a flush trigger, the stop by the trigger, the
// port's start and stop over the masters, and a route that lost a cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ip_identity.h"
#include "ip_testing/system_trace_master_models.h"
#include "ip_testing/system_trace_source_models.h"
#include "route_construction.h"
#include "target_armv7m.h"
#include "target_bwt2.h"
#include "target_gtc.h"
#include "target_tpiu.h"
#include "target_trace_aggr.h"
#include "trace_receiver_vanta.h"
#include "trace_route_aggr_vanta.h"
#include "trace_vanta_connection.h"
#include "vanta_route_fixture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace VantaRouteTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Cell = ScriptedCellDevice::Cell;

// The fixture attaches one BWT2 model for each name in this order, so masterModels[1] is the model
// of CSI9_TARGET. The construction test relies on the order too: it takes out the middle name and
// expects the other two to keep their sequence.
const char* const kMasters[] = {"EMIF0_INITIATOR", "CSI9_TARGET", "CSI9_INITIATOR"};

// The route with its steps reachable; a test can take a cell away, as a
// route whose state went bad would have it.
class AggrRoute : public TraceRouteAggrVanta_t {
public:
    using TraceRouteAggrVanta_t::TraceRouteAggrVanta_t;
    // Builds an AggrRoute instead of the base type through the shared ConstructRoute helper, so
    // that the result gives access to the members named below. It hides the base's Construct; the
    // caller owns the result, which is null on failure with the reason in error.
    static AggrRoute* Construct(DeviceBase_t* device, const std::string& cpu, std::string& error)
    {
        return ConstructRoute<AggrRoute>(device, cpu, error);
    }
    using TraceRouteAggrVanta_t::_CheckRecordingStatus;
    using TraceRouteAggrVanta_t::_DataAvailable;
    using TraceRouteAggrVanta_t::_Disable;
    using TraceRouteAggrVanta_t::_GetTraceAttribute;
    using TraceRouteAggrVanta_t::Channel;
    using TraceRouteAggrVanta_t::ConfigureFlushTrigger;
    using TraceRouteAggrVanta_t::gtc;
    using TraceRouteAggrVanta_t::masters;
};

class AggrVantaRoute : public VantaRouteFixture {
protected:
    AggrVantaRoute()
    {
        // The members are initialized before this body runs, so the aggregator's model is attached
        // ahead of those of its masters.
        for (const char* master : kMasters) {
            masterModels.push_back(Attach<IpTesting::Bwt2Model>(master, kBwt2ModuleId));
        }
    }

    std::unique_ptr<IpTesting::TraceAggrModel> aggregatorModel =
        Attach<IpTesting::TraceAggrModel>(kAggregator, kTraceAggregatorModuleId);
    // Indexed as kMasters; a test picks the master that is to fail by its position here.
    std::vector<std::unique_ptr<IpTesting::Bwt2Model>> masterModels;
    std::string error;
};

// Each row spoils one cell of an otherwise whole device. A missing cell and one of a foreign class
// take different paths to null, and the text is what tells them apart.
TEST_F(AggrVantaRoute, ConstructionNamesTheCellThatIsMissingOrOfTheWrongClass)
{
    const std::string wrong = "Internal Error: target object returned ";
    const struct {
        std::string component;
        Cell cell;
        std::string expected;
    } cases[] = {
        {"GlobalTimestampCounter", Cell::Missing, "No target for GlobalTimestampCounter"},
        {kAggregator, Cell::Missing, "No target for TraceAggregator_1"},
        // The lookup itself succeeded: its text is empty.
        {kAggregator, Cell::Foreign, ""},
        {ReplicatorOf(kAggregator), Cell::Foreign, wrong + "was not a replicator"},
        {kTpiu, Cell::Foreign, wrong + "was not an TPIU"},
        {kFunnel, Cell::Foreign, wrong + "for Tpiu_0 was not a trace funnel"},
        {"Pll_0", Cell::Foreign, wrong + "was not an export clock"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.component);
        // A new device for each row, so that the cell spoiled by the row before does not decide
        // the result of this one.
        device.reset(new ScriptedCellDevice());
        device->cells[row.component] = row.cell;
        std::string text;
        std::unique_ptr<TraceRouteAggrVanta_t> route(TraceRouteAggrVanta_t::Construct(device.get(), kAggregator, text));
        EXPECT_EQ(route, nullptr);
        EXPECT_EQ(text, row.expected);
    }

    // A master the device cannot make is left out.
    device.reset(new ScriptedCellDevice());
    device->cells["CSI9_TARGET"] = Cell::Missing;
    std::unique_ptr<AggrRoute> route(AggrRoute::Construct(device.get(), kAggregator, error));
    ASSERT_NE(route, nullptr) << error;
    // Three masters less the missing one leave two, and the list closes up: masters[1] is now
    // CSI9_INITIATOR, the third name of kMasters. In contrast to the cells in the table above, a
    // missing master does not make construction fail.
    ASSERT_EQ(route->masters.size(), 2u);
    EXPECT_EQ(route->masters[0]->Name(), "EMIF0_INITIATOR");
    EXPECT_EQ(route->masters[1]->Name(), "CSI9_INITIATOR");
}

TEST_F(AggrVantaRoute, BeforeAnyJobTheRouteConnectsWithoutAFlushTrigger)
{
    auto* route = MakeRoute<AggrRoute>(kAggregator);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(Get<TargetTraceAggr_t>(kAggregator)->GetXTriggerSource().componentName, "");
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_FALSE(route->HasFlushTrigger());
    // 48 is the id that the connection drew from the TPIU. The attribute below returns the same id
    // as decimal text.
    EXPECT_EQ(Get<TargetTraceAggr_t>(kAggregator)->GetAtid(), 48u);

    std::string value;
    int32_t type = -1;
    EXPECT_TRUE(route->GetTraceAttribute("STM_ATB_Id", value, type, error)) << error;
    EXPECT_EQ(value, "48");
    EXPECT_TRUE(route->GetTraceAttribute("STP_Global_Timestamp", value, type, error));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(route->GetTraceAttribute("No such attribute", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");

    route->Disconnect();
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Disconnected);
    uint32_t atid = 0;
    // Drawing an id from the TPIU's pool after the disconnect shows whether the route returned its
    // own: if 48 were still taken, the pool could not hand it out here.
    ASSERT_TRUE(Get<TargetTpiu_t>(kTpiu)->AllocateAtid(atid, error));
    EXPECT_EQ(atid, 48u) << "the ATB id went back";
}

// Runs Connect into two different failures, a TPIU whose device type cannot be read and a receiver
// that allocates no channel, and then makes the same checks on what the route had taken up to that
// point.
TEST_F(AggrVantaRoute, AFailedConnectionGivesBackTheAtidAndTheCells)
{
    for (bool channelFails : {false, true}) {
        SCOPED_TRACE(channelFails ? "the channel" : "the TPIU");
        // Each pass gets a new device, a new TPIU model and a receiver without injected faults.
        // The read failure set in the first pass stays on the model that is replaced here, so in
        // the second pass only the channel can fail.
        device.reset(new ScriptedCellDevice());
        tpiuModel = Attach<IpTesting::TpiuModel>(kTpiu);
        VantaRcvrTesting::Reset();
        auto* route = MakeRoute<AggrRoute>(kAggregator);
        ASSERT_NE(route, nullptr);
        if (channelFails) {
            VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult);
        } else {
            tpiuModel->FailReads(IpTesting::CoreSightCellModel::kDevType);
        }
        EXPECT_FALSE(route->Connect(error));
        EXPECT_FALSE(error.empty());
        uint32_t atid = 0;
        ASSERT_TRUE(Get<TargetTpiu_t>(kTpiu)->AllocateAtid(atid, error)) << error;
        EXPECT_EQ(atid, 48u);
        // The id was taken only to look at the pool, so the test hands it back itself.
        Get<TargetTpiu_t>(kTpiu)->ReleaseAtid(atid);
        // The aggregator's connections are back to 0: it can be enabled only
        // over a connection of its own.
        EXPECT_FALSE(Get<TargetTraceAggr_t>(kAggregator)->EnableTrace(error));
    }
}

TEST_F(AggrVantaRoute, AFormatterStoppedByTheTriggerEndsTheRecordingWithReason4)
{
    auto* route = MakeRoute<AggrRoute>(kAggregator);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, true);
    ASSERT_TRUE(route->Connect(error)) << error;
    // As an event-trace job naming the Cortex-M core as the flush's source
    // would have it.
    route->ConfigureFlushTrigger(Get<TargetArmV7m_t>(kCortexM), error);
    ASSERT_TRUE(route->HasFlushTrigger()) << error;
    ASSERT_TRUE(route->Enable(false, error)) << error;
    ASSERT_TRUE(route->IsRecording());
    // Kept as the armed value of the CTI's output register. It has to be nonzero, or the
    // comparison after the trigger would hold even if the route never armed the output again.
    const uint32_t flushRoute = tpiuCtiModel->Word(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger));
    ASSERT_NE(flushRoute, 0u);

    // The trigger fired: the formatter stopped, the CTI's output is taken
    // back until the route arms it again.
    tpiuCtiModel->SetWord(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger), 0);
    tpiuModel->SetRunning(false);
    // The new status comes from the route's own polling and not from a call made here, so the test
    // has to wait for it.
    EXPECT_TRUE(Eventually(*route, [](const TraceStatus_t& status) { return status.subCode == 4; }));
    EXPECT_EQ(Status(*route).text, "Receiver stopped due to Trace Trigger");
    EXPECT_EQ(tpiuCtiModel->Word(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger)), flushRoute);
    unsigned bits = 0;
    EXPECT_EQ(route->Channel()->GetConnection()->GetTraceStatus(0, &bits), XMTR_OK);
    // Only bit 30 is compared; the connection may report other bits along with it.
    EXPECT_EQ(bits & 0x40000000u, 0x40000000u);
    route->Disable(error);
    route->Disconnect();
    EXPECT_FALSE(route->HasFlushTrigger());
}

TEST_F(AggrVantaRoute, ThePortStartsAndStopsTheAggregatorItsMastersAndTheCounter)
{
    auto* route = MakeRoute<AggrRoute>(kAggregator);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Connect(error)) << error;
    ASSERT_TRUE(route->EnablePort(error)) << error;
    EXPECT_EQ(gtcModel->Cntcr() & 1u, 1u) << "the counter runs";
    // Set by hand so that DisablePort has a running formatter to stop; otherwise the check below
    // would prove nothing.
    tpiuModel->SetRunning(true);
    ASSERT_TRUE(route->DisablePort(error)) << error;
    EXPECT_FALSE(tpiuModel->Running());
    EXPECT_EQ(route->StopTraceSource(error), 1) << error;

    // A master that refuses ends the loop with a text that names it.
    masterModels[1]->FailWrites(IpTesting::Bwt2Model::kProbeCntl);
    EXPECT_FALSE(route->EnablePort(error));
    EXPECT_THAT(error, StartsWith("Error enabling trace on BWT2 probe ("));
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Error);
    // The write fault is still in place, so disabling fails as well, and StopTraceSource returns 0
    // where it returned 1 before.
    EXPECT_FALSE(route->DisablePort(error));
    EXPECT_THAT(error, StartsWith("Error disabling trace on BWT2 probe ("));
    EXPECT_EQ(route->StopTraceSource(error), 0);
    route->Disconnect();
}

TEST_F(AggrVantaRoute, ARouteThatLostACellAnswersQuietly)
{
    auto* route = MakeRoute<AggrRoute>(kAggregator);
    ASSERT_NE(route, nullptr);
    TraceStatus_t record;
    // Without a channel the stop succeeds.
    EXPECT_TRUE(route->_Disable(record, error)) << error;

    // Takes the counter away from a route that was built whole. From here on each step has to
    // notice the null pointer and answer with false, 0 or an unchanged record.
    route->gtc = nullptr;
    // Filled with recognizable values, so that the checks after the poll show that it left both
    // code and text alone.
    record.code = TraceStatusCode::Recording;
    record.text = "as it was";
    route->_CheckRecordingStatus(record);
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(record.text, "as it was");
    EXPECT_EQ(route->_DataAvailable(), 0u);
    EXPECT_FALSE(route->EnablePort(error));
    EXPECT_FALSE(route->Connect(error));
    EXPECT_EQ(route->GetNumberOfClockSteps(), 0u);
}

}  // namespace
}  // namespace VantaRouteTesting
}  // namespace Corvane3
}  // namespace EvxTrace
