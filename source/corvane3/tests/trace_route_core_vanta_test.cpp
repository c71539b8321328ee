// The Cortex-M ITM and Cortex-R routes to the external receiver: their
// construction, connection and rollback, capture steps and the port's stop,
// on the simulated SoC with the receiver plug-in stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "evx_property_kit_testing/kit_test.h"
#include "property_tree_helpers.h"
#include "route_construction.h"
#include "target_armv7m.h"
#include "target_armv7r.h"
#include "target_pin_manager.h"
#include "target_tpiu.h"
#include "trace_receiver_vanta.h"
#include "trace_vanta_connection.h"
#include "arm_debug_calls.h"
#include "trace_option_tables.h"
#include "trace_route_armv7m3_itm_vanta.h"
#include "trace_route_armv7r_vanta.h"
#include "vanta_route_fixture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace VantaRouteTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Cell = ScriptedCellDevice::Cell;

using CortexMRoute = OpenCoreRoute<TraceRouteArmv7mItmVanta_t>;
using CortexRRoute = OpenCoreRoute<TraceRouteArmv7rVanta_t>;

// Adds to the base fixture a printable view of the published status records and one error string
// that the tests pass to the route calls. The tests make a route on the scripted device with
// MakeRoute, connect it, drive it by hand and compare the simulated cells, the status records or
// the platform log. A route from MakeRoute goes when the device is reset, so the tests never
// delete one, and replacing the device invalidates the pointers to routes made on it.
class CoreVantaRoute : public VantaRouteFixture {
protected:
    // The codes, texts and progress of the records published since the mark.
    std::vector<std::string> Published(std::size_t from = 0)
    {
        std::vector<std::string> lines;
        // Held by value, so the loop runs over a snapshot even if more records are published
        // meanwhile.
        const std::vector<TraceStatus_t> records = statuses.Records();
        // A mark at or past the end gives an empty list. A record with code 6, text "Preparing
        // Vanta Trace Reciever" and progress 0 becomes "6 Preparing Vanta Trace Reciever 0".
        for (std::size_t index = from; index < records.size(); ++index) {
            lines.push_back(std::to_string(records[index].code) + " " + records[index].text + " " +
                            std::to_string(records[index].progress));
        }
        return lines;
    }

    // Shared by the calls of a test and not cleared between them, so a check on its exact content
    // must follow a call that sets it, or a clear().
    std::string error;
};

