// The DSP core's and the Cortex-A15 core's routes to the external receiver
// on the simulated paths of one 8D4A device (vanta_route_paths.h), with the
// receiver plug-in stand-in: their construction, connection and its
// rollback, the transmitter operations the plug-in calls, and a run that the
// plug-in calibrates and captures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "soc_testing/platform_devices.h"
#include "target_cortexa15.h"
#include "target_cv2_export_clock.h"
#include "target_drm.h"
#include "trace_route_arm_vanta.h"
#include "trace_route_q5x_vanta.h"
#include "vanta_route_paths.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using IpTesting::CoreSightCellModel;
using IpTesting::DrmModel;
using IpTesting::TpiuModel;
using Paths = Testing::VantaRoutePaths;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The usage codes the debug resource manager's pins are programmed with:
// DSP clock and data, TPIU clock and data, the Cortex-A15 route's pin 3.
constexpr uint32_t kDspClockPin = 0x8000000D;
constexpr uint32_t kDspDataPin = 0x8000000C;
constexpr uint32_t kTpiuClockPin = 0x8000000A;
constexpr uint32_t kTpiuDataPin = 0x80000007;
constexpr uint32_t kArmControlPin = 0x80000009;

class VantaRoute : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(paths->Ready()); }

    // Paths of their own, for a case that breaks them.
    void Renew()
    {
        // The old paths go before the new ones are built. Assigning the new object directly would
        // keep two simulated devices alive at the same time. Routes and targets fetched earlier
        // must not be used after this.
        paths.reset();
        paths = std::make_unique<Paths>();
        ASSERT_TRUE(paths->Ready());
    }

    // Without an argument this is the route of the first Cortex-A15 core. A test that needs two
    // routes passes the second core's name.
    TraceRouteArmVanta_t* Arm(const char* cpu = Paths::kA15) { return paths->RouteOf<TraceRouteArmVanta_t>(cpu); }
    TraceRouteQ5xVanta_t* Dsp() { return paths->RouteOf<TraceRouteQ5xVanta_t>(Paths::kQ5); }
    TargetCV2ExportClock_t* Clock() { return paths->Get<TargetCV2ExportClock_t>(Paths::kPll); }
    TargetDrm_t* Drm() { return paths->Get<TargetDrm_t>(Paths::kDrm); }
    // Whether the export clock is connected: only then does it take a step.
    bool ClockConnected()
    {
        // Writes to a string of its own, so that the probe does not replace the text a test still
        // wants to check.
        std::string stepError;
        return Clock()->SetClockStep(0, stepError);
    }

    // Built together with the fixture, so it is there when SetUp asks whether it is ready.
    std::unique_ptr<Paths> paths = std::make_unique<Paths>();
    std::string error;
};

// The messages logged under the route's operation, in order.
std::vector<std::string> MessagesOf(const std::vector<ArmDebugTesting::LogRecord>& records, const std::string& route,
                                    const std::string& operation)
{
    std::vector<std::string> lines;
    for (const auto& record : records) {
        // Compares the full name, for example EvxTrace::Corvane2::TraceRouteArmVanta_t::_Connect.
        // Messages that the targets or the base class log under their own names are dropped.
        if (record.function == "EvxTrace::Corvane2::" + route + "::" + operation) {
            lines.push_back(record.message);
        }
    }
    return lines;
}

// A device whose listed components are missing or bare targets of no cell
// class; it records the components whose targets it makes, in order.
class ScriptedCellDevice : public Corvane2Device_t {
public:
    // Missing gives null and an error text, as a device that cannot make the target. Foreign gives
    // an object that exists but has the wrong class.
    enum class Cell { Missing, Foreign };

