// The STM-500's route to the external receiver: construction, the flush
// trigger its event-trace job names (configured whatever the route's
// synchronisation), the stop by the trigger, the port's start and stop, and
// a route that lost a cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "arm_debug_testing/recording_logger.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "ip_testing/system_trace_source_models.h"
#include "property_db_trees.h"
#include "property_tree_helpers.h"
#include "target_cs_stm_500.h"
#include "target_gtc.h"
#include "trace_route_stm_vanta.h"
#include "vanta_route_fixture.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace VantaRouteTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using Cell = ScriptedCellDevice::Cell;

// Serves both as the component name for target lookups and as the cpu argument the route is
// constructed with.
constexpr const char* kStm = "SystemStm";

// The route with its steps reachable; a test can take a cell away, as a
// route whose state went bad would have it.
class StmRoute : public TraceRouteStmVanta_t {
public:
    using TraceRouteStmVanta_t::TraceRouteStmVanta_t;
    // Hides the Construct of the base class. ConstructRoute gets StmRoute as its template
    // argument, so the object made is the derived one whose steps and members the tests can reach.
    static StmRoute* Construct(DeviceBase_t* device, const std::string& cpu, std::string& error)
    {
        return ConstructRoute<StmRoute>(device, cpu, error);
    }
    using TraceRouteStmVanta_t::_CheckRecordingStatus;
    using TraceRouteStmVanta_t::_DataAvailable;
    using TraceRouteStmVanta_t::_Disable;
    using TraceRouteStmVanta_t::atid;
    using TraceRouteStmVanta_t::gtc;
};

// Adds the STM model, the job trees and an error recorder to the shared route fixture. The helpers
// cover the two ends of the flush trigger: NameFlushSource() sets its source through a job, and
// FlushInOutput() and Manager() show whether it stands.
class StmVantaRoute : public VantaRouteFixture {
protected:
    StmVantaRoute()
    {
        const std::string replicator = ReplicatorOf(kStm);
        // A replicator model already in the map is kept; one is attached here only if the STM's
        // replicator has none yet.
        if (replicatorModels.count(replicator) == 0) {
            replicatorModels[replicator] = Attach<IpTesting::AtbReplicatorModel>(replicator);
        }
    }

    // The STM's event-trace job, naming the component whose halt flushes
    // the port.
    void NameFlushSource(const char* component)
    {
        // An ASSERT that fails in this helper returns from the helper alone, so the calling test
        // goes on with the source unchanged.
        TargetOperations::IProperty* job = jobs.Tree("Bus Watch Soc");
        ASSERT_NE(job, nullptr);
        TargetOperations::IProperty* source = FindProperty(job, "Source");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(
            ReferenceCounting::Held<TargetOperations::IStringProperty>(CastIString(source))->SetValue(component));
        ASSERT_EQ(Get<TargetCsStm500_t>(kStm)->AddJob(job, nullptr, false, 0, jobErrors.Callback()), 0);
        // Reads the setting back from the target. Without a job it is "none", and it decides
        // whether Connect() looks a component up.
        ASSERT_EQ(Get<TargetCsStm500_t>(kStm)->GetStmSetting().text, component);
    }

    XTriggerManager_t& Manager()
    {
        std::string managerError;
        XTriggerManager_t* manager = device->GetXTriggerManager(managerError);
        EXPECT_NE(manager, nullptr) << managerError;
        return *manager;
    }

    // Each set bit of a CTI's output-enable register links one channel to this trigger output, so
    // 0 means that no channel can flush the port.
    uint32_t FlushInOutput() const
    {
        return tpiuCtiModel->Word(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger));
    }

    std::unique_ptr<IpTesting::Stm500Model> stmModel = Attach<IpTesting::Stm500Model>(kStm);
    Testing::PropertyDbTrees jobs{"EVXT_system_trace_jobs_test.xml"};
    EvxFrameworkTesting::ErrorRecorder jobErrors;
    std::string error;
};