TEST_F(CoreVantaRoute, ConstructionNamesTheCellThatIsMissingOrOfTheWrongClass)
{
    const std::string replicator = ReplicatorOf(kCortexM);
    // The texts are compared whole, so wording such as "was not an TPIU" is part of what these
    // rows pin down. A change to a message in the routes has to be made here too.
    const std::string wrong = "Internal Error: target object returned ";
    // Each row spoils one cell of an otherwise complete device. Missing means that the lookup
    // finds no target, Foreign that it finds one of another class, and the two fail with different
    // texts. The foreign funnel is reported for Tpiu_0 and not for the core, since it is looked up
    // from the TPIU's side of the path.
    const struct {
        const char* cpu;
        std::string component;
        Cell cell;
        std::string expected;
    } cases[] = {
        {kCortexM, kCortexM, Cell::Missing, "No target for Armv7m3_0"},
        {kCortexM, kCortexM, Cell::Foreign, wrong + "for Armv7m3_0 was not an ARM_M3"},
        {kCortexM, replicator, Cell::Missing, "No target for " + replicator},
        {kCortexM, replicator, Cell::Foreign, wrong + "for Armv7m3_0 was not an ATB_REP"},
        {kCortexM, kTpiu, Cell::Foreign, wrong + "for Armv7m3_0 was not an TPIU"},
        {kCortexM, kFunnel, Cell::Foreign, wrong + "for Tpiu_0 was not a trace funnel"},
        {kCortexM, "DRM", Cell::Missing, "Pin manager could not be created: No target for DRM"},
        {kCortexM, "DRM", Cell::Foreign, "Pin manager could not be created: "},
        {kCortexM, "Pll_0", Cell::Foreign, wrong + "was not an export clock"},
        {kCortexM, "GlobalTimestampCounter", Cell::Missing, "No target for GlobalTimestampCounter"},
        {kCortexM, "GlobalTimestampCounter", Cell::Foreign, ""},
        {kCortexR, kCortexR, Cell::Foreign, wrong + "for Armv7r5f_0 was not an ARM_R5F"},
        {kCortexR, kTpiu, Cell::Missing, "No target for Tpiu_0"},
        {kCortexR, kTpiu, Cell::Foreign, wrong + "for Armv7r5f_0 was not an TPIU"},
        {kCortexR, "Pll_0", Cell::Missing, "No target for Pll_0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.cpu) + " " + row.component);
        // The cell settings live in the device, so a new one keeps the previous row's spoiled cell
        // out of this row.
        device.reset(new ScriptedCellDevice());
        device->cells[row.component] = row.cell;
        std::string text;
        // The comparison with a std::string compares characters, where two plain const char
        // pointers would compare addresses. The cast gives both arms of the conditional a common
        // base pointer type; pointers to two sibling classes would not compile.
        TraceRouteVanta_t* route = row.cpu == std::string(kCortexM)
                                       ? static_cast<TraceRouteVanta_t*>(
                                             TraceRouteArmv7mItmVanta_t::Construct(device.get(), row.cpu, text))
                                       : TraceRouteArmv7rVanta_t::Construct(device.get(), row.cpu, text);
        // EXPECT lets the remaining rows run after a mismatch. The text is local to the row, so it
        // cannot be left over from an earlier one.
        EXPECT_EQ(route, nullptr);
        EXPECT_EQ(text, row.expected);
    }

    // The Cortex-R route has no timestamp counter to miss.
    device.reset(new ScriptedCellDevice());
    device->cells["GlobalTimestampCounter"] = Cell::Missing;
    // Construct hands the route to its caller, unlike MakeRoute. The local owner is destroyed at
    // the end of the test body, before the fixture's device that the route was built on.
    std::unique_ptr<TraceRouteArmv7rVanta_t> route(TraceRouteArmv7rVanta_t::Construct(device.get(), kCortexR, error));
    EXPECT_NE(route, nullptr) << error;
}

TEST_F(CoreVantaRoute, ConnectionTakesAnAtidConnectsThePathAndDisconnectionGivesItAllBack)
{
    auto* route = MakeRoute<CortexMRoute>(kCortexM);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Connect(error)) << error;
    // 48 is the first id the full pool gives out. While the route holds it the next free one is
    // 49, and 48 comes up again after Disconnect, which shows that the id went back to the pool.
    EXPECT_EQ(route->core.trace->GetAtid(), 48u);
    EXPECT_EQ(NextAtid(), 49u);
    EXPECT_TRUE(TpiuOpen());
    EXPECT_TRUE(route->HasFlushTrigger()) << "the route follows the target by default";
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Connected) << Status(*route).text;

    route->Disconnect();
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Disconnected);
    EXPECT_EQ(NextAtid(), 48u);
    EXPECT_FALSE(TpiuOpen());
    EXPECT_FALSE(route->HasFlushTrigger());
}

TEST_F(CoreVantaRoute, TheChannelIsMadeOnDemandAndTriedAgainAfterAReceiverFailure)
{
    auto* route = MakeRoute<CortexMRoute>(kCortexM);
    ASSERT_NE(route, nullptr);
    // The fault is set after the route was made and still takes effect, because the receiver is
    // created by Connect and not by construction.
    VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNullResult);
    EXPECT_FALSE(route->Connect(error));
    EXPECT_THAT(error, HasSubstr("Null receiver returned from receiver dll"));
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Error);
    // No channel is kept from the failed attempt. That is what lets the next Connect on the same
    // route create one afresh instead of working with a broken one.
    EXPECT_EQ(route->Channel(), nullptr);
    EXPECT_EQ(NextAtid(), 48u);

    // Only the fault is lifted. The route object is the same, so this shows that a failure does
    // not leave it unusable.
    VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNone);
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_NE(route->Channel(), nullptr);
    route->Disconnect();
}

