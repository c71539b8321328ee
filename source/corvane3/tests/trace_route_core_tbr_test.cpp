// The core members of the routes into the trace buffer router, on the cell
// fixture: Armv7r5f_0 on a simulated processor of its own, with the models
// of its router and replicator and the CTI of its halt. The tests run the
// route's steps themselves, without the status thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "arm_debug_calls.h"
#include "corvane3_ids.h"
#include "corvane3_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/tbr_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_armv7r.h"
#include "target_cscti.h"
#include "target_tbr.h"
#include "tbr_route_test_helpers.h"
#include "trace_option_tables.h"
#include "trace_route_armv7r_tbr.h"
#include "trace_route_armv8a_tbr.h"
#include "trace_route_q5_tbr.h"
#include "trace_route_q9_tbr.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::TbrModel;
using ::testing::IsEmpty;
using ::testing::Not;

// The device, the factories and the route take the bare core name; the simulator and
// RegisterGlobalComponent take the processor path. Swapping the two forms breaks the lookups.
constexpr const char* kCortexR = "Armv7r5f_0";
constexpr const char* kCortexRProcessor = "Vell2/Armv7r5f_0";
constexpr const char* kCoreCti = "CoreBayCsCti_7";      // Armv7r5f_0's halt
constexpr const char* kRouterCti = "DebugCellCsCti_1";  // the flush of Armv7r5f_0's router

// The route's steps, reached by the tests.
class CortexRRoute : public TraceRouteArmv7rTbr_t {
public:
    using TraceRouteArmv7rTbr_t::TraceRouteArmv7rTbr_t;
    using TraceRouteArmv7rTbr_t::_Connect;
    using TraceRouteArmv7rTbr_t::_DataAvailable;
    using TraceRouteArmv7rTbr_t::_Disable;
    using TraceRouteArmv7rTbr_t::_Disconnect;
    using TraceRouteArmv7rTbr_t::_Enable;
    using TraceRouteArmv7rTbr_t::_GetDspStreamDecoderInfo;
};

// The simulated Cortex-R core has no trace unit: its enable and disable
// answer success.
ArmDebugCalls_t QuietTraceUnit()
{
    ArmDebugCalls_t calls;
    calls.etm_enable = [](int) { return 0; };
    calls.etm_disable = [](int) { return 0; };
    return calls;
}

// Fixture with one unconnected Cortex-R route per test. The CTI models come from member
// initializers, the router and replicator models from SetUp, because their names must first be
// looked up in the device. Tests call the steps in the order _Connect, _Enable, _Disable,
// _Disconnect, and read the outcome from record and error.
class CoreTbrRoute : public ::testing::Test {
public:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp, and the test body is then skipped. TearDown still
        // runs, and resetting an empty route does nothing.
        ASSERT_TRUE(cells.Ready());
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCortexRProcessor, true, true) &&
                    EmuTgtLinkTesting::Reset(kCortexRProcessor));
        cells.Device().RegisterGlobalComponent(kCortexRProcessor, kArmv7rProcessorId, 0, 0, 0);
        // The variable points to the temporary folder before the route is constructed, so settings
        // looked up through it do not come from the machine running the tests.
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        Corvane3Device_t& soc = cells.Device();
        // The lookup runs from the core to its router and from the router to its replicator, so
        // routerName must be filled before the replicator is searched. RouterTarget and the
        // replicator repair further down use the same name.
        routerName = soc.GetComponentName(soc.GetTbrForSourceName(kCortexR));
        router = cells.Attach<TbrModel>(routerName, kTbrPartNumber, 3u);
        replicator =
            cells.Attach<AtbReplicatorModel>(soc.GetComponentName(soc.GetAtbRepForSinkName(routerName).replicatorId));
        // The manager takes the CTIs made so far.
        ASSERT_NE(cells.Get<TargetCsCti_t>(kCoreCti), nullptr) << cells.Error();
        ASSERT_NE(cells.Get<TargetCsCti_t>(kRouterCti), nullptr) << cells.Error();
        route = std::make_unique<CortexRRoute>(&cells.Device(), kCortexR);
    }
    // The route goes while the device, the models, record and error still exist. Left to the
    // destructor, record and error would be destroyed before it, since they are declared after it.
    void TearDown() override { route.reset(); }

    XTriggerManager_t& Manager() { return Testing::CrossTriggerManagerOf(cells); }
    TargetTbr_t& RouterTarget() { return *cells.Get<TargetTbr_t>(routerName); }
    bool Connect() { return route->_Connect(record, error); }
    void Synchronize(bool on) { Testing::SynchronizeRoute(*route, on); }
    // Counts the ids left in the router's pool: 32 when no connection holds one.
    uint32_t FreeAtids() { return Testing::FreeAtids(RouterTarget()); }

    Testing::CellFixture cells;
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    std::string routerName;
    std::unique_ptr<TbrModel> router;
    std::unique_ptr<AtbReplicatorModel> replicator;
    // Attach needs cells, so cells must stay declared above these members. The initializers run
    // before SetUp, which means the CTI models are in place when SetUp asks for the CTI targets.
    std::unique_ptr<CrossTriggerModel> coreCti = cells.Attach<CrossTriggerModel>(kCoreCti);
    std::unique_ptr<CrossTriggerModel> routerCti = cells.Attach<CrossTriggerModel>(kRouterCti);
    std::unique_ptr<CortexRRoute> route;
    TraceStatus_t record;
    std::string error;
};

