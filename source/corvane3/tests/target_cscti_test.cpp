/*
 * Drives the cross-trigger target against a register model of its CTI and checks which words reach
 * the registers and which error text comes back. The fixture attaches the model to a cell
 * component and fetches the target of the same name, so a call on the target ends in registers
 * that a test can read, preset or make fail. Programming and connecting both open the driver and
 * add to one connection count, while acknowledges and state queries need it open beforehand. The
 * last test puts the device's trigger manager on top and follows one trigger through two CTIs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "corvane3_testing/cell_fixture.h"
#include "ip_testing/coresight_cell_model.h"
#include "target_cscti.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::CoreSightCellModel;
using IpTesting::CrossTriggerModel;
using ::testing::IsEmpty;

constexpr const char* kCti = "DebugCellCsCti_0";

class TargetCsCti : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies use target
        // without checking it for null.
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    // Whether the driver is open: an acknowledge reaches it only then.
    bool Connected()
    {
        // Any other failure still counts as connected, since the driver had to be reached to
        // produce it. When open, the probe really sends an acknowledge for trigger 0. The local
        // string keeps the fixture's error untouched.
        std::string ackError;
        return target->XtrigAck(0, 0, ackError) || ackError != "CsCti not connected";
    }

    // Declared first because the two members below are initialised from it; it is also destroyed
    // last, after the model.
    Testing::CellFixture cells;
    std::unique_ptr<CrossTriggerModel> cti = cells.Attach<CrossTriggerModel>(kCti);
    TargetCsCti_t* target = cells.Get<TargetCsCti_t>(kCti);
    std::string error;
};

// No test step connects beforehand: programming opens the driver by itself.
TEST_F(TargetCsCti, ProgrammingMapsTheOneTriggerThatIsSet)
{
    const struct {
        int32_t triggerIn;
        int32_t triggerOut;
        // The enable register that belongs to the trigger number which is set; the other number
        // stays kXTriggerUnset.
        uint32_t mappedRegister;
    } routes[] = {
        {2, kXTriggerUnset, CrossTriggerModel::InEn(2)},
        {kXTriggerUnset, 5, CrossTriggerModel::OutEn(5)},
    };
    for (const auto& route : routes) {
        EXPECT_TRUE(target->XtrigInfraProgram(true, 1, route.triggerIn, route.triggerOut, error)) << error;
        // The register holds a mask of channels, so channel 1 shows as 1 << 1 = 0x2.
        EXPECT_EQ(cti->Word(route.mappedRegister), 0x2u);
        EXPECT_EQ(cti->Control(), 1u);
        EXPECT_TRUE(target->XtrigInfraProgram(false, 1, route.triggerIn, route.triggerOut, error)) << error;
        // Unprogramming with the same numbers takes the channel bit out again, leaving the word
        // empty for the next route.
        EXPECT_EQ(cti->Word(route.mappedRegister), 0u);
    }
    EXPECT_TRUE(error.empty()) << error;
}

// Exactly one of the two trigger numbers must be set, so both unset and both set are refused.
// Channel 3 is refused in either direction, even with a valid trigger.
TEST_F(TargetCsCti, RefusedProgrammingWritesNothing)
{
    const struct {
        int32_t channel;
        int32_t triggerIn;
        int32_t triggerOut;
        const char* error;
    } refusals[] = {
        {1, kXTriggerUnset, kXTriggerUnset, "Invalid trigger index."},
        {1, 2, 5, "Invalid trigger index."},
        {3, 2, kXTriggerUnset, "Channel 3 reserved for A53 execution."},
        {3, kXTriggerUnset, 5, "Channel 3 reserved for A53 execution."},
    };
    // Connecting ahead of the mark keeps accesses made while opening out of the write check below.
    ASSERT_TRUE(target->XtrigInfraConnect(error)) << error;
    const std::size_t mark = cells.Mark();
    for (const auto& refusal : refusals) {
        // Cleared on each pass so that the text of the previous row cannot satisfy the comparison.
        error.clear();
        EXPECT_FALSE(target->XtrigInfraProgram(true, refusal.channel, refusal.triggerIn, refusal.triggerOut, error));
        EXPECT_EQ(error, refusal.error);
    }
    EXPECT_THAT(cells.Writes(mark), IsEmpty());

    // A refusal of the interface itself is only logged.
    cti->FailWrites(CrossTriggerModel::InEn(1));
    error.clear();
    // Valid arguments this time, so the call gets as far as the failing register. It returns
    // false, and the caller's error string stays empty.
    EXPECT_FALSE(target->XtrigInfraProgram(true, 0, 1, kXTriggerUnset, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(target->XtrigInfraProgram(true, 4, 1, kXTriggerUnset, error));  // beyond the 4 channels
    EXPECT_EQ(error, "");
}

// Programming and the explicit connect make two connections. The first disconnect leaves one and
// the driver open, the second closes it, and a third changes nothing.
TEST_F(TargetCsCti, ConnectionsAreCountedProgrammingsOneIncluded)
{
    EXPECT_TRUE(target->XtrigInfraProgram(true, 0, 0, kXTriggerUnset, error)) << error;
    EXPECT_TRUE(target->XtrigInfraConnect(error)) << error;
    target->XtrigInfraDisconnect();
    EXPECT_TRUE(Connected());
    target->XtrigInfraDisconnect();
    EXPECT_FALSE(Connected());
    target->XtrigInfraDisconnect();  // nothing left to undo
    EXPECT_FALSE(Connected());
}

TEST_F(TargetCsCti, TheChannelCountIsFourUntilTheInterfaceTellsItsOwn)
{
    cti->SetWord(CoreSightCellModel::kDevId, 0x00080800);  // 8 channels, 8 triggers
    EXPECT_EQ(target->GetXtrigInfraType(), 1);
    // Before the first connection the answer is the default of 4, even though the model already
    // holds a different device ID.
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 4);
    ASSERT_TRUE(target->XtrigInfraConnect(error)) << error;
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 8);
    target->XtrigInfraDisconnect();
    // The count read while connected is kept after the driver closes; it does not fall back to 4.
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 8);
}

TEST_F(TargetCsCti, AcknowledgeNeedsAConnectionAndReportsTheDriverCode)
{
    EXPECT_FALSE(target->XtrigAck(0, 3, error));
    EXPECT_EQ(error, "CsCti not connected");

    ASSERT_TRUE(target->XtrigInfraConnect(error)) << error;
    // The second argument selects the trigger, and its bit is written: 1 << 3 = 0x8.
    EXPECT_TRUE(target->XtrigAck(0, 3, error)) << error;
    EXPECT_EQ(cti->Word(CrossTriggerModel::kCtiIntAck), 0x8u);
    // Triggers run from 0 to 7 here, so 8 is refused with code 82. The failing write further down
    // gives code 5, which shows that the driver's own code is carried into the text.
    EXPECT_FALSE(target->XtrigAck(0, 8, error));
    EXPECT_EQ(error, "Error clearing CTIINTACK (CSCTI driver error = 82).");
    cti->FailWrites(CrossTriggerModel::kCtiIntAck);
    EXPECT_FALSE(target->XtrigAck(0, 3, error));
    EXPECT_EQ(error, "Error clearing CTIINTACK (CSCTI driver error = 5).");
}

TEST_F(TargetCsCti, StateQueriesAndTheRegisterReadNeedTheDriver)
{
    bool active = true;
    EXPECT_FALSE(target->XtrigInfraIsTrigInActive(0, active));
    EXPECT_FALSE(target->XtrigInfraReadRegisters());

    ASSERT_TRUE(target->XtrigInfraConnect(error)) << error;
    // Each status register gets a different single bit, so a query that reads the wrong register
    // finds its index inactive and fails the loop below.
    cti->SetWord(CrossTriggerModel::kCtiTrigInStatus, 0x1);
    cti->SetWord(CrossTriggerModel::kCtiTrigOutStatus, 0x2);
    cti->SetWord(CrossTriggerModel::kCtiChInStatus, 0x4);
    cti->SetWord(CrossTriggerModel::kCtiChOutStatus, 0x8);
    const struct {
        bool (TargetCsCti_t::*query)(int32_t, bool&);
        int32_t activeIndex;
    } queries[] = {
        {&TargetCsCti_t::XtrigInfraIsTrigInActive, 0},
        {&TargetCsCti_t::XtrigInfraIsTrigOutActive, 1},
        {&TargetCsCti_t::XtrigInfraIsChannelInActive, 2},
        {&TargetCsCti_t::XtrigInfraIsChannelOutActive, 3},
    };
    for (const auto& query : queries) {
        // Preset to the opposite of the expected answer, so the query has to write the result
        // itself.
        active = false;
        EXPECT_TRUE((target->*query.query)(query.activeIndex, active));
        EXPECT_TRUE(active);
        // Asks for an index whose bit is clear: 1 for the first query, 0 for the other three. The
        // call still succeeds and must turn active back to false.
        EXPECT_TRUE((target->*query.query)(query.activeIndex == 0 ? 1 : 0, active));
        EXPECT_FALSE(active);
    }
    active = true;
    EXPECT_FALSE(target->XtrigInfraIsTrigInActive(8, active));  // beyond the 8 triggers
    // A refused index leaves the output argument as it was.
    EXPECT_TRUE(active);
    EXPECT_FALSE(target->XtrigInfraIsChannelOutActive(4, active));
    EXPECT_TRUE(target->XtrigInfraReadRegisters());
    // One unreadable register is enough to make the whole register read fail.
    cti->FailReads(CrossTriggerModel::OutEn(7));
    EXPECT_FALSE(target->XtrigInfraReadRegisters());
}

TEST_F(TargetCsCti, AFailedOpenLeavesTheTargetDisconnected)
{
    cti->SetLock(CoreSightCellModel::Lock::StaysLocked);
    EXPECT_FALSE(target->XtrigInfraConnect(error));
    EXPECT_EQ(error, "IP locked");
    // Programming tries to open the driver as well, so it fails on the same lock and leaves no
    // connection behind.
    EXPECT_FALSE(target->XtrigInfraProgram(true, 0, 0, kXTriggerUnset, error));
    EXPECT_FALSE(Connected());
    // The failed open never replaced the default channel count.
    EXPECT_EQ(target->GetXtrigInfraNumChannels(error), 4);

    // In a cell without an adapter the target can still be fetched; the absence shows up when it
    // connects.
    Testing::CellFixture noAdapter(false);
    auto* unreachable = noAdapter.Get<TargetCsCti_t>(kCti);
    ASSERT_NE(unreachable, nullptr) << noAdapter.Error();
    EXPECT_FALSE(unreachable->XtrigInfraConnect(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for CsDap_0for CSCTI access");
}

// The device's cross-trigger manager over the CTI targets: a trace buffer
// router triggered when a core halts.
TEST(CrossTriggerManagerOverCsCti, ATriggerOfKindTwoLinksTheCoreHaltToTheRouterTrigger)
{
    constexpr const char* kCoreCti = "CoreBayCsCti_0";   // the halted line of Armv8a_0 enters on trigger 0
    constexpr const char* kRouterCti = "DebugCellCsCti_0";  // the trigger of DebugCellTbr_0 leaves on trigger 1
    Testing::CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto coreCti = cells.Attach<CrossTriggerModel>(kCoreCti);
    auto routerCti = cells.Attach<CrossTriggerModel>(kRouterCti);
    ASSERT_NE(cells.Get<TargetCsCti_t>(kCoreCti), nullptr) << cells.Error();
    ASSERT_NE(cells.Get<TargetCsCti_t>(kRouterCti), nullptr) << cells.Error();

    std::string error;
    XTriggerManager_t* manager = cells.Device().GetXTriggerManager(error);
    ASSERT_NE(manager, nullptr) << error;
    int ctiChannels = 0;
    for (const auto& [key, channel] : manager->Channels()) {
        // The first part of a channel's key is the kind of infrastructure, so this counts the CTI
        // channels and passes over other kinds.
        ctiChannels += key.first == TargetCsCti_t::kCsCtiInfraType ? 1 : 0;
    }
    // Four in total although two CTIs are attached: a channel is shared between them, which is
    // what lets a trigger cross from one to the other.
    EXPECT_EQ(ctiChannels, 4);

    XTrigger_t core(cells.Device().GetComponentId("Armv8a_0"));
    XTrigger_t router(cells.Device().GetComponentId("DebugCellTbr_0"));
    int32_t group = kXTriggerUnset;
    manager->ConfigureTrigger({&core, &router}, 2, group, error);
    ASSERT_EQ(error, "");
    // One route per CTI: the core's trigger input onto the channel, and the channel onto the
    // router's trigger output.
    ASSERT_EQ(manager->ActiveRoutes().size(), 2u);
    // The manager picks the channel, so the expected mask is derived from its route; channel 2,
    // for example, would give 0x4. Both CTIs must carry the same bit or the halt would not reach
    // the router.
    const uint32_t channelBit = 1u << manager->ActiveRoutes()[0].channelNumber;
    EXPECT_EQ(coreCti->Word(CrossTriggerModel::InEn(0)), channelBit);
    EXPECT_EQ(routerCti->Word(CrossTriggerModel::OutEn(1)), channelBit);
    EXPECT_EQ(coreCti->Control(), 1u);
    EXPECT_EQ(routerCti->Control(), 1u);

    manager->DeconfigureTrigger(group, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(coreCti->Word(CrossTriggerModel::InEn(0)), 0u);
    EXPECT_EQ(routerCti->Word(CrossTriggerModel::OutEn(1)), 0u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