    ScriptedCellDevice() : Corvane2Device_t("Cv2", nullptr, static_cast<int>(kVariant8D4ADeviceId)) {}

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        // Noted before the script is looked up, so a component that is then refused is in the list
        // too. A component made twice would stand in it twice and fail the comparison of the
        // order.
        created.push_back(componentName);
        const auto scripted = cells.find(componentName);
        if (scripted == cells.end()) {
            // Components without an entry get their ordinary target, so a row has to script only
            // the one it is about.
            return Corvane2Device_t::CreateTarget(componentName, error);
        }
        if (scripted->second == Cell::Missing) {
            error = "No target for " + componentName;
            return nullptr;
        }
        return new TargetBase_t(this, componentName);
    }

    std::map<std::string, Cell> cells;
    std::vector<std::string> created;
};

TEST_F(VantaRoute, ConstructionLooksUpTheCellsInOrderAndNamesTheOneThatIsWrong)
{
    // Fetched while the paths still exist, because the next line destroys them and the name is
    // needed for the expected texts.
    const std::string tpiuFunnel = paths->TpiuFunnelName();
    paths.reset();
    using Cell = ScriptedCellDevice::Cell;
    // Wraps Construct so that both routes have the same signature and can be called from one
    // table.
    const auto makeArm = [](Corvane2Device_t* device, std::string& text) -> TraceRoutePlatform_t* {
        return TraceRouteArmVanta_t::Construct(device, Paths::kA15, text);
    };
    const auto makeDsp = [](Corvane2Device_t* device, std::string& text) -> TraceRoutePlatform_t* {
        return TraceRouteQ5xVanta_t::Construct(device, Paths::kQ5, text);
    };

    // Every cell there: the order of the lookups.
    const struct {
        std::function<TraceRoutePlatform_t*(Corvane2Device_t*, std::string&)> make;
        std::vector<std::string> order;
    } orders[] = {
        {makeArm, {Paths::kA15, Paths::kClusterFunnel, Paths::kReplicator, Paths::kTpiu, tpiuFunnel, Paths::kDrm,
                   Paths::kPll}},
        {makeDsp, {Paths::kQ5, Paths::kPll, Paths::kDrm}},
    };
    for (const auto& row : orders) {
        // A new device for each row starts with an empty list. The route is declared after it and
        // so is destroyed first.
        SocTesting::DevicePtr<ScriptedCellDevice> device(new ScriptedCellDevice());
        std::unique_ptr<TraceRoutePlatform_t> route(row.make(device.get(), error));
        EXPECT_NE(route, nullptr) << error;
        // Compares names, number and order at once: seven lookups for the Cortex-A15 route and
        // three for the DSP route.
        EXPECT_EQ(device->created, row.order);
    }

    // The common start of the texts, with its closing space. For a foreign CPU target "for
    // Arm7a15_0 was not an a15" follows; the other cells are not named in the text, so two funnels
    // give the same one.
    const std::string wrong = "Internal Error: target object returned ";
    const struct {
        bool arm;
        std::string component;
        Cell cell;
        std::string expected;
    } cases[] = {
        {true, Paths::kA15, Cell::Missing, "No target for Arm7a15_0"},
        {true, Paths::kA15, Cell::Foreign, wrong + "for Arm7a15_0 was not an a15"},
        {true, Paths::kClusterFunnel, Cell::Foreign, wrong + "was not a trace funnel"},
        {true, Paths::kReplicator, Cell::Foreign, wrong + "was not a trace replicator"},
        {true, Paths::kTpiu, Cell::Foreign, wrong + "was not a TPIU"},
        {true, tpiuFunnel, Cell::Missing, "No target for " + tpiuFunnel},
        {true, tpiuFunnel, Cell::Foreign, wrong + "was not a trace funnel"},
        {true, Paths::kDrm, Cell::Foreign, wrong + "was not a pin manager"},
        {true, Paths::kPll, Cell::Foreign, wrong + "was not an export clock"},
        {false, Paths::kQ5, Cell::Foreign, wrong + "for Q5_0 was not an Q5"},
        {false, Paths::kPll, Cell::Missing, "No target for PLL"},
        {false, Paths::kPll, Cell::Foreign, wrong + "was not an export clock"},
        {false, Paths::kDrm, Cell::Foreign, wrong + "was not a pin manager"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE((row.arm ? "Arm " : "DSP ") + row.component);
        SocTesting::DevicePtr<ScriptedCellDevice> device(new ScriptedCellDevice());
        // One component is wrong at a time. The expected text therefore also shows that the
        // lookups before it went through.
        device->cells[row.component] = row.cell;
        std::string text;
        EXPECT_EQ(row.arm ? makeArm(device.get(), text) : makeDsp(device.get(), text), nullptr);
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(VantaRoute, ArmConnectionTakesAnAtidAndDisconnectionGivesItBack)
{
    TraceRouteArmVanta_t* first = Arm();
    TraceRouteArmVanta_t* second = Arm(Paths::kSecondA15);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->Connect(error)) << error;
    ASSERT_TRUE(second->Connect(error)) << error;
    // The ids for this receiver start at 48 and follow the order of the connections, so the second
    // core has 49 and the next free one is 50.
    EXPECT_EQ(paths->Get<TargetCortexA15_t>(Paths::kA15)->GetAtid(), 48u);
    EXPECT_EQ(paths->Get<TargetCortexA15_t>(Paths::kSecondA15)->GetAtid(), 49u);
    EXPECT_EQ(paths->NextAtid(), 50u);
    EXPECT_EQ(Paths::Status(*first).code, TraceStatusCode::Connected) << Paths::Status(*first).text;
    // The cluster's funnel passes the core's port, the TPIU's funnel all 8.
    EXPECT_EQ(paths->ClusterFunnel().Ctrl() & 0x1, 0x1u);
    EXPECT_EQ(paths->TpiuFunnel().Ctrl() & 0xFF, 0xFFu);

    first->Disconnect();
    EXPECT_EQ(Paths::Status(*first).code, TraceStatusCode::Disconnected);
    EXPECT_EQ(Paths::Status(*first).text, "Trace disconnected");
    // The first route returned 48 while 49 is still in use. The next id is 48 again and not 50, so
    // the lowest free one is given out.
    EXPECT_EQ(paths->NextAtid(), 48u);
    EXPECT_TRUE(paths->TpiuOpen()) << "the second route still holds the TPIU";
    second->Disconnect();
    // The TPIU is shared by both routes and closes only with the last one that holds it.
    EXPECT_FALSE(paths->TpiuOpen());
    EXPECT_EQ(paths->NextAtid(), 48u);
}

TEST_F(VantaRoute, ArmConnectionAndDisconnectionTakeTheCellsInTheirOrder)
{
    // The results of the two calls are not checked inside. A connection that broke off would lack
    // its last messages, such as the one that enables the port, and fail the comparison below.
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_PLATFORM, [&] {
        TraceRouteArmVanta_t* route = Arm();
        route->Connect(error);
        route->Disconnect();
    });
    const std::string tpiuFunnel = "trace for " + paths->TpiuFunnelName();
    EXPECT_THAT(MessagesOf(records, "TraceRouteArmVanta_t", "_Connect"),
                ElementsAre("Setting Arm7a15_0 ATID to 48", "Connecting trace for Arm7a15_0",
                            "Connecting trace for ArmCstf_0", "Connecting " + tpiuFunnel,
                            "Connecting trace for ArmAtbRep_0", "Connecting trace for TPIU",
                            "Connecting trace for PLL", "Connecting trace for DRM",
                            "Connecting vanta receiver channel", "Enabling port 0 on ArmCstf_0"));
    // The cells are let go in the reverse of the order in which they were connected. The id is
    // released while the TPIU, whose pool it comes from, is still connected.
    EXPECT_THAT(MessagesOf(records, "TraceRouteArmVanta_t", "_Disconnect"),
                ElementsAre("Disconnecting vanta receiver channel", "Disconnecting trace for DRM",
                            "Disconnecting trace for PLL", "Releasing ATID 48", "Disconnecting trace for TPIU",
                            "Disconnecting trace for ArmAtbRep_0", "Disconnecting " + tpiuFunnel,
                            "Disconnecting trace for ArmCstf_0", "Disconnecting trace for Arm7a15_0"));
}

TEST_F(VantaRoute, ARefusedTestPatternKeepsTheFormatterAloneUntilTheFunctionMode)
{
    TraceRouteArmVanta_t* route = Arm();
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Connect(error)) << error;
    // The width comes first, since it decides which pins the later calls work with.
    ASSERT_TRUE(route->SetTraceDataOutputWidth(12, error)) << error;

    // The refusal still has an effect: until SetFunctionMode is called, the pin calls leave the
    // formatter as it is.
    EXPECT_FALSE(route->SetTestMode(5, 3, error));
    EXPECT_EQ(error, "Pattern not supported for calibration");
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_FALSE(paths->Tpiu().Running());
    EXPECT_EQ(paths->Drm().Pin(3), kArmControlPin) << "pin 3 is given to the Cortex-A15 before programming";
    // Switched on by hand in the model. If DisablePins touched the formatter in this state, it
    // would be off at the next check.
    paths->Tpiu().SetRunning(true);
    EXPECT_TRUE(route->DisablePins(error)) << error;
    EXPECT_TRUE(paths->Tpiu().Running());

    // Off again, so that the running formatter seen below can only be the work of EnablePins.
    paths->Tpiu().SetRunning(false);
    ASSERT_TRUE(route->SetFunctionMode(1, error)) << error;
    ASSERT_TRUE(route->EnablePins(error)) << error;
    EXPECT_TRUE(paths->Tpiu().Running());
    // In function mode the pins and the formatter go together: enabling starts it and disabling
    // stops it.
    EXPECT_TRUE(route->DisablePins(error)) << error;
    EXPECT_FALSE(paths->Tpiu().Running());
    route->Disconnect();
}

