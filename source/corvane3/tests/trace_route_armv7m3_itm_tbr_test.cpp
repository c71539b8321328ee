// The route of Armv7m3_0's ITM trace into the trace buffer router, on the
// cell fixture with the models of its path: router DebugCellTbr_2,
// replicator DebugCellAtbRep_2, the timestamp counter, the core's units as
// the Arm debug driver finds them, and the CTIs of the core and of the
// router for the flush trigger. The tests run the route's steps themselves,
// without the status thread, so that only the test's thread reaches the
// models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/unit_models.h"
#include "corvane3_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/tbr_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_armv7m.h"
#include "target_cscti.h"
#include "target_tbr.h"
#include "tbr_route_test_helpers.h"
#include "trace_option_tables.h"
#include "trace_route_armv7m3_itm_tbr.h"
#include "uConfig.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::GtcModel;
using IpTesting::TbrModel;
using ::testing::IsEmpty;

constexpr const char* kCore = "Armv7m3_0";
constexpr const char* kRouter = "DebugCellTbr_2";
// SetUp asks for this CTI and the router's by name before it builds the route, since the flush
// trigger runs from the one to the other.
constexpr const char* kCoreCti = "DebugCellCsCti_12";    // the core's halt enters on trigger 0
constexpr const char* kRouterCti = "DebugCellCsCti_10";  // the router's flush leaves on trigger 1
constexpr uint8_t kCorePage = 7;
// The capacity in words of four bytes: 4096 * 4 = 16384, the byte count in the text for a full
// buffer. The "ETB Size" attribute gives the same capacity in words.
constexpr uint32_t kBufferWords = 4096;
// The bit of the router's operation control that is set once Enable has run with a flush trigger,
// and stays 0 without one.
constexpr uint32_t kOpCtrlFlushInput = 1u << 4;

// The route's steps, reached by the tests.
class CortexMRoute : public TraceRouteArmv7mItmTbr_t {
public:
    using TraceRouteArmv7mItmTbr_t::TraceRouteArmv7mItmTbr_t;
    using TraceRouteArmv7mItmTbr_t::_CheckRecordingStatus;
    using TraceRouteArmv7mItmTbr_t::_Connect;
    using TraceRouteArmv7mItmTbr_t::_DataAvailable;
    using TraceRouteArmv7mItmTbr_t::_Disable;
    using TraceRouteArmv7mItmTbr_t::_Disconnect;
    using TraceRouteArmv7mItmTbr_t::_Enable;
    using TraceRouteArmv7mItmTbr_t::_GetDspStreamDecoderInfo;
    using TraceRouteArmv7mItmTbr_t::_GetTraceAttribute;
    using TraceRouteArmv7mItmTbr_t::_Reset;
    using TraceRouteArmv7mItmTbr_t::_SaveConfiguration;
    using TraceRouteArmv7mItmTbr_t::_SetConfiguration;
};

// Public: the failure table's functions reach the models.
class CortexMTbrRoute : public ::testing::Test {
public:
    // The order matters: the settings folder is redirected and both CTI targets exist before the
    // route is built, and so before a test can connect it.
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        // Points the trace settings at a temporary folder, so that a test neither depends on
        // settings left on the machine nor changes them.
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        // The manager takes the CTIs made so far.
        ASSERT_NE(cells.Get<TargetCsCti_t>(kCoreCti), nullptr) << cells.Error();
        ASSERT_NE(cells.Get<TargetCsCti_t>(kRouterCti), nullptr) << cells.Error();
        // Built with the constructor instead of Construct, because the tests need the derived
        // type, whose steps they can call.
        route = std::make_unique<CortexMRoute>(&cells.Device(), kCore);
    }
    // The route holds a pointer to the device in cells, so it is destroyed here, before any member
    // of the fixture goes.
    void TearDown() override { route.reset(); }

    XTriggerManager_t& Manager() { return Testing::CrossTriggerManagerOf(cells); }
    TargetTbr_t& RouterTarget() { return *cells.Get<TargetTbr_t>(kRouter); }
    // Runs the connection step alone. Its outcome lands in record and error, which the steps of a
    // test share, so a check on record sees what the last step left there.
    bool Connect() { return route->_Connect(record, error); }
    bool Enable(bool reset = true) { return route->_Enable(record, reset, error); }
    // Has to be called before Connect, as that is the step that sets up the flush trigger.
    void Synchronize(bool on) { Testing::SynchronizeRoute(*route, on); }
    // A full pool counts 32, so any smaller number after a disconnect means that an id was not
    // returned.
    uint32_t FreeAtids() { return Testing::FreeAtids(RouterTarget()); }

    // Declared ahead of the models, which attach to it in their initializers; as members are
    // destroyed in reverse order, it also outlives them.
    Testing::CellFixture cells;
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    std::unique_ptr<AtbReplicatorModel> replicator = cells.Attach<AtbReplicatorModel>("DebugCellAtbRep_2");
    std::unique_ptr<GtcModel> gtc = cells.Attach<GtcModel>("GlobalTimestampCounter");
    std::unique_ptr<CrossTriggerModel> coreCti = cells.Attach<CrossTriggerModel>(kCoreCti);
    std::unique_ptr<CrossTriggerModel> routerCti = cells.Attach<CrossTriggerModel>(kRouterCti);
    // What the Arm debug driver reads of the core's FPB and DWT.
    const ArmDebugTesting::ReadOnlyBits fpbControl{Testing::CellFixture::kDapProcessor, kCorePage, 0xE0002000, 0x7FF0,
                                                   0x20};
    const ArmDebugTesting::ReadOnlyBits dwtControl{Testing::CellFixture::kDapProcessor, kCorePage, 0xE0001000,
                                                   0xFF000000, 0x40000000};
    std::unique_ptr<CortexMRoute> route;
    TraceStatus_t record;
    std::string error;
};

