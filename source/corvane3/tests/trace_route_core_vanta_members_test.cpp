// The Armv8-A, Q5x and Q9 core routes to the external receiver on the
// simulated SoC: the Armv8-A core's trace unit behind the debug port, the
// DSP cores on processors of their own, the CTIs of the Armv8-A and Q9
// cores, and the receiver plug-in stand-in driving the port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "cortex_a_etm_testing.h"
#include "dsp_trace_test_support.h"
#include "ip_testing/access_log.h"
#include "target_gtc.h"
#include "trace_receiver_vanta.h"
#include "trace_route_armv8a_vanta.h"
#include "trace_route_q5x_vanta.h"
#include "trace_route_q9_vanta.h"
#include "vanta_route_fixture.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace VantaRouteTesting {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Cell = ScriptedCellDevice::Cell;

// Routes and targets are looked up by these bare names; the simulated processors and the access
// logs go by processor names.
constexpr const char* kArmv8a = "Armv8a_0";
constexpr const char* kQ5 = "Q5x_0";
constexpr const char* kQ9 = "Q9x_0";
// The CTI blocks of the Armv8-A and Q9 cores.
constexpr const char* kArmv8aCti = "CoreBayCsCti_0";
constexpr const char* kQ9Cti = "CoreBayCsCti_2";

using Armv8aRoute = OpenCoreRoute<TraceRouteArmv8aVanta_t>;
using Q5xRoute = OpenCoreRoute<TraceRouteQ5xVanta_t>;
using Q9Route = OpenCoreRoute<TraceRouteQ9Vanta_t>;

// Lets one loop run the same steps on routes of different classes; Make turns the value into a
// route.
enum class Member { Armv8a, Q5x, Q9 };