TEST_F(VantaRoute, TheTransmitterIsTheTpiuForTheArmAndTheCoreForTheDsp)
{
    TraceRouteArmVanta_t* arm = Arm();
    TraceRouteQ5xVanta_t* dsp = Dsp();
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(dsp, nullptr);
    const uint32_t clockSteps = static_cast<uint32_t>(Clock()->GetNumberOfClockSteps());
    // If the clock had no steps, the two rows would expect the same 0 and would no longer tell the
    // routes apart.
    ASSERT_GT(clockSteps, 0u);
    const struct {
        TraceRouteVanta_t* route;
        const char* type;
        const char* output;
        uint32_t clockSteps;
    } cases[] = {
        {arm, "tpiu", "TPIU", 0},
        {dsp, "dsp", "DRM", clockSteps},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        std::string version;
        EXPECT_EQ(row.route->GetTransmitterType(version), row.type);
        EXPECT_EQ(version, "1.0");
        EXPECT_EQ(row.route->GetOutputName(), row.output);
        EXPECT_EQ(row.route->GetNumberOfClockSteps(), row.clockSteps);
        EXPECT_FALSE(row.route->GetDivideFactor(0, nullptr, error));
        EXPECT_EQ(error, "Null parameter pointer");
        // Starts at 0, so the check for a positive value also shows that the route wrote it.
        float factor = 0;
        EXPECT_TRUE(row.route->GetDivideFactor(0, &factor, error)) << error;
        EXPECT_GT(factor, 0.0f);
    }
}