TEST_F(CoreVantaRoute, AFailedConnectionUndoesEveryStepThatSucceeded)
{
    // The rows fail the connection at different depths, from the ATB id to the receiver's channel.
    // The functions capture this and read the model pointers when they are called, so they act on
    // the models attached in their own round and not on those of the fixture's setup.
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* expected;
    } cases[] = {
        {"no free ATB id",
         [this] {
             uint32_t atid = 0;
             std::string taken;
             // Drains the pool by taking ids until the allocation is refused. The ids are not
             // remembered and not given back, which is why this row is left out of the pool check
             // below.
             while (Get<TargetTpiu_t>(kTpiu)->AllocateAtid(atid, taken)) {
             }
         },
         ""},
        {"the funnel", [this] { funnelModel->FailReads(IpTesting::CoreSightCellModel::kDevType); }, ""},
        {"the TPIU", [this] { tpiuModel->FailReads(IpTesting::CoreSightCellModel::kDevType); }, ""},
        {"the channel", [] { VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult); }, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The order matters: the models must sit on the new device before the route is made on it,
        // and the fault comes last, so that construction succeeds and Connect is the call that
        // meets it.
        device.reset(new ScriptedCellDevice());
        tpiuModel = Attach<IpTesting::TpiuModel>(kTpiu);
        funnelModel = Attach<IpTesting::TraceFunnelModel>(kFunnel, 8);
        VantaRcvrTesting::Reset();
        auto* route = MakeRoute<CortexMRoute>(kCortexM);
        ASSERT_NE(route, nullptr);
        row.fail();
        EXPECT_FALSE(route->Connect(error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(route->HasFlushTrigger());
        EXPECT_FALSE(TpiuOpen()) << "the TPIU's connections are back to 0";
        // The drained pool has no id left to hand out. In the other rows a route that kept its id
        // would make the next one 49.
        if (std::string(row.name) != "no free ATB id") {
            EXPECT_EQ(NextAtid(), 48u) << "the pool is full again";
        }
    }
}

TEST_F(CoreVantaRoute, TheFlushTriggerIsConfiguredOnlyWhileTheRouteFollowsTheTarget)
{
    for (bool synchronized : {true, false}) {
        SCOPED_TRACE(synchronized ? "synchronized" : "not synchronized");
        auto* route = MakeRoute<CortexMRoute>(kCortexM);
        ASSERT_NE(route, nullptr);
        // Must come before Connect, which decides there whether to set up the trigger;
        // HasFlushTrigger is already settled on the next check.
        SetReceiverSettings(*route, synchronized);
        ASSERT_TRUE(route->Connect(error)) << error;
        EXPECT_EQ(route->HasFlushTrigger(), synchronized);
        ASSERT_TRUE(route->AllocatePin(2, 18, 0, error)) << error;
        // Enabling the pins is what starts the formatter here. The flush mark is read after that,
        // once the route has programmed the TPIU.
        ASSERT_TRUE(route->EnablePins(error)) << error;
        EXPECT_TRUE(tpiuModel->Running());
        EXPECT_EQ(FlushesOnFlushIn(), synchronized) << "the TPIU's mark follows the trigger";
        // Both rounds use the same device, so the first route has to give up the id, the TPIU and
        // the trigger before the second connects.
        route->Disconnect();
        EXPECT_FALSE(route->HasFlushTrigger());
    }
}

TEST_F(CoreVantaRoute, TheFlushTriggerStopsTheFormatterAndThePortStopReArmsIt)
{
    auto* route = MakeRoute<CortexMRoute>(kCortexM);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Connect(error)) << error;
    ASSERT_TRUE(route->HasFlushTrigger());
    ASSERT_TRUE(route->AllocatePin(2, 18, 0, error)) << error;
    ASSERT_TRUE(route->EnablePins(error)) << error;
    ASSERT_TRUE(tpiuModel->Running());

    // The core halts: its CTI raises the trigger's channel, which the TPIU's
    // CTI routes to the flush input.
    const uint32_t channels = coreCtiModel->ChannelsRaisedBy(kCoreHaltTrigger);
    EXPECT_NE(channels, 0u);
    // Delivers the same channels to the TPIU, as the cross-trigger hardware would. The formatter
    // stops without any call on the route, so the stop comes from the trigger alone.
    EXPECT_TRUE(tpiuModel->ChannelEvent(channels));
    EXPECT_FALSE(tpiuModel->Running());

    // The port stop has to succeed on a formatter that is already stopped, and must not start it
    // again while it deals with the trigger.
    EXPECT_TRUE(route->DisablePort(error)) << error;
    EXPECT_FALSE(tpiuModel->Running());
    route->Disconnect();
}