// Fixture for the three core routes on one scripted device. The constructor registers the cores
// and creates the CTI targets and replicator models, after which a test makes its route, sets the
// receiver settings and connects. Tests across several members use Make and the common base
// pointer; the others use MakeRoute for access to the concrete route.
class CoreMemberVantaRoute : public VantaRouteFixture {
protected:
    CoreMemberVantaRoute()
    {
        const struct {
            const char* processor;
            uint32_t id;
        } cores[] = {{Testing::DspFixture::kQ5Processor, kQ5xProcessorId},
                     {Testing::DspFixture::kQ9Processor, kQ9xProcessorId}};
        // EXPECT is used because the ASSERT macros return from the enclosing function, which does
        // not compile in a constructor. Each processor is simulated and reset before it is
        // registered with the device.
        for (const auto& core : cores) {
            EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(core.processor, false, true) &&
                        EmuTgtLinkTesting::Reset(core.processor));
            device->RegisterGlobalComponent(core.processor, core.id, 0, 0, 0);
        }
        device->RegisterGlobalComponent("Vell2/Armv8a_0", kArmv8aProcessorId, 0, 0, 0);
        // The DSP core's transmitter driver checks the unit's module id.
        EXPECT_TRUE(Testing::IdentifyQ5TraceUnit(Testing::DspFixture::kQ5Processor));
        std::string error;
        // Called for its effect and not its result: the cross-trigger manager works with the CTIs
        // that have been made by the time it is created. The models of both CTIs already exist
        // here, since member initializers run before this body.
        device->GetTarget(kArmv8aCti, error);
        device->GetTarget(kQ9Cti, error);
        for (const char* cpu : {kArmv8a, kQ5, kQ9}) {
            const std::string name = ReplicatorOf(cpu);
            // Where two cores share a replicator, the first one attaches the model and the others
            // find it in the map, so a cell never gets a second model.
            if (replicatorModels.count(name) == 0) {
                replicatorModels[name] = Attach<IpTesting::AtbReplicatorModel>(name);
            }
        }
    }

    // The result is not the caller's to delete. Routes made this way are destroyed with the
    // device, which the last test relies on when it resets the device.
    TraceRouteCoreVanta_t* Make(Member member)
    {
        switch (member) {
        case Member::Armv8a:
            return MakeRoute<Armv8aRoute>(kArmv8a);
        case Member::Q5x:
            return MakeRoute<Q5xRoute>(kQ5);
        case Member::Q9:
            return MakeRoute<Q9Route>(kQ9);
        }
        // An enum class can hold a value outside its enumerators, so the function needs a return
        // after the switch.
        return nullptr;
    }

    XTriggerManager_t& Manager()
    {
        // A local text keeps the member error as the step under test left it.
        std::string managerError;
        XTriggerManager_t* manager = device->GetXTriggerManager(managerError);
        EXPECT_NE(manager, nullptr) << managerError;
        return *manager;
    }

    // The writes of the DSP core's processor since the mark.
    static std::size_t Q5WritesSince(std::size_t mark)
    {
        std::size_t writes = 0;
        for (const std::string& line : IpTesting::AccessLogSince(Testing::DspFixture::kQ5Processor, mark)) {
            // The comparison adds 1 for a line that begins with "Write" and 0 for any other. The
            // mark is the log's line count taken before the step of interest, so earlier accesses
            // stay out.
            writes += line.rfind("Write", 0) == 0;
        }
        return writes;
    }

    // The cells in the order the debug port's accesses since the mark first
    // reached their registers.
    static std::vector<std::string> FirstReached(
        std::size_t mark, const std::vector<std::pair<std::string, const IpTesting::CellModel*>>& cells)
    {
        std::vector<std::string> order;
        for (const std::string& line : IpTesting::AccessLogSince(kDapProcessor, mark)) {
            const std::size_t page = line.find(" page=");
            const std::size_t address = line.find(" address=");
            // A line without both fields is no register access. Parsing it would start at a
            // meaningless position, because npos plus the field length wraps around.
            if (page == std::string::npos || address == std::string::npos) {
                continue;
            }
            // The offsets 6 and 9 are the lengths of " page=" and " address=". The page number is
            // read as decimal, the address as hexadecimal.
            const unsigned long pageNumber = std::stoul(line.substr(page + 6));
            const unsigned long long at = std::stoull(line.substr(address + 9), nullptr, 16);
            for (const auto& [name, model] : cells) {
                // A cell covers 0x1000 bytes from its base, end excluded: with base 0x2000 the
                // addresses 0x2000 to 0x2FFF match. The page must match too, as the same address
                // can occur on another page. The search in order keeps first accesses only, so
                // TPIU, funnel, TPIU gives TPIU, funnel.
                if (model->Page() == pageNumber && at >= model->Base() && at < model->Base() + 0x1000 &&
                    std::find(order.begin(), order.end(), name) == order.end()) {
                    order.push_back(name);
                }
            }
        }
        return order;
    }

    uint32_t FlushInOutput() const
    {
        // Nonzero while a cross-trigger is let through to the TPIU's flush input. Tests save the
        // value, clear it to imitate a trigger that fired, and compare afterwards.
        return tpiuCtiModel->Word(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger));
    }

    Testing::CortexAEtmModel etm;
    Testing::Q9TransmitterModel q9Transmitter;
    // Attached by initializer, so that the model is there when the constructor body asks for the
    // target of the same name.
    std::unique_ptr<IpTesting::CrossTriggerModel> armv8aCtiModel = Attach<IpTesting::CrossTriggerModel>(kArmv8aCti);
    std::unique_ptr<IpTesting::CrossTriggerModel> q9CtiModel = Attach<IpTesting::CrossTriggerModel>(kQ9Cti);
    std::string error;
};