TEST_F(VantaRoute, ARefusedWidthKeepsThePreviousOne)
{
    // The SoC's pin-outs give the TPIU 10 to 14 data pins, the DSP 10 to 17;
    // the TPIU itself offers no 13-pin port. The TPIU's and the DSP's pins
    // exclude each other: each route on paths of its own.
    const struct {
        bool arm;
        std::vector<uint32_t> widths;
        uint64_t refused;
        const char* text;
        uint32_t dataFunction;
    } cases[] = {
        {true, {10, 11, 12, 13, 14}, 9, "No pin map found", 5},
        {true, {10, 11, 12, 13, 14}, 13, "Port size is not supported", 5},
        {false, {10, 11, 12, 13, 14, 15, 16, 17}, 18, "No pin map found", 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.refused);
        Renew();
        // Bit n - 1 stands for a port of n pins, so clearing bit 12 takes away the size 13. The
        // pin-outs still list 13, which is why that width gets past the pin map and fails at the
        // port size, while 9 already fails at the pin map.
        paths->Tpiu().SetWord(TpiuModel::kSupportedPortSizes, ~(1u << 12));
        // The cast gives both branches the same pointer type, which the conditional expression
        // needs.
        TraceRouteVanta_t* route = row.arm ? static_cast<TraceRouteVanta_t*>(Arm()) : Dsp();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->GetTracePins(), row.widths);
        // A width that is accepted first, so there is an earlier value that the refused one must
        // not replace.
        ASSERT_TRUE(route->SetTraceDataOutputWidth(12, error)) << error;
        EXPECT_FALSE(route->SetTraceDataOutputWidth(row.refused, error));
        EXPECT_EQ(error, row.text);
        uint64_t width = 0;
        EXPECT_TRUE(route->GetPortWidth(width, error));
        EXPECT_EQ(width, 12u);
        // The error still held the refusal's text. Reading the width succeeds and empties it.
        EXPECT_EQ(error, "");
        // The clock and data pins of the width: the function's pin list in
        // the pin-out's order, the clock first.
        std::vector<int32_t> expected;
        for (uint32_t pin : Drm()->GetPinsForFunction(row.dataFunction)) {
            expected.push_back(static_cast<int32_t>(pin));
        }
        // One clock pin and 12 data pins for the width of 12, so this also fails if the refused
        // width had been kept.
        EXPECT_EQ(expected.size(), 13u);
        EXPECT_EQ(route->GetClockAndDataPins(), expected);
    }
}