TEST_F(CortexMTbrRoute, ConstructionNamesTheMissingComponent)
{
    std::string constructError;
    EXPECT_EQ(TraceRouteArmv7mItmTbr_t::Construct(nullptr, kCore, constructError), nullptr);
    EXPECT_EQ(constructError, "NULL device");
    // Both names get the same answer: null, and a text that carries the name as it was passed in.
    for (const char* cpu : {"Armv7r5f_0", "Nowhere"}) {
        EXPECT_EQ(TraceRouteArmv7mItmTbr_t::Construct(&cells.Device(), cpu, constructError), nullptr) << cpu;
        EXPECT_EQ(constructError, std::string("Internal Error: Could not find appropriate component for ") + cpu +
                                      " in the corvane3 database");
    }
}

TEST_F(CortexMTbrRoute, ConnectGivesTheCoreAnAtbIdAndArmsTheFlushTrigger)
{
    ASSERT_TRUE(Connect()) << error;
    EXPECT_EQ(record.text, "Trace Connected");
    const uint32_t atid = cells.Get<TargetArmV7m_t>(kCore)->GetAtid();
    // The ids of this router run from 16 to 47, which makes 47 - 16 + 1 = 32, the size of the full
    // pool checked after the disconnect.
    EXPECT_GE(atid, 16u);
    EXPECT_LE(atid, 47u);
    EXPECT_EQ(router->ClaimTags(), 0xFu);
    // Checked before Enable: the cross trigger routes come from the connection, while the router's
    // own flush bit is checked only after Enable.
    ASSERT_EQ(Manager().ActiveRoutes().size(), 2u);
    ASSERT_TRUE(Enable()) << error;
    EXPECT_EQ(record.code, TraceStatusCode::Recording);
    EXPECT_EQ(router->OpCtrl() & kOpCtrlFlushInput, kOpCtrlFlushInput) << "the router takes the flush";
    EXPECT_EQ(gtc->Cntcr() & 1, 1u);

    route->_Disconnect(record);
    // Compares the whole record, not just its code, so that values left over from the recording
    // would show.
    EXPECT_EQ(record, Testing::DisconnectedRecord("Trace Disconnected")) << "no progress of the recording";
    EXPECT_EQ(router->ClaimTags(), 0u);
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    EXPECT_EQ(routerCti->Word(CrossTriggerModel::OutEn(1)), 0u);
    EXPECT_EQ(FreeAtids(), 32u);
}

TEST_F(CortexMTbrRoute, WithoutSynchronizationThereIsNoFlushTrigger)
{
    // With synchronization off, Connect and Enable still succeed; they just leave out the cross
    // trigger routes and the flush bit.
    Synchronize(false);
    ASSERT_TRUE(Connect()) << error;
    EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
    ASSERT_TRUE(Enable()) << error;
    EXPECT_EQ(router->OpCtrl() & kOpCtrlFlushInput, 0u) << "the router is not marked";
    route->_Disconnect(record);
}