TEST_F(CoreMemberVantaRoute, ConstructionNamesTheCoreKindAndOnlyTheArmv8aRouteNeedsTheCounter)
{
    using Factory = TraceRouteVanta_t* (*)(DeviceBase_t*, const std::string&, std::string&);
    const Factory armv8a = [](DeviceBase_t* d, const std::string& c, std::string& e) -> TraceRouteVanta_t* {
        return TraceRouteArmv8aVanta_t::Construct(d, c, e);
    };
    const Factory q5x = [](DeviceBase_t* d, const std::string& c, std::string& e) -> TraceRouteVanta_t* {
        return TraceRouteQ5xVanta_t::Construct(d, c, e);
    };
    const Factory q9 = [](DeviceBase_t* d, const std::string& c, std::string& e) -> TraceRouteVanta_t* {
        return TraceRouteQ9Vanta_t::Construct(d, c, e);
    };
    const std::string wrong = "Internal Error: target object returned for ";
    // Each row scripts one cell of a new device and builds a route for cpu. component may be the
    // core itself or another cell the route needs. For a foreign TPIU the message still names the
    // core, not the cell. The two rows with built set show that the DSP routes do without the
    // counter that stops the Armv8-A route.
    const struct {
        Factory construct;
        const char* cpu;
        std::string component;
        Cell cell;
        bool built;
        std::string expected;
    } cases[] = {
        {armv8a, kArmv8a, kArmv8a, Cell::Foreign, false, wrong + "Armv8a_0 was not an ARMV8A"},
        {q9, kQ9, kQ9, Cell::Foreign, false, wrong + "Q9x_0 was not an Q9"},
        {q5x, kQ5, kQ5, Cell::Foreign, false, wrong + "Q5x_0 was not an Q5"},
        {armv8a, kQ9, kQ9, Cell::Foreign, false, wrong + "Q9x_0 was not an ARMV8A"},
        {armv8a, kArmv8a, kTpiu, Cell::Foreign, false, wrong + "Armv8a_0 was not an TPIU"},
        {q5x, kQ5, "DRM", Cell::Missing, false, "Pin manager could not be created: No target for DRM"},
        {armv8a, kArmv8a, "GlobalTimestampCounter", Cell::Missing, false, "No target for GlobalTimestampCounter"},
        {q9, kQ9, "GlobalTimestampCounter", Cell::Missing, true, ""},
        {q5x, kQ5, "GlobalTimestampCounter", Cell::Missing, true, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.cpu) + " " + row.component);
        // A new device for each row, so that the cell scripted for the previous row does not carry
        // over. The route of that row is already gone, because it is local to the loop body.
        device.reset(new ScriptedCellDevice());
        device->cells[row.component] = row.cell;
        std::string text;
        std::unique_ptr<TraceRouteVanta_t> route(row.construct(device.get(), row.cpu, text));
        EXPECT_EQ(route != nullptr, row.built) << text;
        // Compared for the built rows as well, where the text must stay empty.
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(CoreMemberVantaRoute, TheArmv8aRouteCarriesTheCoresTraceThroughThePluginsStartAndStop)
{
    const uint64_t captured[] = {0x0123456789ABCDEFu, 0xFEDCBA9876543210u};
    VantaRcvrTesting::SetSamples(captured, 2);
    auto* route = MakeRoute<Armv8aRoute>(kArmv8a);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, true);

    // Taken after the route was made, so that accesses from its construction do not count towards
    // the order of connection.
    const std::size_t mark = EmuTgtLinkTesting::AccessLogLines(kDapProcessor).size();
    ASSERT_TRUE(route->Connect(error)) << error;
    // The models are listed against the expected order, so the result can come only from the log.
    // The cells are reached along the path of the trace, from the core's replicator to the port.
    EXPECT_THAT(FirstReached(mark, {{"TPIU", tpiuModel.get()},
                                    {"funnel", funnelModel.get()},
                                    {"replicator", replicatorModels[ReplicatorOf(kArmv8a)].get()}}),
                ::testing::ElementsAre("replicator", "funnel", "TPIU"));
    const uint32_t atid = route->core.trace->GetAtid();
    // The range 48 to 79 holds 32 ids and does not overlap the 16 to 47 used by the core route
    // into the trace buffer router.
    EXPECT_GE(atid, 48u);
    EXPECT_LE(atid, 79u);
    EXPECT_TRUE(route->HasFlushTrigger());
    EXPECT_THAT(Manager().ActiveRoutes(), Not(IsEmpty()));
    const std::string calls = VantaRcvrTesting::CallLog();
    std::size_t channels = 0;
    // Searching on from at + 1 finds the next call and not the same one again. The count matters
    // because a second allocation would not show in a plain substring check.
    for (std::size_t at = calls.find("AllocateChannel"); at != std::string::npos;
         at = calls.find("AllocateChannel", at + 1)) {
        ++channels;
    }
    EXPECT_EQ(channels, 1u);

    // The plug-in's start: width 4 on the TPIU, the pins in the route's
    // settings, the formatter and the core's trace unit started, the counter
    // running.
    ASSERT_TRUE(route->Enable(false, error)) << error;
    // The port size register has one bit for each width, and width n is bit n - 1. Width 4 is
    // therefore bit 3, the value 8.
    EXPECT_EQ(tpiuModel->Word(IpTesting::TpiuModel::kCurrentPortSize), 1u << 3);
    EXPECT_THAT(VantaRcvrTesting::Configuration("Vell2/Armv8a_0"), HasSubstr("2,5,4,1,0"));
    EXPECT_TRUE(tpiuModel->Running());
    EXPECT_TRUE(FlushesOnFlushIn()) << "a cross-trigger reaches the TPIU";
    EXPECT_TRUE(Testing::CortexAEtmModel::Enabled());
    // Bit 0 of the counter's control register enables counting.
    EXPECT_EQ(gtcModel->Cntcr() & 1u, 1u);
    VantaRcvrTesting::SetStatus(6, "Recording", kVantaRcvrFlagCanStop);
    // The plug-in's state reaches the route's status with a delay, not within SetStatus, so the
    // test waits for it instead of reading it once.
    EXPECT_TRUE(Eventually(*route, [](const TraceStatus_t& status) {
        return status.code == TraceStatusCode::Recording;
    }));

    // The core's halt stopped the formatter and took the CTI's output back:
    // the port's stop arms the trigger again and leaves the formatter.
    const uint32_t flushOutput = FlushInOutput();
    // Required for the comparison after the stop: if the trigger had never been armed, both values
    // would be 0 and would match without any re-arming.
    ASSERT_NE(flushOutput, 0u);
    tpiuCtiModel->SetWord(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger), 0);
    tpiuModel->SetRunning(false);
    ASSERT_TRUE(route->Disable(error)) << error;
    EXPECT_THAT(VantaRcvrTesting::CallLog(), HasSubstr("ShutdownPort"));
    EXPECT_EQ(FlushInOutput(), flushOutput);
    EXPECT_FALSE(Testing::CortexAEtmModel::Enabled());

    uint64_t read[2] = {};
    uint64_t samplesRead = 0;
    ASSERT_TRUE(route->ReadData(0, 2, read, samplesRead, error)) << error;
    // Copied into vectors because comparing the arrays directly would compare their addresses.
    EXPECT_EQ(std::vector<uint64_t>(read, read + 2), std::vector<uint64_t>(captured, captured + 2));

    route->Disconnect();
    EXPECT_EQ(Status(*route).code, TraceStatusCode::Disconnected);
    EXPECT_EQ(Status(*route).text, "Trace disconnected");
    EXPECT_EQ(NextAtid(), 48u) << "the ATB id is back";
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
}