TEST_F(VantaRoute, AllocatedPinsTakeTheirFunctionsAndReleasePinsGivesThemBack)
{
    TraceRouteArmVanta_t* arm = Arm();
    TraceRouteQ5xVanta_t* dsp = Dsp();
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(dsp, nullptr);
    ASSERT_TRUE(arm->Connect(error)) << error;
    ASSERT_TRUE(dsp->Connect(error)) << error;

    // Usage 18 is the TPIU clock, any other TPIU data; 16 is the DSP clock,
    // any other DSP data (17 is a clock of the core's, data of the pins').
    const struct {
        // The same usage number means different things on the two routes: 18 is the clock for the
        // TPIU and a data pin for the DSP.
        TraceRouteVanta_t* route;
        uint32_t pin;
        uint32_t usage;
        uint32_t programmed;
    } cases[] = {
        {arm, 20, 18, kTpiuClockPin}, {arm, 21, 19, kTpiuDataPin}, {arm, 22, 20, kTpiuDataPin},
        {dsp, 4, 16, kDspClockPin},   {dsp, 5, 17, kDspDataPin},   {dsp, 6, 18, kDspDataPin},
    };
    for (const auto& row : cases) {
        EXPECT_TRUE(row.route->AllocatePin(row.pin, row.usage, 0, error)) << row.pin << ": " << error;
    }
    ASSERT_TRUE(arm->EnablePins(error)) << error;
    // The two routes are started by different calls, the pins for the TPIU and the port for the
    // DSP. After these the registers must hold the programmed values.
    ASSERT_TRUE(dsp->EnablePort(error)) << error;
    for (const auto& row : cases) {
        EXPECT_EQ(paths->Drm().Pin(row.pin), row.programmed) << row.pin;
        // Asks for the pin on behalf of another function, 8, and has to be refused as long as the
        // route holds it.
        EXPECT_FALSE(Drm()->AllocatePin(row.pin, 8, 0, error)) << row.pin << " is held";
    }

    // A pin another function holds is refused, and not given back later.
    ASSERT_TRUE(Drm()->AllocatePin(7, 8, 0, error)) << error;
    // Function 8 has just taken pin 7, so the route gets nothing. It must not list the pin as its
    // own, or ReleasePins would free a pin that belongs to somebody else.
    EXPECT_FALSE(dsp->AllocatePin(7, 18, 0, error));
    EXPECT_EQ(error, "Pin cannot be allocated it is already in use");

    EXPECT_TRUE(arm->ReleasePins(error));
    EXPECT_TRUE(dsp->ReleasePins(error));
    for (const auto& row : cases) {
        // The same request as before the release now succeeds. The probe takes the pin, so it can
        // be asked only once for each.
        EXPECT_TRUE(Drm()->AllocatePin(row.pin, 8, 0, error)) << row.pin << " is free again: " << error;
    }
    // Asked with function 3, which is not the holder's 8. The refusal shows that ReleasePins left
    // the foreign pin alone.
    EXPECT_FALSE(Drm()->AllocatePin(7, 3, 0, error)) << "pin 7 still belongs to its function";
    EXPECT_TRUE(dsp->DisablePort(error)) << error;
    arm->Disconnect();
    dsp->Disconnect();
}