TEST_F(CortexMTbrRoute, ACoreWhoseTraceCannotStartLeavesTheRouterStoppedInErrorStatus)
{
    ArmDebugCalls_t calls;
    // Replaces the single driver call that enables the core's ITM. The route takes its nonzero
    // result, 2, as a refusal.
    calls.V7M_itm_enable = [](int) { return 2; };
    ArmDebugCallsOverride_t refusing(calls);
    // Through the base, which publishes the route's text as the error status;
    // the status thread does not poll a route that failed.
    ASSERT_TRUE(route->Connect(error)) << error;
    EXPECT_FALSE(route->Enable(true, error));
    EXPECT_EQ(error, "Error enabling trace on Armv7m3_0");
    TraceStatus_t status;
    route->GetStatus(status);
    EXPECT_EQ(status.code, TraceStatusCode::Error);
    EXPECT_EQ(status.text, "Error enabling trace on Armv7m3_0");
    // Bit 0 of CTRL is set while the router captures. The core is refused when the router has
    // already been started, so the failing Enable has to undo that start.
    EXPECT_EQ(router->Ctrl() & 1, 0u) << "the router was stopped again";
    route->Disconnect();
}

TEST_F(CortexMTbrRoute, StopAndPollGiveTheirReasons)
{
    ASSERT_TRUE(Connect()) << error;
    ASSERT_TRUE(Enable()) << error;
    router->Capture(CountingWords(1000));
    ASSERT_TRUE(route->_Disable(record, error)) << error;
    // Sub-code 3 stands for a stop on request here and for a full buffer further down, so only the
    // text tells the two apart.
    EXPECT_EQ(record.subCode, 3);
    EXPECT_EQ(record.text, "Receiver stopped due to End All Trace: 4000: bytes of data available");
    // 1000 words are the 4000 bytes of the text above, but this step counts in units of eight
    // bytes: 4000 / 8 = 500.
    EXPECT_EQ(route->_DataAvailable(), 500u);

    // A full stop-on-full buffer.
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    // The current settings are read first and only one of them is changed, so the rest go back as
    // they were. This happens between two recordings, and the next Enable runs with the new mode.
    RouterTarget().GetTraceConfiguration(settings);
    settings.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    RouterTarget().SetTraceConfiguration(settings);
    ASSERT_TRUE(Enable()) << error;
    // Ten words more than the buffer holds. The report stays at 4096 * 4 = 16384 bytes, so the
    // surplus is not counted.
    router->Capture(CountingWords(kBufferWords + 10));
    // No status thread runs here, so the test makes the poll itself; it is this call that finds
    // the buffer full and ends the recording.
    route->_CheckRecordingStatus(record);
    EXPECT_EQ(record.code, TraceStatusCode::Stopped);
    EXPECT_EQ(record.subCode, 3);
    EXPECT_EQ(record.text, "Receiver stopped due to Buffer Full: 16384 bytes of data available");
    EXPECT_EQ(router->Ctrl() & 1, 0u);
    route->_Disconnect(record);
}

TEST_F(CortexMTbrRoute, ResetEmptiesOrRewindsTheBuffer)
{
    ASSERT_TRUE(Connect()) << error;
    ASSERT_TRUE(Enable()) << error;
    router->Capture(CountingWords(100));
    ASSERT_TRUE(route->_Disable(record, error)) << error;
    // Whether a write since the mark asked the router to reset its buffer
    // (CTRL bit 2).
    const auto bufferResetSince = [this](std::size_t mark) {
        char ctrl[64];
        // The space at the end belongs to the pattern: without it, a longer address that starts
        // with the same digits would match too.
        std::snprintf(ctrl, sizeof ctrl, "address=0x%llx ",
                      static_cast<unsigned long long>(router->Base() + TbrModel::kCtrl));
        for (const std::string& line : cells.Writes(mark)) {
            unsigned data = 0;
            const std::size_t at = line.find("data=0x");
            if (line.find(ctrl) != std::string::npos && at != std::string::npos &&
                std::sscanf(line.c_str() + at, "data=0x%x", &data) == 1 && (data & 0x4) != 0) {
                return true;
            }
        }
        return false;
    };
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option);
        router->Capture(CountingWords(100));
        // Taken after the capture, so that only the writes of _Reset are searched.
        const std::size_t mark = cells.Mark();
        ASSERT_TRUE(route->_Reset(record, option, error)) << error;
        // The write pointer ends at 0 with either option; what differs is whether the buffer reset
        // bit was written on the way.
        EXPECT_EQ(router->Word(TbrModel::kRamWPtr), 0u);
        EXPECT_EQ(bufferResetSince(mark), !option) << "0 resets the buffer, 1 only rewinds it";
    }
    route->_Disconnect(record);
}