TEST_F(CoreMemberVantaRoute, MembersDifferInTheCounterAroundTheChannelAndTheirDecoder)
{
    // The data format is not a column, as it is 2 for all three routes.
    const struct {
        Member member;
        const char* name;
        bool counter;
        int32_t dataType;
        const char* decoder;
    } cases[] = {
        {Member::Armv8a, "Armv8-A", true, 7, "CoresightDecoder"},
        {Member::Q5x, "Q5x", false, 4, "DspStreamDecoder"},
        {Member::Q9, "Q9", false, 4, "Q8xDecoder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TraceRouteCoreVanta_t* route = Make(row.member);
        ASSERT_NE(route, nullptr);
        SetReceiverSettings(*route, false);
        ASSERT_TRUE(route->Connect(error)) << error;
        // Cleared between the connect and the enable. If bit 0 is set afterwards, the enable set
        // it, and for the DSP cores it must stay clear.
        gtcModel->SetWord(IpTesting::GtcModel::kCntcr, 0);
        ASSERT_TRUE(route->Enable(false, error)) << error;
        EXPECT_EQ((gtcModel->Cntcr() & 1u) != 0, row.counter);
        EXPECT_TRUE(tpiuModel->Running());
        ASSERT_TRUE(route->Disable(error)) << error;

        int32_t dataType = 0;
        int32_t dataFormat = 0;
        std::string decoder;
        ASSERT_TRUE(route->GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error)) << error;
        EXPECT_EQ(dataType, row.dataType);
        EXPECT_EQ(dataFormat, 2);
        EXPECT_EQ(decoder, row.decoder);
        // The three routes share one device and one TPIU, so each must let go before the next
        // connects.
        route->Disconnect();
    }
}