TEST_F(StmVantaRoute, ConstructionLooksTheCellsUpInItsOrder)
{
    const std::string wrong = "Internal Error: target object returned ";
    // Most rows break two cells that follow each other in the lookup order, and the error must be
    // about the first. With the counter and the STM both missing, for example, the text names
    // GlobalTimestampCounter, so the counter is looked up before the STM. Swapping two lookups in
    // the route changes the text of such a row.
    const struct {
        std::vector<std::string> components;
        Cell cell;
        std::string expected;
    } cases[] = {
        {{"GlobalTimestampCounter", kStm}, Cell::Missing, "No target for GlobalTimestampCounter"},
        {{kStm, ReplicatorOf(kStm)}, Cell::Missing, "No target for SystemStm"},
        {{kStm}, Cell::Foreign, wrong + "for SystemStm was not an STM"},
        {{ReplicatorOf(kStm), kTpiu}, Cell::Foreign, wrong + "was not a replicator"},
        {{kTpiu, kFunnel}, Cell::Foreign, wrong + "was not an TPIU"},
        {{kFunnel, "DRM"}, Cell::Foreign, wrong + "for Tpiu_0 was not a trace funnel"},
        {{"DRM", "Pll_0"}, Cell::Missing, "Pin manager could not be created: No target for DRM"},
        {{"Pll_0"}, Cell::Foreign, wrong + "was not an export clock"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.components.front());
        // A new device for each row keeps the broken cells of one row out of the next.
        device.reset(new ScriptedCellDevice());
        for (const std::string& component : row.components) {
            device->cells[component] = row.cell;
        }
        std::string text;
        // The pointer owns a route that gets built against expectation and destroys it at the end
        // of the row, before the next row replaces the device.
        std::unique_ptr<TraceRouteStmVanta_t> route(TraceRouteStmVanta_t::Construct(device.get(), kStm, text));
        EXPECT_EQ(route, nullptr);
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(StmVantaRoute, TheTriggerTheJobNamesIsConfiguredAlsoWithoutSynchronisation)
{
    auto* route = MakeRoute<StmRoute>(kStm);
    ASSERT_NE(route, nullptr);
    // The false switches the synchronisation off; the trigger must be configured all the same.
    SetReceiverSettings(*route, false);
    NameFlushSource(kCortexM);
    // The second cycle shows that Disconnect() gave everything back. The route holds id 48 while
    // NextAtid() gives 49, and after the disconnection 48 is free again. An id that leaked in the
    // first cycle would make the second one connect with 49.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(route->Connect(error)) << error;
        EXPECT_TRUE(route->HasFlushTrigger());
        EXPECT_THAT(Manager().ActiveRoutes(), Not(IsEmpty()));
        EXPECT_EQ(route->atid, 48u);
        EXPECT_EQ(Get<TargetCsStm500_t>(kStm)->GetAtid(), 48u);
        EXPECT_EQ(NextAtid(), 49u);
        route->Disconnect();
        EXPECT_FALSE(route->HasFlushTrigger());
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
        EXPECT_EQ(NextAtid(), 48u);
        EXPECT_EQ(Status(*route).text, "Trace disconnected");
    }
}

TEST_F(StmVantaRoute, WithoutAFlushSourceTheRouteConnectsWithoutATriggerOrALookup)
{
    auto* route = MakeRoute<StmRoute>(kStm);
    ASSERT_NE(route, nullptr);
    // "none": no lookup, so a name the device could not make is no matter.
    device->cells["none"] = Cell::Missing;
    // This is the setting before any job was added, so the first connection runs with the default.
    EXPECT_EQ(Get<TargetCsStm500_t>(kStm)->GetStmSetting().text, "none");
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_FALSE(route->HasFlushTrigger());
    route->Disconnect();

    // A source the device does not know fails the connection and leaves
    // nothing behind.
    NameFlushSource("NoSuchComponent");
    EXPECT_FALSE(route->Connect(error));
    EXPECT_FALSE(error.empty());
    // The failed Connect() must leave id 48 free for the next route.
    EXPECT_EQ(NextAtid(), 48u);
    // The STM refuses to start trace when nobody is connected. A connection left over from the
    // failed attempt would let this call succeed.
    EXPECT_FALSE(Get<TargetCsStm500_t>(kStm)->EnableTrace(error)) << "the STM's connections are back to 0";
}

TEST_F(StmVantaRoute, AFormatterStoppedByTheTriggerEndsTheRecordingWithReason4)
{
    auto* route = MakeRoute<StmRoute>(kStm);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, false);
    NameFlushSource(kCortexM);
    ASSERT_TRUE(route->Connect(error)) << error;
    ASSERT_TRUE(route->Enable(false, error)) << error;
    ASSERT_TRUE(route->IsRecording());
    EXPECT_TRUE(tpiuModel->Running());
    EXPECT_EQ(gtcModel->Cntcr() & 1u, 1u) << "the port's start starts the counter";
    const uint32_t flushOutput = FlushInOutput();
    // Has to be nonzero, or the comparison at the end would hold for a trigger that was never set,
    // as 0 equal to 0.
    ASSERT_NE(flushOutput, 0u);

    // Clearing the register first makes the later check meaningful: the old value can only be back
    // if the route wrote it again. Stopping the formatter afterwards plays the trigger's effect on
    // the port.
    tpiuCtiModel->SetWord(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger), 0);
    tpiuModel->SetRunning(false);
    // The test calls no stop here. The route finds the stopped formatter by its own status check,
    // so the reason is waited for.
    EXPECT_TRUE(Eventually(*route, [](const TraceStatus_t& status) { return status.subCode == 4; }));
    EXPECT_EQ(Status(*route).text, "Receiver stopped due to Trace Trigger");
    EXPECT_EQ(FlushInOutput(), flushOutput) << "armed again";
    route->Disable(error);
    route->Disconnect();
}