TEST_F(CoreTbrRoute, ConstructionNamesTheMissingComponent)
{
    using Factory = TraceRoutePlatform_t* (*)(Corvane3Device_t*, const std::string&, std::string&);
    // Three rows pair a factory with a core of another kind and one uses a name that is no
    // component. The last row is the counter-check that a matching name does build. The lambdas
    // capture nothing and declare the common return type, as conversion to Factory requires.
    const struct {
        const char* member;
        Factory construct;
        const char* cpu;
        bool built;
    } cases[] = {
        {"Cortex-R", [](Corvane3Device_t* d, const std::string& c, std::string& e) -> TraceRoutePlatform_t* {
             return TraceRouteArmv7rTbr_t::Construct(d, c, e);
         },
         "Armv8a_0", false},
        {"Armv8-A", [](Corvane3Device_t* d, const std::string& c, std::string& e) -> TraceRoutePlatform_t* {
             return TraceRouteArmv8aTbr_t::Construct(d, c, e);
         },
         kCortexR, false},
        {"Q5", [](Corvane3Device_t* d, const std::string& c, std::string& e) -> TraceRoutePlatform_t* {
             return TraceRouteQ5Tbr_t::Construct(d, c, e);
         },
         kCortexR, false},
        {"Q9", [](Corvane3Device_t* d, const std::string& c, std::string& e) -> TraceRoutePlatform_t* {
             return TraceRouteQ9Tbr_t::Construct(d, c, e);
         },
         "Nowhere", false},
        {"Cortex-R", [](Corvane3Device_t* d, const std::string& c, std::string& e) -> TraceRoutePlatform_t* {
             return TraceRouteArmv7rTbr_t::Construct(d, c, e);
         },
         kCortexR, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.cpu);
        std::string text;
        // The pointer owns whatever the factory returns, so a route built against expectation is
        // still released.
        std::unique_ptr<TraceRoutePlatform_t> made(c.construct(&cells.Device(), c.cpu, text));
        EXPECT_EQ(made != nullptr, c.built) << text;
        if (!c.built) {
            EXPECT_EQ(text, std::string("Internal Error: Could not find appropriate component for ") + c.cpu +
                                " in the corvane3 database");
        }
    }
    // The name is a valid one for this factory, so the text shows that the null device is reported
    // by itself, not as a missing component.
    std::string text;
    EXPECT_EQ(TraceRouteArmv8aTbr_t::Construct(nullptr, "Armv8a_0", text), nullptr);
    EXPECT_EQ(text, "NULL device");
}

TEST_F(CoreTbrRoute, ConnectCaptureAndDisconnect)
{
    // Held in a named local to the end of the test, so that the enable, the disable and the
    // disconnect run with the quiet calls.
    const ArmDebugCallsOverride_t quiet(QuietTraceUnit());
    ASSERT_TRUE(Connect()) << error;
    EXPECT_EQ(record.code, TraceStatusCode::Connected);
    EXPECT_EQ(record.text, "Trace Connected");
    const uint32_t atid = cells.Get<TargetArmV7r_t>(kCortexR)->GetAtid();
    // The range 16 to 47 holds 32 ids, the same number the pool must show again after the
    // disconnect.
    EXPECT_GE(atid, 16u);
    EXPECT_LE(atid, 47u);
    EXPECT_EQ(router->ClaimTags(), 0xFu);
    EXPECT_THAT(Manager().ActiveRoutes(), Not(IsEmpty())) << "the core's halt flushes the router";

    ASSERT_TRUE(route->_Enable(record, true, error)) << error;
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    // An odd count makes the rounding visible: at two words a sample, 7 words fill three samples
    // and half of a fourth, so 4 are reported.
    router->Capture(CountingWords(7));
    ASSERT_TRUE(route->_Disable(record, error)) << error;
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, 3);
    EXPECT_EQ(route->_DataAvailable(), 4u) << "7 words round up to 4 samples";

    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    ASSERT_TRUE(route->_GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error));
    EXPECT_EQ(dataType, 3);
    EXPECT_EQ(dataFormat, 2);
    EXPECT_EQ(decoder, "CortexDecoder");

    route->_Disconnect(record);
    EXPECT_EQ(record.code, TraceStatusCode::Disconnected);
    EXPECT_EQ(router->ClaimTags(), 0u);
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    EXPECT_EQ(FreeAtids(), 32u);
}