TEST_F(CoreMemberVantaRoute, WithoutSynchronisationTheRouteArmsNoTriggerAndTellsTheTpiu)
{
    auto* route = MakeRoute<Armv8aRoute>(kArmv8a);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, false);
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_FALSE(route->HasFlushTrigger());
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    ASSERT_TRUE(route->AllocatePin(2, 18, 0, error)) << error;
    // Called directly here, although in a normal start the plug-in asks for it. The check on the
    // flush input has to follow, because the formatter is set up when the pins are enabled.
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_FALSE(FlushesOnFlushIn());
    route->Disconnect();
}

TEST_F(CoreMemberVantaRoute, EachConnectionTakesOneAtidAndGivesBackTheOneTheCoreReports)
{
    auto* route = MakeRoute<Q9Route>(kQ9);
    ASSERT_NE(route, nullptr);
    // The same route connects three times, with the setting changed in between. An id that was not
    // given back would make the second round start at 49, and a trigger left from the first would
    // show in the unsynchronized round.
    for (bool synchronized : {true, false, true}) {
        SCOPED_TRACE(synchronized ? "synchronized" : "not synchronized");
        SetReceiverSettings(*route, synchronized);
        ASSERT_TRUE(route->Connect(error)) << error;
        EXPECT_EQ(route->core.trace->GetAtid(), 48u);
        // NextAtid tells which id the pool would hand out next: 49 while this route holds 48, and
        // 48 again after the disconnect.
        EXPECT_EQ(NextAtid(), 49u);
        EXPECT_EQ(route->HasFlushTrigger(), synchronized);
        route->Disconnect();
        EXPECT_EQ(NextAtid(), 48u);
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    }
}

TEST_F(CoreMemberVantaRoute, AFailedConnectionLeavesNothingBehind)
{
    auto* route = MakeRoute<Armv8aRoute>(kArmv8a);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, true);
    // The channel's connection is the last step.
    VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult);
    // With the failure in the final step, the trigger, the TPIU and the id have been taken by
    // then, and every one of them must be undone.
    EXPECT_FALSE(route->Connect(error));
    EXPECT_FALSE(route->HasFlushTrigger());
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    EXPECT_FALSE(TpiuOpen());
    EXPECT_EQ(NextAtid(), 48u);
    // Removed before the second half, so that the next failure can come from the TPIU alone.
    VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNone);

    // The TPIU refuses its connection, the last cell but the clock.
    tpiuModel->FailReads(IpTesting::CoreSightCellModel::kDevType);
    EXPECT_FALSE(route->Connect(error));
    EXPECT_FALSE(route->HasFlushTrigger());
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    EXPECT_FALSE(TpiuOpen());
    // The counter refuses this call while it is not connected, so false here shows that the failed
    // connection let it go.
    EXPECT_FALSE(Get<TargetGtc_t>("GlobalTimestampCounter")->EnableTrace(error)) << "the counter is disconnected";
}

