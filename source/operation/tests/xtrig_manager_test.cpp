/*
 * Checks how the cross-trigger manager turns requests to halt, run or trigger components together
 * into active routes, shared channels and programmed trigger lines. A configure call looks up the
 * routes of the components, connects them to a channel and then programs the infrastructure; the
 * deconfigure calls undo this. Channel() gives the channel record as text, InfraCalls() the log of
 * hardware calls, and Links() what is still linked on one infrastructure component. Infrastructure
 * has to be made before routes can be programmed, and the log is cleared where only later calls
 * matter. Errors come back through a string which the tests empty between failures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xtrig_manager.h"
#include "xtrig_test_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Infrastructure types, used as the first half of a channel key and as the fourth field of a
// route. Channel numbers count separately for each type, so channel 0 exists in both.
constexpr int32_t kCti = 1;
constexpr int32_t kDsp = 2;

// ---------------------------------------------------------------------------
// Channels

using XtrigChannels = XtrigFixture;

TEST_F(XtrigChannels, EachInfrastructureTypeIsCountedOnceByItsFirstComponent)
{
    MakeInfrastructure();
    // If every CTI were counted, or the largest one, these 8 would show up as extra keys. Only the
    // first CTI counts, so the CTI type stays at 4 channels.
    Infra("Cti_1")->Script().channelsWhenConnected = 8;
    std::string error;
    ASSERT_TRUE(Infra("Cti_1")->XtrigInfraConnect(error)) << "a later CTI adds no channels, connected or not";

    std::vector<XTriggerManager_t::ChannelKey> keys;
    for (const auto& entry : Manager().Channels()) {
        keys.push_back(entry.first);
    }
    using Key = XTriggerManager_t::ChannelKey;
    // ElementsAre checks the order too: by type, then by index.
    EXPECT_THAT(keys, ElementsAre(Key(kCti, 0), Key(kCti, 1), Key(kCti, 2), Key(kCti, 3), Key(kDsp, 0),
                                  Key(kDsp, 1)));
    EXPECT_EQ(Channel(kCti, 0), "free");
    EXPECT_EQ(Channel(kDsp, 1), "free");
}

TEST_F(XtrigChannels, CtiChannel3IsTakenOnlyWhenTheDeviceReservesIt)
{
    for (const bool reserved : {true, false}) {
        UseDevice(XtrigTestComponents());
        // The reservation is set before the infrastructure is made, so it is in place when the
        // channels are first listed.
        device->SetCtiChannel3Reserved(reserved);
        MakeInfrastructure();
        EXPECT_EQ(Channel(kCti, 3), reserved ? "reserved" : "free") << reserved;
        // A reserved channel still exists but is not free: 4 in all, 3 of them free.
        EXPECT_EQ(Manager().CountChannels("ArmCore_0", true), reserved ? 3 : 4);
        EXPECT_EQ(Manager().CountChannels("ArmCore_0", false), 4);
    }
}

// The channel list is filled as infrastructure appears. New channels are added beside the old
// ones, and a channel in use keeps its owner and count.
TEST_F(XtrigChannels, LaterCallsAddOnlyNewChannelsAndKeepTheState)
{
    Target("Q5x_0");
    EXPECT_EQ(Manager().Channels().size(), 2u);
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("Q5x_0"), error);
    ASSERT_EQ(error, "");

    Target("Cti_0");
    // The 2 DSP channels from before plus 4 from the CTI make 6.
    EXPECT_EQ(Manager().Channels().size(), 6u) << "the CTI made since joins";
    EXPECT_EQ(Manager().Channels().size(), 6u) << "nothing new";
    EXPECT_EQ(Channel(kDsp, 0), "type 0 sync 0 trigger - count 2");

    // Configuring the halt below connects the CTI, and from then on the count read from its driver
    // holds. The type grows from 4 to 6 channels, so index 5 comes into being.
    Infra("Cti_0")->Script().channelsWhenConnected = 6;
    Manager().ConfigureSyncHalt(1, Source("ArmCore_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 5), "free") << "the connected CTI counts what its driver read";
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 1 trigger - count 2");
}

// The count follows from the infrastructure types a component's routes lead to. Halting an ARM
// core takes a CTI channel only, so Q5x_0 still has both of its channels free. A name without such
// routes counts 0 and is no error.
TEST_F(XtrigChannels, CountChannelsCountsTheTypesOfTheComponentsRoutes)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    const struct {
        const char* name;
        bool onlyFree;
        int count;
    } cases[] = {
        {"ArmCore_0", false, 4}, {"ArmCore_0", true, 2}, {"Q5x_0", true, 2}, {"Tbr_0", false, 4},
        {"SystemStm", false, 0}, {"Nothing", false, 0}, {"ArmCluster", false, 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Manager().CountChannels(testCase.name, testCase.onlyFree), testCase.count)
            << testCase.name << " " << testCase.onlyFree;
    }
}

// Without infrastructure no channel can be allocated, so both requests are refused as unsupported.
TEST_F(XtrigChannels, ADeviceWithoutInfrastructureHasNoChannels)
{
    UseDevice(XtrigTestComponentsWithoutInfrastructure());
    EXPECT_THAT(Manager().Channels(), IsEmpty());

    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Global breakpoint not supported for ArmCore_0.");
    error.clear();
    Manager().ConfigureSyncRun(Source("ArmCore_1"), error);
    EXPECT_EQ(error, "Sync run not supported for ArmCore_1.");

    // A plain trigger object is not a target and has no name to report, so the message speaks of
    // the current configuration, just as it does for a null pointer.
    XTrigger_t notATarget(kArmCore0Id);
    error.clear();
    Manager().ConfigureSyncHalt(0, &notATarget, error);
    EXPECT_EQ(error, "Global breakpoint not supported for current configuration.");
    error.clear();
    Manager().ConfigureSyncRun(nullptr, error);
    EXPECT_EQ(error, "Sync run not supported for current configuration.");
}

// ---------------------------------------------------------------------------
// Sync halt

using XtrigSyncHalt = XtrigFixture;

// Cores of one sync group meet on the same channel number, each through its own CTI. The channel's
// count is the number of routes on it, two for each core: the trigger-in that reports a halt and
// the trigger-out that requests one.
TEST_F(XtrigSyncHalt, CoresOfOneGroupShareAChannelAndAnotherGroupTakesAnother)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 2") << "halt event and halt request";

    Manager().ConfigureSyncHalt(0, Source("ArmCore_1"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 4");
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_0 program on channel 0 trigger-in 0",
                                          "target Cti_0 program on channel 0 trigger-out 0",
                                          "target Cti_1 program on channel 0 trigger-in 0",
                                          "target Cti_1 program on channel 0 trigger-out 0"));

    // Only this core's two routes go. The count drops from 4 to 2 and the channel stays with group
    // 0, because ArmCore_0 still uses it.
    Manager().DeconfigureSyncHalt(0, Source("ArmCore_1"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 2");
    // Channel 0 still belongs to group 0, so group 1 gets the next free one.
    Manager().ConfigureSyncHalt(1, Source("ArmCore_1"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 1), "type 0 sync 1 trigger - count 2");
    // The DSP core's routes use DSP channels, so a third group starts again at index 0 there.
    Manager().ConfigureSyncHalt(2, Source("Q5x_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kDsp, 0), "type 0 sync 2 trigger - count 2");

    Manager().DeconfigureSyncHalt(0, Source("ArmCore_0"), error);
    Manager().DeconfigureSyncHalt(1, Source("ArmCore_1"), error);
    Manager().DeconfigureSyncHalt(2, Source("Q5x_0"), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(AllChannelsFree());
    EXPECT_THAT(Infra("Cti_1")->Links(), IsEmpty());
    EXPECT_THAT(Infra("Q5x_0")->Links(), IsEmpty());
}

// The same two trigger lines can be linked to several channels at once, so removing one group must
// unlink only that group's channel.
TEST_F(XtrigSyncHalt, OneCoreInTwoGroupsProgramsTheChannelOfEach)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    Manager().ConfigureSyncHalt(1, Source("ArmCore_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_THAT(Infra("Cti_0")->Links(),
                ElementsAre("channel 0 trigger-in 0", "channel 0 trigger-out 0", "channel 1 trigger-in 0",
                            "channel 1 trigger-out 0"));

    Manager().DeconfigureSyncHalt(1, Source("ArmCore_0"), error);
    EXPECT_THAT(Infra("Cti_0")->Links(), ElementsAre("channel 0 trigger-in 0", "channel 0 trigger-out 0"));
    EXPECT_EQ(Channel(kCti, 1), "free");
}

// Three groups use up channels 0 to 2, which leaves only channel 3 for the fourth. If the device
// reserves it, no channel is found and the request is unsupported. If not, it is allocated, but
// the CTI refuses to program it and the allocation is taken back.
TEST_F(XtrigSyncHalt, AFourthGroupFindsNoChannelWhenChannel3IsReserved)
{
    const struct {
        bool reserved;
        const char* error;
    } cases[] = {
        {true, "Global breakpoint not supported for ArmCore_1."},
        {false, "Route programming failed: Cti_1: Channel 3 reserved for A53 execution."},
    };
    for (const auto& testCase : cases) {
        UseDevice(XtrigTestComponents());
        device->SetCtiChannel3Reserved(testCase.reserved);
        MakeInfrastructure();
        std::string error;
        int32_t group = 0;
        Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
        Manager().ConfigureSyncHalt(1, Source("ArmCore_1"), error);
        // Fills channel 2 with a different kind of user, since single triggers draw on the same
        // channels as sync halt.
        Manager().ConfigureTrigger({Source("ArmCore_0"), Source("Tpiu_0")}, 3, group, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(Channel(kCti, 2), "type 3 sync - trigger 0 count 2");

        Manager().ConfigureSyncHalt(2, Source("ArmCore_1"), error);
        EXPECT_EQ(error, testCase.error);
        EXPECT_EQ(Channel(kCti, 3), testCase.reserved ? "reserved" : "free") << "nothing kept";
    }
}

TEST_F(XtrigSyncHalt, AMissingHalfOfThePairKeepsTheOtherActive)
{
    // The position in this table is what the messages print. ArmCore_0 has its halt event at 1 and
    // its run event at 2 but no request route, while Q5x_0 has only a request route, at 0.
    const std::vector<XTriggerRoute_t> routes = {
        {1, 14, kQ5xId, kDsp, kQ5xId, 0, 0},
        {0, 0, kArmCore0Id, kCti, kCti0Id, 0, 0},
        {0, 1, kArmCore0Id, kCti, kCti0Id, 1, 0},
    };
    UseDevice(XtrigTestComponents(), routes);
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(4, Source("ArmCore_0"), error);
    // Function 0 was found at table position 1; function 14 has no route, and the large number is
    // what gets printed for that.
    EXPECT_EQ(error, "Insufficient resources to configure channel (index 0 = 1;index 14 = 3131760093;)");
    // An incomplete pair differs from a programming failure: the half that was found stays active
    // and nothing is programmed, so the caller still has to deconfigure.
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 4 trigger - count 1") << "kept until deconfigured";
    EXPECT_THAT(InfraCalls(), IsEmpty());

    error.clear();
    Manager().ConfigureSyncHalt(4, Source("Q5x_0"), error);
    EXPECT_EQ(error, "Insufficient resources to configure channel (index 0 = 3131760093;index 14 = 0;)");
    error.clear();
    Manager().ConfigureSyncRun(Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Insufficient resources to configure channel (index 1 = 2;index 15 = 3131760093;)");

    error.clear();
    // These calls release the single routes kept by the three incomplete requests; without them
    // the channels would stay taken.
    Manager().DeconfigureSyncHalt(4, Source("ArmCore_0"), error);
    Manager().DeconfigureSyncHalt(4, Source("Q5x_0"), error);
    Manager().DeconfigureSyncRun(Source("ArmCore_0"), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(AllChannelsFree());
}

// When programming fails, everything this call activated is released, including lines linked
// before the failure.
TEST_F(XtrigSyncHalt, FailedProgrammingReleasesTheRoutesOfTheCall)
{
    MakeInfrastructure();
    Infra("Cti_0")->Script().programFailure = "CSCTI driver error";
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Route programming failed: Cti_0: CSCTI driver error");
    EXPECT_TRUE(AllChannelsFree());

    // The request line refused after the event line was linked: the event
    // line is unlinked again.
    const std::vector<XTriggerRoute_t> routes = {
        {0, 0, kArmCore0Id, kCti, kCti0Id, 0, 0},
        {1, 14, kArmCore0Id, kCti, kCti0Id, kXTriggerUnset, 0},
    };
    // The second route has no trigger line, so the CTI accepts the first route and refuses the
    // second, leaving a half-programmed pair to undo.
    UseDevice(XtrigTestComponents(), routes);
    MakeInfrastructure();
    calls->Clear();
    error.clear();
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Route programming failed: Cti_0: Invalid trigger index.");
    // The middle call is the refused one, logged without a trigger because its index is unset.
    // Only the line that was linked gets a program-off call.
    EXPECT_THAT(InfraCalls(" Cti_0 program "), ElementsAre("target Cti_0 program on channel 0 trigger-in 0",
                                                          "target Cti_0 program on channel 0",
                                                          "target Cti_0 program off channel 0 trigger-in 0"));
    EXPECT_THAT(Infra("Cti_0")->Links(), IsEmpty());
    EXPECT_TRUE(AllChannelsFree());
}

TEST_F(XtrigSyncHalt, InfrastructureNotMadeYetFailsTheProgramming)
{
    // Making one CTI is enough for CTI channels to exist, but the routes of ArmCore_1 lead to
    // Cti_1. Allocation therefore succeeds and only the programming fails, with no detail after
    // the colon.
    Target("Cti_0");
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_1"), error);
    EXPECT_EQ(error, "Route programming failed: ");
    EXPECT_TRUE(AllChannelsFree());
}

TEST_F(XtrigSyncHalt, DeconfigureMessages)
{
    MakeInfrastructure();
    std::string error;
    Manager().DeconfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Unable to find active routes to deconfigure.");
    error.clear();
    Manager().DeconfigureSyncRun(Source("ArmCore_0"), error);
    EXPECT_EQ(error, "") << "nothing to say for sync run";

    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    // Routes are matched by core and sync group together, so the halt configured for group 0 is
    // not found under group 1 and stays active.
    Manager().DeconfigureSyncHalt(1, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Unable to find active routes to deconfigure.") << "another group";

    error.clear();
    // With the component gone the lines cannot be unlinked. That is reported, but the bookkeeping
    // is still released, or the channel would stay taken for good.
    DestroyTarget("Cti_0");
    Manager().DeconfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "Unable to deprogram hardware (infrastructue not found).");
    EXPECT_TRUE(AllChannelsFree()) << "the routes go all the same";

    error.clear();
    // A null pointer and an object that is not a target both return early, without even the
    // message about missing routes.
    Manager().DeconfigureSyncHalt(0, nullptr, error);
    XTrigger_t notATarget(kArmCore0Id);
    Manager().DeconfigureSyncHalt(0, &notATarget, error);
    EXPECT_EQ(error, "") << "nothing done without a target";
}

// A driver error while unlinking is not reported, unlike infrastructure that is gone. In both
// cases the channels are freed.
TEST_F(XtrigSyncHalt, DeprogrammingFailuresStillReleaseTheRoutes)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    Infra("Cti_0")->Script().programFailure = "CSCTI driver error";
    Manager().DeconfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(AllChannelsFree());
}

// Configuring a core twice finds its routes active already: each refused
// activation says so, and the connection it made is taken back.
TEST_F(XtrigSyncHalt, ARefusedActivationLeavesTheConnectionCountUnchanged)
{
    // Each function has two possible routes: positions 0 and 1 lead to Cti_0, positions 2 and 3 to
    // Cti_1. One configure call uses only the first pair, hence a count of 2.
    const std::vector<XTriggerRoute_t> routes = {
        {0, 0, kArmCore0Id, kCti, kCti0Id, 0, 0},
        {1, 14, kArmCore0Id, kCti, kCti0Id, 0, 0},
        {0, 0, kArmCore0Id, kCti, kCti1Id, 0, 0},
        {1, 14, kArmCore0Id, kCti, kCti1Id, 0, 0},
    };
    UseDevice(XtrigTestComponents(), routes);
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 2");

    calls->Clear();
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    // Routes 0 and 1 are both refused, but the string keeps only the last refusal, the one for
    // route 1.
    EXPECT_EQ(error, "Unable to activate route (channel_index = 0;ch_alloc_type = 0route_index = 1");
    // 2 from the first call plus 2 for the new routes makes 4. Had the refused routes kept their
    // connections, it would be 6 and the channel could not return to free later.
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 4") << "routes 2 and 3 only";
    EXPECT_THAT(InfraCalls(), IsEmpty()) << "not programmed after the refusal";

    // One deconfigure call releases all four routes, whichever configure call activated them.
    error.clear();
    Manager().DeconfigureSyncHalt(0, Source("ArmCore_0"), error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(AllChannelsFree());
}

// ---------------------------------------------------------------------------
// Sync run

using XtrigSyncRun = XtrigFixture;

// Sync run has no groups: all cores join one channel, shown with "-" for both owners, and it is
// freed when its last route goes. Here that is channel 1, because the sync halt already holds
// channel 0.
TEST_F(XtrigSyncRun, CoresShareOneChannelUntilTheLastIsDeconfigured)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    Manager().ConfigureSyncRun(Source("ArmCore_0"), error);
    Manager().ConfigureSyncRun(Source("ArmCore_1"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Channel(kCti, 1), "type 1 sync - trigger - count 4");
    EXPECT_THAT(InfraCalls(" channel 1 "), ElementsAre("target Cti_0 program on channel 1 trigger-in 1",
                                                      "target Cti_0 program on channel 1 trigger-out 1",
                                                      "target Cti_1 program on channel 1 trigger-in 1",
                                                      "target Cti_1 program on channel 1 trigger-out 1"));

    Manager().DeconfigureSyncRun(Source("ArmCore_0"), error);
    EXPECT_EQ(Channel(kCti, 1), "type 1 sync - trigger - count 2");
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 2") << "sync halt stays";
    Manager().DeconfigureSyncRun(Source("ArmCore_1"), error);
    EXPECT_EQ(Channel(kCti, 1), "free");
    EXPECT_EQ(error, "");

    // The DSP core has routes for sync halt but none for sync run.
    Manager().ConfigureSyncRun(Source("Q5x_0"), error);
    EXPECT_EQ(error, "Sync run not supported for Q5x_0.");
}

// The component passed in does not narrow the work: the sync-halt routes of every group are
// acknowledged. Sync-run routes are left out, although ArmCore_0 has them here.
TEST_F(XtrigSyncRun, AckSyncHaltAcknowledgesEverySyncHaltRoute)
{
    MakeInfrastructure();
    std::string error;
    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    Manager().ConfigureSyncHalt(1, Source("ArmCore_1"), error);
    Manager().ConfigureSyncRun(Source("ArmCore_0"), error);
    ASSERT_EQ(error, "");

    EXPECT_TRUE(Manager().AckSyncHalt(Source("Tbr_0"), error)) << "whatever component is named";
    EXPECT_THAT(InfraCalls(" ack "),
                ElementsAre("target Cti_0 ack channel 0 trigger 0", "target Cti_0 ack channel 0 trigger 0",
                            "target Cti_1 ack channel 1 trigger 0", "target Cti_1 ack channel 1 trigger 0"));

    Infra("Cti_1")->Script().ackFailureCode = 7;
    EXPECT_FALSE(Manager().AckSyncHalt(Source("ArmCore_0"), error));
    EXPECT_EQ(error, "Error clearing CTIINTACK (CSCTI driver error = 7).");

    Infra("Cti_1")->Script().ackFailureCode = 0;
    error.clear();
    // Adds a route whose infrastructure cannot acknowledge; that one route makes the overall
    // result false even though the CTIs succeed again.
    Manager().ConfigureSyncHalt(2, Source("Q5x_0"), error);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(Manager().AckSyncHalt(nullptr, error)) << "the DSP core cannot acknowledge";
}

// ---------------------------------------------------------------------------
// Single cross-triggers

using XtrigTrigger = XtrigFixture;

TEST_F(XtrigTrigger, EachKindLinksBothEndsToOneChannelOfItsGroup)
{
    const struct {
        // Selects which event is tied to which reaction. Kinds 2 and 3 need two components and end
        // at trigger-out 2 or 3 of Cti_2; kinds 4 to 7 need one core and tie the trigger-in of the
        // same number to its halt request.
        int32_t kind;
        // The order of the components does not matter: kind 3 names Tpiu_0 first, yet the core's
        // trigger-in is still programmed first.
        std::vector<const char*> components;
        std::vector<std::string> programs;
    } cases[] = {
        {2, {"ArmCore_0", "Tbr_0"},
         {"target Cti_0 program on channel 0 trigger-in 0", "target Cti_2 program on channel 0 trigger-out 2"}},
        {3, {"Tpiu_0", "ArmCore_1"},
         {"target Cti_1 program on channel 0 trigger-in 0", "target Cti_2 program on channel 0 trigger-out 3"}},
        {4, {"ArmCore_1"},
         {"target Cti_1 program on channel 0 trigger-in 4", "target Cti_1 program on channel 0 trigger-out 0"}},
        {5, {"ArmCore_0"},
         {"target Cti_0 program on channel 0 trigger-in 5", "target Cti_0 program on channel 0 trigger-out 0"}},
        {6, {"ArmCore_0"},
         {"target Cti_0 program on channel 0 trigger-in 6", "target Cti_0 program on channel 0 trigger-out 0"}},
        {7, {"ArmCore_0"},
         {"target Cti_0 program on channel 0 trigger-in 7", "target Cti_0 program on channel 0 trigger-out 0"}},
    };
    for (const auto& testCase : cases) {
        // A new device for each kind, so that every row starts with free channels and gets group 0
        // on channel 0.
        UseDevice(XtrigTestComponents());
        MakeInfrastructure();
        std::vector<XTrigger_t*> components;
        for (const char* name : testCase.components) {
            components.push_back(Source(name));
        }
        calls->Clear();
        std::string error;
        // Starts at -1 so that the expected 0 proves the call wrote the group.
        int32_t group = -1;
        Manager().ConfigureTrigger(components, testCase.kind, group, error);
        EXPECT_EQ(error, "") << testCase.kind;
        EXPECT_EQ(group, 0);
        EXPECT_EQ(InfraCalls(), testCase.programs) << testCase.kind;
        EXPECT_EQ(Channel(kCti, 0), "type " + std::to_string(testCase.kind) + " sync - trigger 0 count 2");

        Manager().DeconfigureTrigger(group, error);
        EXPECT_EQ(error, "") << testCase.kind;
        EXPECT_TRUE(AllChannelsFree()) << testCase.kind;
        EXPECT_EQ(InfraCalls(" program off ").size(), 2u) << testCase.kind;
    }
}

TEST_F(XtrigTrigger, GroupsAreTheLowestFreeNumber)
{
    MakeInfrastructure();
    std::string error;
    int32_t group = -1;
    const auto configure = [&](int32_t kind, const char* core) {
        Manager().ConfigureTrigger({Source(core)}, kind, group, error);
        EXPECT_EQ(error, "") << kind << " " << core;
        return group;
    };
    EXPECT_EQ(configure(4, "ArmCore_0"), 0);
    EXPECT_EQ(configure(4, "ArmCore_1"), 1);
    EXPECT_EQ(Channel(kCti, 1), "type 4 sync - trigger 1 count 2") << "another group, another channel";
    // Group 1 is still active, so the next request shows that the gap at 0 is filled before 2 is
    // used.
    Manager().DeconfigureTrigger(0, error);
    EXPECT_EQ(configure(5, "ArmCore_0"), 0);

    Manager().DeconfigureTrigger(1, error);
    EXPECT_EQ(error, "");
    // The first call removed the group's routes, so the second finds nothing to deactivate and
    // fails.
    Manager().DeconfigureTrigger(1, error);
    EXPECT_EQ(error, "Failed to deactivate trigger group.");
    error.clear();
    EXPECT_EQ(Channel(kCti, 0), "type 5 sync - trigger 0 count 2") << "group 0 stays";
    EXPECT_EQ(configure(6, "ArmCore_1"), 1);
}

// The ends of one trigger are handled separately, each through the component it belongs to. The
// bool argument of IsTriggerOutActive decides whether the number means a trigger group (false) or
// a sync group (true).
TEST_F(XtrigTrigger, AcknowledgeAndTriggerOutStateByGroupAndBySyncGroup)
{
    MakeInfrastructure();
    std::string error;
    int32_t group = -1;
    Manager().ConfigureTrigger({Source("ArmCore_0"), Source("Tbr_0")}, 2, group, error);
    Manager().ConfigureSyncHalt(3, Source("ArmCore_1"), error);
    ASSERT_EQ(error, "");
    Infra("Cti_2")->Script().activeTriggerOuts = {2};

    // Having nothing to acknowledge counts as success, and no hardware call is made.
    EXPECT_TRUE(Manager().AcknowledgeTrigger(Source("Tbr_0"), 5)) << "nothing of group 5";
    EXPECT_THAT(InfraCalls(" ack "), IsEmpty());
    bool active = false;
    EXPECT_TRUE(Manager().IsTriggerOutActive(Source("Tbr_0"), 0, active, false, error));
    EXPECT_TRUE(active);
    EXPECT_TRUE(Manager().AcknowledgeTrigger(Source("Tbr_0"), 0));
    // Acknowledging clears the output, so the same query now succeeds with active set to false.
    // The return value says whether the state could be read, not what it is.
    EXPECT_TRUE(Manager().IsTriggerOutActive(Source("Tbr_0"), 0, active, false, error));
    EXPECT_FALSE(active);
    EXPECT_TRUE(Manager().AcknowledgeTrigger(Source("ArmCore_0"), 0));
    EXPECT_THAT(InfraCalls(" ack "),
                ElementsAre("target Cti_2 ack channel 0 trigger 2", "target Cti_0 ack channel 0 trigger 0"));

    // In this group the core holds the trigger-in end, and an input has no output state to read.
    EXPECT_FALSE(Manager().IsTriggerOutActive(Source("ArmCore_0"), 0, active, false, error)) << "no output";
    EXPECT_FALSE(Manager().IsTriggerOutActive(Source("ArmCore_1"), 3, active, false, error)) << "no trigger group 3";
    Infra("Cti_1")->Script().activeTriggerOuts = {0};
    active = false;
    EXPECT_TRUE(Manager().IsTriggerOutActive(Source("ArmCore_1"), 3, active, true, error));
    EXPECT_TRUE(active);
    // A failed read returns false and leaves the error text empty, while infrastructure that is
    // gone does give a message.
    Infra("Cti_1")->Script().stateReadFails = true;
    EXPECT_FALSE(Manager().IsTriggerOutActive(Source("ArmCore_1"), 3, active, true, error));
    EXPECT_EQ(error, "");

    DestroyTarget("Cti_2");
    EXPECT_FALSE(Manager().IsTriggerOutActive(Source("Tbr_0"), 0, active, false, error));
    EXPECT_EQ(error, "Unable to check trigger out status (index = 2).");
    EXPECT_FALSE(Manager().AcknowledgeTrigger(Source("Tbr_0"), 0));
    Infra("Cti_0")->Script().ackFailureCode = 3;
    EXPECT_FALSE(Manager().AcknowledgeTrigger(Source("ArmCore_0"), 0));

    error.clear();
    Manager().DeconfigureTrigger(0, error);
    EXPECT_EQ(error, "Unable to deprogram hardware (infrastructue not found).");
    EXPECT_EQ(Channel(kCti, 0), "free") << "the routes go all the same";
}

// Reapplying writes existing routes to the hardware again, without new allocation. Both group and
// component must match, so for Tbr_0 only its trigger-out is written and the core's end is left
// alone.
TEST_F(XtrigTrigger, ReapplyProgramsAgainOnlyTheGroupsRoutesFromTheComponent)
{
    MakeInfrastructure();
    std::string error;
    int32_t first = -1;
    int32_t second = -1;
    Manager().ConfigureTrigger({Source("ArmCore_0"), Source("Tbr_0")}, 2, first, error);
    Manager().ConfigureTrigger({Source("ArmCore_1")}, 4, second, error);
    ASSERT_EQ(error, "");
    calls->Clear();

    EXPECT_TRUE(Manager().ReapplyTrigger(Source("Tbr_0"), first));
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_2 program on channel 0 trigger-out 2"));
    calls->Clear();
    // No matching route is a success without hardware calls, as with acknowledging.
    EXPECT_TRUE(Manager().ReapplyTrigger(Source("Tbr_0"), second)) << "no route of that group starts there";
    EXPECT_TRUE(Manager().ReapplyTrigger(Source("ArmCore_1"), first));
    EXPECT_THAT(InfraCalls(), IsEmpty());

    Infra("Cti_2")->Script().programFailure = "CSCTI driver error";
    EXPECT_FALSE(Manager().ReapplyTrigger(Source("Tbr_0"), first));
    DestroyTarget("Cti_2");
    EXPECT_FALSE(Manager().ReapplyTrigger(Source("Tbr_0"), first)) << "its infrastructure is gone";
}

// A failed trigger gives its channels back but keeps its group number, so the next attempt in this
// test gets group 1 and not 0.
TEST_F(XtrigTrigger, FailedProgrammingReleasesTheRoutesAndKeepsTheGroup)
{
    MakeInfrastructure();
    Infra("Cti_2")->Script().programFailure = "CSCTI driver error";
    std::string error;
    int32_t group = -1;
    Manager().ConfigureTrigger({Source("ArmCore_0"), Source("Tbr_0")}, 2, group, error);
    EXPECT_EQ(error, "Route programming failed: Cti_2: CSCTI driver error");
    EXPECT_EQ(group, 0);
    EXPECT_TRUE(AllChannelsFree());
    EXPECT_THAT(Infra("Cti_0")->Links(), IsEmpty()) << "the linked end is unlinked again";

    // A missing component fails the step; the next ones are still tried.
    DestroyTarget("Cti_0");
    Infra("Cti_2")->Script().programFailure.clear();
    calls->Clear();
    error.clear();
    Manager().ConfigureTrigger({Source("ArmCore_0"), Source("Tbr_0")}, 2, group, error);
    EXPECT_EQ(error, "Route programming failed: ");
    EXPECT_EQ(group, 1);
    // The core's end could not be programmed, yet the second end was still linked, and then
    // unlinked again by the cleanup.
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_2 program on channel 0 trigger-out 2",
                                          "target Cti_2 program off channel 0 trigger-out 2"));
    EXPECT_TRUE(AllChannelsFree());
}

TEST_F(XtrigTrigger, MessagesOfRefusedRequests)
{
    MakeInfrastructure();
    std::string error;
    int32_t group = -1;
    // An unsupported kind is refused before a group is assigned, so group keeps its -1.
    Manager().ConfigureTrigger({Source("ArmCore_0")}, 8, group, error);
    EXPECT_EQ(error, "Only single channel configuration for non-SMP function is supported.");
    EXPECT_EQ(group, -1);

    error.clear();
    // Kind 2 needs a second component. The core's end is found, the other is not, and the call
    // fails after group 0 has been taken.
    Manager().ConfigureTrigger({Source("ArmCore_0")}, 2, group, error);
    EXPECT_EQ(error, "Unable to configure cross-triggering channel (index  = 2;index  = 3131760093;).");
    EXPECT_EQ(group, 0) << "the kind 8 request took no group";
    EXPECT_TRUE(AllChannelsFree());

    // Group 0 is already taken, so these 99 failing calls take groups 1 to 99 and use up the
    // range. Each failure replaces the previous text, which is why a single message is left.
    for (int call = 1; call < 100; ++call) {
        Manager().ConfigureTrigger({}, 3, group, error);
    }
    EXPECT_EQ(group, 99);
    EXPECT_EQ(error, "Unable to configure cross-triggering channel (index  = 3131760093;index  = 3131760093;).");
    // A complete request that would otherwise work; it fails only because no group number is left.
    Manager().ConfigureTrigger({Source("ArmCore_0")}, 4, group, error);
    EXPECT_EQ(error, "Unable to assign trigger group.");
    EXPECT_TRUE(AllChannelsFree());

    error.clear();
    Manager().DeconfigureTrigger(100, error);
    EXPECT_EQ(error, "Failed to deactivate trigger group.");
}

// ---------------------------------------------------------------------------
// Switching a component's routes

using XtrigTargetRoutes = XtrigFixture;

// Links or unlinks one component's lines while its routes stay active, so that it can be switched
// off and on without losing its channel.
TEST_F(XtrigTargetRoutes, EnableTargetRoutesProgramsTheComponentsActiveRoutes)
{
    MakeInfrastructure();
    std::string error;
    EXPECT_FALSE(Manager().EnableTargetRoutes(nullptr, false, error));
    EXPECT_EQ(error, "");

    Manager().ConfigureSyncHalt(0, Source("ArmCore_0"), error);
    Manager().ConfigureSyncHalt(0, Source("ArmCore_1"), error);
    calls->Clear();
    EXPECT_TRUE(Manager().EnableTargetRoutes(Source("ArmCore_1"), false, error));
    EXPECT_TRUE(Manager().EnableTargetRoutes(Source("ArmCore_1"), true, error));
    EXPECT_EQ(error, "");
    // Only Cti_1 is touched; ArmCore_0 shares channel 0 through its own CTI and stays linked.
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_1 program off channel 0 trigger-in 0",
                                          "target Cti_1 program off channel 0 trigger-out 0",
                                          "target Cti_1 program on channel 0 trigger-in 0",
                                          "target Cti_1 program on channel 0 trigger-out 0"));
    EXPECT_EQ(Channel(kCti, 0), "type 0 sync 0 trigger - count 4") << "the routes stay active";

    DestroyTarget("Cti_1");
    // Without its infrastructure the component cannot be switched, and the message names the route
    // that failed.
    EXPECT_FALSE(Manager().EnableTargetRoutes(Source("ArmCore_1"), false, error));
    EXPECT_EQ(error, "Unable to disable crosstrigger (route index = 10).");
}

// ---------------------------------------------------------------------------
// Channel records

TEST(XtrigChannel, ConnectionsShareByOwnerAndFreeAtZero)
{
    // A channel is shared only by the same allocation type and, for sync halt, the same group.
    // Refused connections are not counted, so two successful connects need exactly two disconnects
    // before the channel is free.
    XTriggerChannel_t channel(kCti, 0);
    EXPECT_TRUE(channel.Connect(XTriggerChannel_t::kSyncHalt, 5));
    EXPECT_FALSE(channel.Connect(XTriggerChannel_t::kSyncHalt, 6));
    EXPECT_FALSE(channel.Connect(2, 5));
    EXPECT_TRUE(channel.Connect(XTriggerChannel_t::kSyncHalt, 5));
    channel.Disconnect();
    channel.Disconnect();
    EXPECT_TRUE(channel.free);
    EXPECT_EQ(channel.allocationType, XTriggerChannel_t::kFree);
    EXPECT_EQ(channel.syncGroup, kXTriggerUnset);
    // A further disconnect would take the count below zero, so it throws. The explicit try block
    // allows the text to be compared as well as the exception type.
    try {
        channel.Disconnect();
        ADD_FAILURE() << "no connection left";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Attempting to remove non-existant connection to cross-triggering channel.");
    }

    EXPECT_TRUE(channel.Connect(XTriggerChannel_t::kSyncRun, -1));
    // The differing owner numbers -1 and 9 are ignored for sync run and are not stored, so
    // triggerGroup stays unset.
    EXPECT_TRUE(channel.Connect(XTriggerChannel_t::kSyncRun, 9)) << "sync run shares without owner";
    EXPECT_EQ(channel.triggerGroup, kXTriggerUnset);
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