TEST_F(CoreVantaRoute, ThePortStopStopsAFormatterTheTriggerLeftRunning)
{
    // coreFails makes the call that switches off the core's trace return an error. result is what
    // DisablePort must return, and runningAfter is the state it must leave the formatter in. In
    // the two refusing rows the formatter keeps running: a core that cannot be stopped ends the
    // port stop before the formatter is touched. In the others the formatter ends stopped, with or
    // without a trigger.
    const struct {
        const char* name;
        bool cortexM;
        bool synchronized;
        bool formatterRunning;
        bool coreFails;
        bool result;
        bool runningAfter;
    } cases[] = {
        {"armed, stopped", true, true, false, false, true, false},
        {"armed, running", true, true, true, false, true, false},
        {"Cortex-R armed, running", false, true, true, false, true, false},
        {"no trigger, running", true, false, true, false, true, false},
        {"the core refuses", true, true, true, true, false, true},
        {"the Cortex-R core refuses", false, true, true, true, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TraceRouteCoreVanta_t* route = row.cortexM ? static_cast<TraceRouteCoreVanta_t*>(
                                                         MakeRoute<CortexMRoute>(kCortexM))
                                                   : MakeRoute<CortexRRoute>(kCortexR);
        ASSERT_NE(route, nullptr);
        SetReceiverSettings(*route, row.synchronized);
        ASSERT_TRUE(route->Connect(error)) << error;
        // Sets the model's state directly, so a row can have a running formatter without
        // allocating or enabling pins.
        tpiuModel->SetRunning(row.formatterRunning);
        ArmDebugCalls_t calls;
        // The simulated Cortex-R core has no trace unit to stop.
        calls.etm_disable = [](int) { return 0; };
        // The Cortex-M route stops its trace through V7M_itm_disable and the Cortex-R route
        // through etm_disable. Replacing both lets one flag serve either core. Zero is success,
        // and 4 stands for a failure.
        if (row.coreFails) {
            calls.V7M_itm_disable = [](int) { return 4; };
            calls.etm_disable = [](int) { return 4; };
        }
        // The replacement lasts as long as this object, to the end of the round, so it also covers
        // the Disconnect below. It needs a name: an unnamed temporary would end at once, before
        // DisablePort runs.
        const ArmDebugCallsOverride_t override(calls);
        EXPECT_EQ(route->DisablePort(error), row.result) << error;
        EXPECT_EQ(tpiuModel->Running(), row.runningAfter);
        route->Disconnect();
    }
}

TEST_F(CoreVantaRoute, ThePortStopLogsATriggerThatDidNotStopTheFormatter)
{
    // Starts with a space because the route's name is put in front of it below.
    const std::string failed = " flushin trigger failed to stop formatter. Check cross triggering configuration.";
    for (bool cortexM : {true, false}) {
        // The recorded function runs in a child, so its device.reset() does not reach this process
        // and the second round still finds a device to make its route on. For the same reason the
        // result is judged from the returned records and not by assertions inside.
        const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_ERROR, [&] {
            TraceRouteCoreVanta_t* route = cortexM ? static_cast<TraceRouteCoreVanta_t*>(
                                                         MakeRoute<CortexMRoute>(kCortexM))
                                                   : MakeRoute<CortexRRoute>(kCortexR);
            route->Connect(error);
            // Connect has armed the trigger, yet the formatter is running. This is the state in
            // which the port stop has to report that the trigger did not do its work.
            tpiuModel->SetRunning(true);
            ArmDebugCalls_t calls;
            calls.etm_disable = [](int) { return 0; };
            const ArmDebugCallsOverride_t override(calls);
            route->DisablePort(error);
            // The child ends with nothing left behind, as the parent would.
            device.reset();
        });
        std::vector<std::string> lines;
        for (const std::string& line : ArmDebugTesting::LevelsAndMessages(records)) {
            // Keeps other error lines out of the comparison, so the test fails only on a change in
            // this message or in how often it is logged.
            if (line.find("flushin") != std::string::npos) {
                lines.push_back(line);
            }
        }
        // The leading 1 is the error level. The Cortex-M line therefore begins "1
        // ARMV7M3_ITM_VANTA flushin trigger failed", and ElementsAre demands that it is logged
        // exactly once.
        EXPECT_THAT(lines, ElementsAre(std::string("1 ") + (cortexM ? "ARMV7M3_ITM_VANTA" : "ARMV7R_VANTA") + failed));
    }
}