TEST_F(CoreMemberVantaRoute, ThePortStopReArmsOnlyATriggerThatFiredAndSeen)
{
    // synchronized decides whether a trigger is armed, running whether the formatter is still
    // going when the stop arrives, and stateReadable whether its status can be read. The last
    // three columns are the outcome of DisablePort.
    const struct {
        const char* name;
        bool synchronized;
        bool running;
        bool stateReadable;
        bool result;
        bool rearmed;
        bool runningAfter;
    } cases[] = {
        {"armed, stopped", true, false, true, true, true, false},
        {"no trigger, stopped", false, false, true, true, false, false},
        // Nothing is known of the trigger; the stop of the formatter is
        // tried, and fails on the same unreadable status. Last: the TPIU
        // model keeps failing.
        {"state unreadable", true, true, false, false, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto* route = MakeRoute<Armv8aRoute>(kArmv8a);
        ASSERT_NE(route, nullptr);
        SetReceiverSettings(*route, row.synchronized);
        ASSERT_TRUE(route->Connect(error)) << error;
        tpiuModel->SetRunning(row.running);
        const uint32_t flushOutput = FlushInOutput();
        // Stands for the trigger having fired. The value must be saved first, as it is what
        // re-arming has to restore. In the row without a trigger it is 0 already.
        tpiuCtiModel->SetWord(IpTesting::CrossTriggerModel::OutEn(kTpiuFlushInTrigger), 0);
        if (!row.stateReadable) {
            // Injected after the connect, so the connection itself succeeds and just the port's
            // stop meets the unreadable status.
            tpiuModel->FailReads(IpTesting::TpiuModel::kFfsr);
        }
        EXPECT_EQ(route->DisablePort(error), row.result) << error;
        EXPECT_EQ(tpiuModel->Running(), row.runningAfter);
        // The nonzero test is needed for the row without a trigger: there the saved and the
        // current value are both 0, and equality alone would count as re-armed.
        EXPECT_EQ(FlushInOutput() != 0 && FlushInOutput() == flushOutput, row.rearmed);
        route->Disconnect();
    }
}

TEST_F(CoreMemberVantaRoute, TheQ5xCoreMakesTheTestPatternsAndFlushesItsTransmitter)
{
    auto* route = MakeRoute<Q5xRoute>(kQ5);
    ASSERT_NE(route, nullptr);
    SetReceiverSettings(*route, false);
    ASSERT_TRUE(route->Connect(error)) << error;

    // The TPIU stays in its functional mode: the pins start and stop the
    // formatter also under a test pattern.
    ASSERT_TRUE(route->AllocatePin(2, 18, 0, error)) << error;
    ASSERT_TRUE(route->SetTestMode(5, 2, error)) << error;
    // The core makes the pattern, so the TPIU's own pattern generator must stay off.
    EXPECT_EQ(tpiuModel->Word(IpTesting::TpiuModel::kTestMode), 0u);
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_TRUE(tpiuModel->Running());
    ASSERT_TRUE(route->DisablePins(error)) << error;
    EXPECT_FALSE(tpiuModel->Running());
    EXPECT_FALSE(route->SetTestMode(10, 2, error)) << "the core knows modes 1 to 9";
    // Returns the core from the test pattern to normal function before its transmitter is flushed.
    ASSERT_TRUE(route->SetFunctionMode(1, error)) << error;

    // The flush is done by the core's transmitter, so the writes appear in the log of the core's
    // own processor and not in that of the debug port.
    const std::size_t mark = EmuTgtLinkTesting::AccessLogLines(Testing::DspFixture::kQ5Processor).size();
    EXPECT_TRUE(route->FlushBuffer());
    // 1024 / 80 is 12.8, and 12 flushes would move only 960 bytes, so a thirteenth is needed.
    EXPECT_EQ(Q5WritesSince(mark), 13u) << "1024 bytes, 80 a flush";
    route->Disconnect();
    EXPECT_FALSE(route->FlushBuffer()) << "the core's transmitter is closed";
}

TEST_F(CoreMemberVantaRoute, AttributesFallBackToTheCoresMemoryDefaults)
{
    auto* route = MakeRoute<Armv8aRoute>(kArmv8a);
    ASSERT_NE(route, nullptr);
    std::string value;
    // Starts at a value that is not expected, so that the 2 below must come from the call. The
    // route is never connected in this test: the defaults need no connection.
    int32_t type = -1;
    ASSERT_TRUE(route->GetTraceAttribute("TargetEndianity", value, type, error)) << error;
    EXPECT_EQ(value, "1");
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(route->GetTraceAttribute("No such attribute", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
}

TEST_F(CoreMemberVantaRoute, TheQ5xRouteLogsNoneOfItsQuietSteps)
{
    for (Member member : {Member::Q5x, Member::Q9}) {
        // The results of the steps are ignored because the test is about what they log. The steps
        // run inside the recording, so their messages are captured together.
        const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_PLATFORM, [&] {
            TraceRouteCoreVanta_t* route = Make(member);
            route->Connect(error);
            route->Reset(false, error);
            route->DataAvailable();
            route->Disconnect();
            device.reset();
        });
        std::vector<std::string> lines;
        for (const auto& record : records) {
            // Keeps the two kinds of message the test is about, so that other platform log lines
            // cannot upset the exact match below.
            if (record.message.find("does nothing") != std::string::npos ||
                record.message.find("vanta receiver channel") != std::string::npos) {
                lines.push_back(record.message);
            }
        }
        if (member == Member::Q5x) {
            // ElementsAre demands exactly this one line, so any "does nothing" message from the
            // Q5x route fails the test. The Q9 branch uses Contains, which allows further lines.
            EXPECT_THAT(lines, ::testing::ElementsAre("Disconnecting vanta receiver channel"));
        } else {
            EXPECT_THAT(lines, ::testing::Contains("Reset called but it does nothing"));
            EXPECT_THAT(lines, ::testing::Contains("Checking status of vanta receiver channel"));
        }
    }
}

TEST_F(CoreMemberVantaRoute, DestroyingAConnectedRouteAndOneWithoutAChannelLeavesNothing)
{
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_PLATFORM, [&] {
        std::string text;
        // A route taken directly from Construct belongs to the caller, hence the delete. It was
        // never connected, and no destruction line is expected for it below.
        delete TraceRouteArmv8aVanta_t::Construct(device.get(), kArmv8a, text);
        MakeRoute<Q9Route>(kQ9)->Connect(text);
        MakeRoute<Q5xRoute>(kQ5)->Connect(text);
        // Reset within the recording, because the messages wanted here are written while the
        // device destroys its two connected routes.
        device.reset();
    });
    std::vector<std::string> destroyed;
    for (const std::string& line : ArmDebugTesting::LevelsAndMessages(records)) {
        if (line.find("Destroyed trace route") != std::string::npos) {
            destroyed.push_back(line);
        }
    }
    // The order in which the device destroys its routes is left open, but there must be exactly
    // these two lines.
    EXPECT_THAT(destroyed, ::testing::UnorderedElementsAre(HasSubstr("(Q9x_0 to TPIU)"), HasSubstr("(Q5x_0 to TPIU)")));
}

}  // namespace
}  // namespace VantaRouteTesting
}  // namespace Corvane3
}  // namespace EvxTrace