TEST_F(VantaRoute, AConnectionThatFailsPartWayUndoesEveryStepThatSucceeded)
{
    const struct {
        const char* name;
        bool arm;
        // Breaks one step of the connection. It runs on the finished route just before Connect, so
        // the construction is not affected.
        std::function<void(Paths&)> fail;
    } cases[] = {
        {"Arm: the receiver", true, [](Paths&) { VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNullResult); }},
        {"Arm: no free ATB id", true,
         [](Paths& broken) {
             // Takes ids from the TPIU's own pool until it refuses, so that the route finds none
             // left. The refusal's text goes to a separate string.
             auto* tpiu = broken.Get<SocCommon::TargetTpiu_t>(Paths::kTpiu);
             uint32_t atid = 0;
             std::string taken;
             while (tpiu->AllocateAtid(atid, taken)) {
             }
         }},
        {"Arm: the cluster's funnel", true,
         [](Paths& broken) { broken.ClusterFunnel().FailReads(CoreSightCellModel::kDevType); }},
        {"Arm: the TPIU's funnel", true,
         [](Paths& broken) { broken.TpiuFunnel().FailReads(CoreSightCellModel::kDevType); }},
        {"Arm: the replicator", true,
         [](Paths& broken) { broken.Paths().Replicator().FailReads(CoreSightCellModel::kDevType); }},
        {"Arm: the TPIU", true, [](Paths& broken) { broken.Tpiu().FailReads(CoreSightCellModel::kDevType); }},
        {"Arm: the pin manager", true, [](Paths& broken) { broken.Drm().FailReads(DrmModel::kPid); }},
        {"Arm: the channel", true,
         [](Paths&) { VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult); }},
        {"DSP: the receiver", false,
         [](Paths&) { VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNullResult); }},
        {"DSP: the pin manager", false, [](Paths& broken) { broken.Drm().FailReads(DrmModel::kPid); }},
        {"DSP: the channel", false,
         [](Paths&) { VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // New paths for each row, since a row leaves broken register reads or used up ids behind.
        Renew();
        TraceRoutePlatform_t* route = row.arm ? static_cast<TraceRoutePlatform_t*>(Arm()) : Dsp();
        ASSERT_NE(route, nullptr);
        row.fail(*paths);
        EXPECT_FALSE(route->Connect(error));
        // Every failure must leave a text, but the wording is not fixed here, as the rows break
        // very different steps.
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(route->IsConnected());
        EXPECT_FALSE(paths->TpiuOpen()) << "the TPIU's connections are back to 0";
        // Asked on the clock itself. On the Cortex-A15 route the clock is connected after the
        // TPIU, so many rows fail before it is taken and expect it to be untouched.
        EXPECT_FALSE(ClockConnected()) << "the export clock's connections are back to 0";
        // The DSP route takes no id, and in the excepted row the test itself holds them all, so 48
        // cannot be free. The row is found by its name, so renaming it there means changing it
        // here.
        if (row.arm && std::string(row.name) != "Arm: no free ATB id") {
            EXPECT_EQ(paths->NextAtid(), 48u) << "the ATB id is given back";
        }
        VantaRcvrTesting::Reset();
    }
}