TEST_F(CoreTbrRoute, ACoreWhoseTraceCannotStartLeavesTheRouterStopped)
{
    ArmDebugCalls_t calls = QuietTraceUnit();
    // Only the enable is replaced in the copy. The disable still answers 0, so the failure can
    // come from the start of the core's trace alone.
    calls.etm_enable = [](int) { return 2; };
    const ArmDebugCallsOverride_t refusing(calls);
    ASSERT_TRUE(Connect()) << error;
    EXPECT_FALSE(route->_Enable(record, true, error));
    // rfind with position 0 can match only at the beginning, so this checks the prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(error.rfind("Error enabling trace on Armv7r5f_0", 0), 0u) << error;
    EXPECT_EQ(router->Ctrl() & 1, 0u) << "the router was stopped again";
    // The failed enable does not end the connection; the claim, the id and the trigger are given
    // back here.
    route->_Disconnect(record);
}

TEST_F(CoreTbrRoute, WithoutSynchronizationThereIsNoFlushTrigger)
{
    // Both passes use one route, the synchronized one first. The second therefore also shows that
    // a new connection follows the current setting and keeps no trigger from the previous one.
    for (const bool synchronized : {true, false}) {
        SCOPED_TRACE(synchronized);
        Synchronize(synchronized);
        ASSERT_TRUE(Connect()) << error;
        EXPECT_EQ(Manager().ActiveRoutes().empty(), !synchronized);
        route->_Disconnect(record);
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    }
}

// Each failure point, repeated past the router's 32 ATB ids.
TEST_F(CoreTbrRoute, AFailedConnectGivesBackEveryStepThatSucceeded)
{
    const struct {
        const char* name;
        // The functions take the fixture as an argument because lambdas that capture nothing have
        // no access to the running test.
        void (*fail)(CoreTbrRoute&);
        void (*mend)(CoreTbrRoute&);
    } cases[] = {
        {"replicator unreadable",
         [](CoreTbrRoute& test) { test.replicator->FailReads(AtbReplicatorModel::kDevType); },
         [](CoreTbrRoute& test) {
             Corvane3Device_t& soc = test.cells.Device();
             // The old model must go first. A plain assignment would attach the new model while
             // the old one still existed, as the right-hand side is evaluated before the old
             // object is deleted.
             test.replicator.reset();
             test.replicator = test.cells.Attach<AtbReplicatorModel>(
                 soc.GetComponentName(soc.GetAtbRepForSinkName(test.routerName).replicatorId));
         }},
        {"router claimed elsewhere", [](CoreTbrRoute& test) { test.router->SetClaimTags(0x1); },
         [](CoreTbrRoute& test) { test.router->SetClaimTags(0); }},
    };
    // The replicator first: the route leaves it connected after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail(*this);
        // 40 attempts exceed the 32 ids. If each attempt lost its id, the pool would be empty
        // after 32 rounds, yet the connects would simply go on failing, so the loss would show in
        // the count after the loop and not within it.
        for (int attempt = 0; attempt < 40; ++attempt) {
            ASSERT_FALSE(Connect()) << attempt;
        }
        // The repair precedes the checks because the foreign claim tag of the second row would
        // otherwise still be set.
        c.mend(*this);
        EXPECT_EQ(router->ClaimTags(), 0u);
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
        EXPECT_EQ(FreeAtids(), 32u) << "the pool stays full";
        // A connection that now succeeds shows that the injected fault was what stopped the
        // earlier ones. The disconnect leaves the route ready for the next row.
        ASSERT_TRUE(Connect()) << error;
        route->_Disconnect(record);
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