TEST_F(StmVantaRoute, ThePortStopsTheStmTheCounterAndTheFormatter)
{
    auto* route = MakeRoute<StmRoute>(kStm);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Connect(error)) << error;
    ASSERT_TRUE(route->EnablePort(error)) << error;
    EXPECT_NE(stmModel->Control() & 1u, 0u);
    EXPECT_EQ(gtcModel->Cntcr() & 1u, 1u);
    // Sets the formatter running by hand, so that finding it stopped below is the effect of
    // DisablePort().
    tpiuModel->SetRunning(true);
    ASSERT_TRUE(route->DisablePort(error)) << error;
    EXPECT_EQ(stmModel->Control() & 1u, 0u);
    EXPECT_FALSE(tpiuModel->Running());
    // The source was already stopped with the port, and the answer is still 1.
    EXPECT_EQ(route->StopTraceSource(error), 1) << error;
    EXPECT_TRUE(route->FlushBuffer());

    // The start values differ from the expected 1 and 2, so the call must have written both. The
    // same holds for the type below, which starts at -1 and must become 0.
    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    ASSERT_TRUE(route->GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error)) << error;
    EXPECT_EQ(dataType, 1);
    EXPECT_EQ(dataFormat, 2);
    EXPECT_EQ(decoder, "SysStreamDecoder");
    std::string value;
    int32_t type = -1;
    ASSERT_TRUE(route->GetTraceAttribute("STP_Global_Timestamp", value, type, error)) << error;
    EXPECT_EQ(value, "1");
    EXPECT_EQ(type, 0);
    route->Disconnect();
}

// The record and the answers of a route that lost a cell are the
// aggregator route's (the same steps); here, what the status thread logs.
TEST_F(StmVantaRoute, ARouteThatLostACellLogsAtTheErrorLevelInsteadOfThrowing)
{
    auto* route = MakeRoute<StmRoute>(kStm);
    ASSERT_NE(route, nullptr);
    TraceStatus_t record;
    EXPECT_TRUE(route->_Disable(record, error)) << "without a channel the stop succeeds";
    // Taking the counter away is enough to make the route count as bad. The calls below must then
    // log and return, since an exception would fail the test.
    route->gtc = nullptr;
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_ERROR, [&] {
        route->_CheckRecordingStatus(record);
        route->_DataAvailable();
    });
    // The leading 1 is the level of the record. Both records carry the same text, which names
    // _DataAvailable().
    EXPECT_THAT(ArmDebugTesting::LevelsAndMessages(records),
                ElementsAre("1 Bad pointer in _DataAvailable().", "1 Bad pointer in _DataAvailable()."));
}

}  // namespace
}  // namespace VantaRouteTesting
}  // namespace Corvane3
}  // namespace EvxTrace