TEST_F(CoreVantaRoute, TheTransmitterOperationsDriveTheTpiuPinsAndClock)
{
    auto* route = MakeRoute<CortexMRoute>(kCortexM);
    ASSERT_NE(route, nullptr);
    // The SoC's pin-outs offer every width from 1 to 19; the receiver is
    // told the widest.
    const std::vector<uint32_t> widths = route->GetTracePins();
    ASSERT_EQ(widths.size(), 19u);
    EXPECT_EQ(widths.front(), 1u);
    EXPECT_EQ(widths.back(), 19u);
    ASSERT_TRUE(route->Connect(error)) << error;
    unsigned pinCount = 0;
    // Asks through the receiver's own connection, the way the receiver would, and must get the
    // largest of the widths listed above.
    EXPECT_EQ(route->Channel()->GetConnection()->GetTracePinCnt(0, &pinCount), XMTR_OK);
    EXPECT_EQ(pinCount, 19u);

    // Width: the clock pin, then the data pins highest first; a width the
    // TPIU refuses changes nothing.
    ASSERT_TRUE(route->SetTraceDataOutputWidth(4, error)) << error;
    // Width 4 puts the clock on pin 2 and data 3, 2, 1 and 0 on pins 5, 4, 1 and 0. The order of
    // the list carries the meaning, so a sorted list would be wrong.
    EXPECT_EQ(route->GetClockAndDataPins(), (std::vector<int32_t>{2, 5, 4, 1, 0}));
    // 33 is refused, and both the width and the pin list must still be those of width 4. An
    // implementation that stored the new width before asking the TPIU would fail here.
    EXPECT_FALSE(route->SetTraceDataOutputWidth(33, error));
    uint64_t width = 0;
    EXPECT_TRUE(route->GetPortWidth(width, error));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(route->GetClockAndDataPins(), (std::vector<int32_t>{2, 5, 4, 1, 0}));

    // Pin usages 18 to 20 are the pin manager's types 4 to 6.
    for (uint32_t usage : {17u, 21u}) {
        // The string may still hold the text of an earlier refusal, which would spoil the
        // comparison below.
        error.clear();
        EXPECT_FALSE(route->AllocatePin(2, usage, 0, error));
        EXPECT_EQ(error, "");
    }
    ASSERT_TRUE(route->AllocatePin(4, 19, 2, error)) << error;
    EXPECT_FALSE(Get<TargetPinManager_t>("DRM")->AllocatePin(4, 6, 0, error)) << "pin 4 holds data 2";

    // A refused pattern leaves the port in test mode: the pins start no
    // formatter and stop none.
    EXPECT_FALSE(route->SetTestMode(5, 255, error));
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_FALSE(tpiuModel->Running());
    // Started by hand, so that a DisablePins that wrongly stopped the formatter would show.
    tpiuModel->SetRunning(true);
    EXPECT_TRUE(route->DisablePins(error)) << error;
    EXPECT_TRUE(tpiuModel->Running());
    // Back to stopped, so that the running state checked after the switch to function mode can
    // only come from EnablePins.
    tpiuModel->SetRunning(false);
    ASSERT_TRUE(route->SetFunctionMode(1, error)) << error;
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_TRUE(tpiuModel->Running());
    EXPECT_TRUE(route->DisablePins(error)) << error;
    EXPECT_FALSE(tpiuModel->Running());

    // The export clock's steps.
    EXPECT_EQ(route->GetNumberOfClockSteps(), 27u);
    float factor = 0;
    // Step 0 divides by 32. The result goes through a pointer, and a null one is refused with a
    // text instead of being written to.
    EXPECT_TRUE(route->GetDivideFactor(0, &factor, error)) << error;
    EXPECT_EQ(factor, 32.0f);
    EXPECT_FALSE(route->GetDivideFactor(0, nullptr, error));
    EXPECT_EQ(error, "Null parameter pointer");
    EXPECT_TRUE(route->SetClockStep(3, error)) << error;

    std::string version;
    EXPECT_EQ(route->GetTransmitterType(version), "tpiu");
    EXPECT_EQ(version, "1.0");
    EXPECT_EQ(route->GetOutputName(), kTpiu);
    EXPECT_FALSE(route->ReleasePins(error));
    EXPECT_EQ(error, "Not implemented");
    route->Disconnect();
}