TEST_F(CortexMTbrRoute, SettingsOfCoreAndRouterShareOneFile)
{
    const std::string file = settingsFolder / "TraceCntrl-Armv7m3_0-ETB.xml";
    QX_KEL::uConfig stopOnFull(QX_KEL::uConfig::kXml);
    RouterTarget().GetTraceConfiguration(stopOnFull);
    stopOnFull.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    RouterTarget().SetTraceConfiguration(stopOnFull);
    ASSERT_TRUE(route->_SaveConfiguration(file, error)) << error;

    // The router is switched to the other mode after saving. Without this step the last comparison
    // would hold even if _SetConfiguration never applied the file.
    QX_KEL::uConfig circular(QX_KEL::uConfig::kXml);
    RouterTarget().GetTraceConfiguration(circular);
    circular.SetVariable("CIRCULARBUFFER", "Circular buffer", "CHANNEL-SETUP");
    RouterTarget().SetTraceConfiguration(circular);
    ASSERT_TRUE(route->_SetConfiguration(file, error)) << error;
    QX_KEL::uConfig restored(QX_KEL::uConfig::kXml);
    RouterTarget().GetTraceConfiguration(restored);
    EXPECT_EQ(restored.GetVariable("CIRCULARBUFFER", "CHANNEL-SETUP").value, "Stop on buffer full");

    // Cleared so that the file name found below can only come from the call that fails here.
    error.clear();
    EXPECT_FALSE(route->_SetConfiguration(settingsFolder / "missing.xml", error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
}

TEST_F(CortexMTbrRoute, AttributesOfRouterCoreAndMemory)
{
    ASSERT_TRUE(Connect()) << error;
    const struct {
        const char* name;
        bool answered;
        const char* value;
    } cases[] = {
        {"ETB Size", true, "4096"},
        {"TargetMemoryAccessSize", true, "2"},
        {"TargetEndianity", true, "1"},
        {"Nothing", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        int32_t type = -1;
        // An unknown name returns false, leaves value as it was and puts the reason in error.
        ASSERT_EQ(route->_GetTraceAttribute(c.name, value, type, error), c.answered);
        EXPECT_EQ(value, c.value);
        if (!c.answered) {
            EXPECT_EQ(error, "Unknown attribute");
        }
    }
    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoder;
    EXPECT_TRUE(route->_GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error));
    EXPECT_EQ(dataFormat, 2);
    route->_Disconnect(record);
}

// Each failure point, repeated past the router's 32 ATB ids.
TEST_F(CortexMTbrRoute, AFailedConnectGivesBackEveryStepThatSucceeded)
{
    // Each row pairs a function that breaks one step of the connection with one that repairs it.
    // They are plain function pointers, so the lambdas capture nothing and get the fixture as an
    // argument.
    const struct {
        const char* name;
        void (*fail)(CortexMTbrRoute&);
        void (*mend)(CortexMTbrRoute&);
    } cases[] = {
        {"router claimed elsewhere", [](CortexMTbrRoute& test) { test.router->SetClaimTags(0x1); },
         [](CortexMTbrRoute& test) { test.router->SetClaimTags(0); }},
        {"replicator unreadable",
         [](CortexMTbrRoute& test) { test.replicator->FailReads(AtbReplicatorModel::kDevType); },
         [](CortexMTbrRoute& test) {
             // The read failure stays with the model, so mending means a new one. The old model is
             // destroyed first; a plain assignment would attach the new one while the old one was
             // still on the cell.
             test.replicator.reset();
             test.replicator = test.cells.Attach<AtbReplicatorModel>("DebugCellAtbRep_2");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail(*this);
        // With 32 ids in the pool, a loss of one id per failed attempt would empty it before the
        // 40 attempts are over. The attempts fail anyway, so the loss would show only in the count
        // below and in the final Connect.
        for (int attempt = 0; attempt < 40; ++attempt) {
            ASSERT_FALSE(Connect()) << attempt;
        }
        c.mend(*this);
        // Read after mending, because the first row sets a claim tag itself and takes it back
        // there. In the second row the 0 shows that the route dropped its own claim when the
        // connection failed.
        EXPECT_EQ(router->ClaimTags(), 0u);
        EXPECT_THAT(Manager().ActiveRoutes(), IsEmpty());
        EXPECT_EQ(FreeAtids(), 32u) << "the pool stays full";
        // A successful connection right after the failures shows that nothing they left behind
        // blocks the route. It is undone at once, so the next row starts from a disconnected
        // route.
        ASSERT_TRUE(Connect()) << error;
        route->_Disconnect(record);
    }
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