// The receiver plug-in calibrates the link over every clock step, then
// captures: the port start's transmitter calls set the width, allocate and
// program the pins and start the source; the stop shuts the port down.
TEST_F(VantaRoute, ThePluginCalibratesThenCapturesAndTheSamplesAreReadBack)
{
    // Three samples that all differ, so a wrong order or a repeated sample shows in the
    // comparison.
    const uint64_t captured[] = {0x1111222233334444u, 0x5555666677778888u, 0x99990000AAAABBBBu};
    const struct {
        bool arm;
        // The plug-in finds the route by this name, the device's name and the CPU's with a slash
        // between them.
        const char* processor;
        // The DSP's plug-in names its clock pin with usage 16.
        const char* startCalls;
        bool tpiuRuns;
    } cases[] = {
        {true, "Cv2/Arm7a15_0", nullptr, true},
        {false, "Cv2/Q5_0", "SetPortWidth 12; AllocatePin 16 0 3; AllocatePin 19 0 4; EnablePins; EnablePort", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.processor);
        Renew();
        VantaRcvrTesting::SetSamples(captured, 3);
        if (row.startCalls != nullptr) {
            ASSERT_TRUE(VantaRcvrTesting::SetStartCalls(row.startCalls));
        }
        TraceRoutePlatform_t* route = row.arm ? static_cast<TraceRoutePlatform_t*>(Arm()) : Dsp();
        ASSERT_NE(route, nullptr);
        // Set before Connect. The width "12" matches the SetPortWidth 12 in the DSP's start calls.
        TraceTesting::SetReceiverSettings(*route, false, "12");
        ASSERT_TRUE(route->Connect(error)) << error;
        // The calibration has to run after the connection, which makes the route known to the
        // plug-in, and before the recording is started.
        ASSERT_TRUE(VantaRcvrTesting::RunCalls(row.processor, "Calibrate"));

        ASSERT_TRUE(route->Enable(false, error)) << error;
        EXPECT_TRUE(route->IsRecording());
        // Only the Cortex-A15 route sends through the TPIU. For the DSP the core is the
        // transmitter, and the TPIU has to stay off.
        EXPECT_EQ(paths->Tpiu().Running(), row.tpiuRuns);
        ASSERT_TRUE(route->Disable(error)) << error;
        EXPECT_FALSE(paths->Tpiu().Running()) << "the port is shut down";
        // The stop leaves the samples in place: they are counted and read after the port has been
        // shut down, but before Disconnect.
        EXPECT_EQ(route->DataAvailable(), 3u);
        uint64_t read[3] = {};
        uint64_t samplesRead = 0;
        ASSERT_TRUE(route->ReadData(0, 3, read, samplesRead, error)) << error;
        EXPECT_EQ(samplesRead, 3u);
        EXPECT_THAT(read, ElementsAreArray(captured));
        route->Disconnect();
        EXPECT_EQ(Paths::Status(*route).code, TraceStatusCode::Disconnected);

        // Every transmitter call the plug-in made was answered.
        std::istringstream log(VantaRcvrTesting::CallLog());
        int calls = 0;
        for (std::string line; std::getline(log, line);) {
            // The log has other lines as well; those that begin with "xmtr " are the plug-in's
            // calls to the route as transmitter.
            if (line.rfind("xmtr ", 0) == 0) {
                ++calls;
                EXPECT_THAT(line, ::testing::Not(HasSubstr(") = 7"))) << line;
            }
        }
        // Guards the check in the loop, which would pass without looking at anything if the log
        // held no transmitter calls.
        EXPECT_GT(calls, 5);
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