TEST_F(CoreVantaRoute, WithoutAChannelCaptureStepsFailWithTheRoutesTexts)
{
    auto* cortexM = MakeRoute<CortexMRoute>(kCortexM);
    auto* cortexR = MakeRoute<CortexRRoute>(kCortexR);
    ASSERT_NE(cortexM, nullptr);
    ASSERT_NE(cortexR, nullptr);
    TraceStatus_t record;
    // Calls the route's own step without the public Enable, on a route that was never connected
    // and so has no channel. The two cores report the same condition with different texts, and
    // both are fixed here.
    EXPECT_FALSE(cortexM->_Enable(record, false, error));
    EXPECT_EQ(error, "Internal error: no channel exists");
    EXPECT_EQ(Status(*cortexM).code, TraceStatusCode::Error);
    EXPECT_FALSE(cortexR->_Enable(record, false, error));
    EXPECT_EQ(error, "NULL channel");
    EXPECT_FALSE(cortexR->_Disable(record, error));
    EXPECT_EQ(error, "NULL channel");
    EXPECT_EQ(Status(*cortexR).text, "NULL channel");
    uint64_t samples = 0;
    // The null buffer does no harm, because the missing channel is found before anything is
    // copied.
    EXPECT_FALSE(cortexM->_ReadData(0, 1, nullptr, samples, error));
    EXPECT_EQ(error, "NULL channel");
    // This call has no error argument, so a missing channel can only show as no samples.
    EXPECT_EQ(cortexM->_DataAvailable(), 0u);
}

TEST_F(CoreVantaRoute, EnableAndDisablePublishTheirStatusSequences)
{
    auto* cortexM = MakeRoute<CortexMRoute>(kCortexM);
    auto* cortexR = MakeRoute<CortexRRoute>(kCortexR);
    ASSERT_NE(cortexM, nullptr);
    ASSERT_NE(cortexR, nullptr);
    // The two routes share the device and its TPIU, so each is disconnected before the next one
    // connects. The pointers are converted to the common base to fit in one list.
    for (TraceRouteCoreVanta_t* route : {static_cast<TraceRouteCoreVanta_t*>(cortexM),
                                         static_cast<TraceRouteCoreVanta_t*>(cortexR)}) {
        SCOPED_TRACE(route == cortexM ? "Cortex-M" : "Cortex-R");
        SetReceiverSettings(*route, true);
        ASSERT_TRUE(route->Connect(error)) << error;
        // Taken after Connect, so the search below sees just what Enable publishes.
        const std::size_t mark = statuses.Records().size();
        ASSERT_TRUE(route->Enable(false, error)) << error;
        const std::vector<std::string> published = Published(mark);
        // After the base's "Configuring Trace": the receiver is prepared,
        // the Cortex-M route says when it is done.
        const auto preparing = std::find(published.begin(), published.end(), "6 Preparing Vanta Trace Reciever 0");
        ASSERT_NE(preparing, published.end());
        // The search begins at the progress 0 record, so the 100 record must come after it. The
        // Cortex-R route must not publish one.
        EXPECT_EQ(std::find(preparing, published.end(), "6 Preparing Vanta Trace Reciever 100") != published.end(),
                  route == cortexM);
        EXPECT_EQ(Status(*route).code, TraceStatusCode::Recording);
        ASSERT_TRUE(route->Disable(error)) << error;
        EXPECT_NE(Status(*route).code, TraceStatusCode::Recording);
        route->Disconnect();
    }
}

TEST_F(CoreVantaRoute, TheReceiverCalibratesThenCapturesAndTheSamplesAreReadBack)
{
    const uint64_t captured[] = {0x1111222233334444u, 0x5555666677778888u, 0x99990000AAAABBBBu};
    VantaRcvrTesting::SetSamples(captured, 3);
    auto* route = MakeRoute<CortexMRoute>(kCortexM);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, true);
    ASSERT_TRUE(route->Connect(error)) << error;
    // Makes the receiver run its calibration, during which it calls back into the route's
    // transmitter operations. The name joins the device and the core.
    ASSERT_TRUE(VantaRcvrTesting::RunCalls("Vell2/Armv7m3_0", "Calibrate"));
    EXPECT_FALSE(tpiuModel->Running()) << "calibration ends in function mode";

    ASSERT_TRUE(route->Enable(false, error)) << error;
    // Unlike after the calibration, the formatter now runs, because Enable also enables the port.
    EXPECT_TRUE(tpiuModel->Running());
    EXPECT_TRUE(route->IsRecording());
    TraceStatus_t record;
    route->GetStatus(record);
    // The space at the end belongs to the text.
    EXPECT_EQ(record.text, "Recording trace data ");

    ASSERT_TRUE(route->Disable(error)) << error;
    EXPECT_FALSE(tpiuModel->Running()) << "the port is shut down";
    EXPECT_EQ(route->DataAvailable(), 3u);
    uint64_t read[3] = {};
    uint64_t samplesRead = 0;
    ASSERT_TRUE(route->ReadData(0, 3, read, samplesRead, error)) << error;
    EXPECT_EQ(samplesRead, 3u);
    // Both sides are copied into vectors, so that the samples are compared by value and a mismatch
    // prints them.
    EXPECT_EQ(std::vector<uint64_t>(read, read + 3), std::vector<uint64_t>(captured, captured + 3));
    route->Disconnect();
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Disconnected);
}

TEST_F(CoreVantaRoute, DestructionGivesTheChannelBackAndSaysSoOnlyWhenThereWasOne)
{
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_PLATFORM, [&] {
        std::string text;
        // Never made a channel.
        delete TraceRouteArmv7rVanta_t::Construct(device.get(), kCortexR, text);
        // Still connected when its device goes.
        MakeRoute<CortexMRoute>(kCortexM)->Connect(text);
        device.reset();
    });
    std::vector<std::string> destroyed;
    for (const std::string& line : ArmDebugTesting::LevelsAndMessages(records)) {
        if (line.find("Destroyed trace route") != std::string::npos) {
            destroyed.push_back(line);
        }
    }
    // Exactly one line from two destroyed routes. The check below ties it to the Cortex-M route,
    // the one that had a channel.
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_THAT(destroyed[0], HasSubstr("(Armv7m3_0 to TPIU)"));
}

TEST_F(CoreVantaRoute, DisconnectionAndTheStepsThatDoNothingSayWhatTheyDo)
{
    const std::string replicator = ReplicatorOf(kCortexM);
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_PLATFORM, [&] {
        auto* route = MakeRoute<CortexMRoute>(kCortexM);
        route->Connect(error);
        // Reset is called on a connected route, and its log line must come before those of the
        // disconnection.
        route->Reset(false, error);
        route->Disconnect();
        device.reset();
    });
    std::vector<std::string> lines;
    for (const auto& record : records) {
        // A match at position 0 means that the function name starts with this prefix, so lines
        // logged by base classes or by other cells are left out.
        if (record.function.rfind("EvxTrace::Corvane3::TraceRouteArmv7mItmVanta_t::", 0) == 0) {
            // Cuts the qualified name after its last colon, so
            // "EvxTrace::Corvane3::TraceRouteArmv7mItmVanta_t::_Reset" becomes "_Reset".
            lines.push_back(record.function.substr(record.function.rfind(':') + 1) + " " + record.message);
        }
    }
    // ElementsAre fixes the order of the teardown: the receiver's channel first, then the core and
    // its ATID, then the TPIU, the replicator and the funnel. The destructor's line comes last and
    // is compared only up to its fixed beginning.
    EXPECT_THAT(lines, ElementsAre("_CheckRecordingStatus Checking status of vanta receiver channel",
                                   "_Reset Reset called but it does nothing",
                                   "_Disconnect Disconnecting vanta receiver channel",
                                   "_CheckRecordingStatus Checking status of vanta receiver channel",
                                   "_Disconnect Disconnecting trace for Armv7m3_0", "_Disconnect Releasing ATID 48",
                                   "_Disconnect Disconnecting trace for Tpiu_0",
                                   "_Disconnect Disconnecting trace for " + replicator,
                                   "_Disconnect Disconnecting trace for CsTf_0",
                                   StartsWith("~TraceRouteArmv7mItmVanta_t Destroyed trace route ")));
}

}  // namespace
}  // namespace VantaRouteTesting
}  // namespace Corvane3
}  // namespace EvxTrace
