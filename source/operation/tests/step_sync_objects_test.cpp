/*
 * Drives the sync-mode and step-past-breakpoint objects a device hands out and checks the answers,
 * the link programming calls and the channel state they leave behind. A test gets its objects by
 * target name, calls their operations and compares the texts returned, where an empty text means
 * success. The links and channel counts are read back through the fixture, since both kinds of
 * object act on the same cross-trigger state of one device. Call order matters: a route has to be
 * configured before it can be taken away, and a prepared step is followed by its finish.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "operation_side.h"
#include "step_sync_objects.h"
#include "xtrig_test_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Wraps the device's two getters so that a test names a target and receives an owned object. The
// fixture's device and recorded calls stay shared by the objects made in one test.
class StepAndSync : public XtrigFixture {
protected:
    std::unique_ptr<SyncModeDevice_t> SyncMode(const std::string& cpuName)
    {
        // The getter fills in the error text when it hands out nothing, so the text is printed
        // with the target's name if the check fails. A null is still returned after that, because
        // a fatal assertion cannot be used in a function that returns a value.
        std::string error;
        std::unique_ptr<SyncModeDevice_t> syncMode(device->GetSyncMode(cpuName, error));
        EXPECT_NE(syncMode, nullptr) << cpuName << ": " << error;
        return syncMode;
    }

    std::unique_ptr<StepPastBpDevice_t> StepPastBp(const std::string& cpuName)
    {
        // The same ownership as for sync mode: the raw pointer goes straight into a unique_ptr, so
        // the object is deleted when the test drops it.
        std::string error;
        std::unique_ptr<StepPastBpDevice_t> stepPastBp(device->GetStepPastBp(cpuName, error));
        EXPECT_NE(stepPastBp, nullptr) << cpuName << ": " << error;
        return stepPastBp;
    }
};

TEST_F(StepAndSync, TwoCoresHaltTogetherAndOneStepsPastABreakpoint)
{
    MakeInfrastructure();
    const auto core0 = SyncMode("Board/ArmCore_0");
    const auto core1 = SyncMode("Board/ArmCore_1");
    EXPECT_STREQ(core0->SetSyncHalt(true, 0), "");
    EXPECT_STREQ(core1->SetSyncHalt(true, 0), "");

    // A halt route takes two links per core: trigger-in lets the core's own halt reach the
    // channel, trigger-out lets the channel halt the core.
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_0 program on channel 0 trigger-in 0",
                                          "target Cti_0 program on channel 0 trigger-out 0",
                                          "target Cti_1 program on channel 0 trigger-in 0",
                                          "target Cti_1 program on channel 0 trigger-out 0"));
    // Two cores with two links give the count of 4. The second core joins the channel the first
    // one took instead of claiming another.
    EXPECT_EQ(Channel(1, 0), "type 0 sync 0 trigger - count 4") << "one channel for the group";
    EXPECT_EQ(core0->GetChannelCount(), 4u);

    const auto step = StepPastBp("Board/ArmCore_0");
    // The calls of the set-up are dropped here, so the list compared after the finish holds the
    // prepare and finish steps alone.
    calls->Clear();
    EXPECT_STREQ(step->PrepareStepPastBp(), "");
    // Without its links the stepping core can neither halt the other core nor be halted by it. The
    // other core's links must survive the step, which is why both sides are checked between
    // prepare and finish.
    EXPECT_THAT(Infra("Cti_0")->Links(), IsEmpty()) << "the stepping core's lines are off";
    EXPECT_THAT(Infra("Cti_1")->Links(), ElementsAre("channel 0 trigger-in 0", "channel 0 trigger-out 0"));
    EXPECT_STREQ(step->FinishStepPastBp(), "");
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_0 program off channel 0 trigger-in 0",
                                          "target Cti_0 program off channel 0 trigger-out 0",
                                          "target Cti_0 program on channel 0 trigger-in 0",
                                          "target Cti_0 program on channel 0 trigger-out 0"));
    EXPECT_THAT(Infra("Cti_0")->Links(), ElementsAre("channel 0 trigger-in 0", "channel 0 trigger-out 0"));

    // Each core gives back its own two links; the channel is expected free once the second core
    // has left the group.
    EXPECT_STREQ(core0->SetSyncHalt(false, 0), "");
    EXPECT_STREQ(core1->SetSyncHalt(false, 0), "");
    EXPECT_TRUE(AllChannelsFree());
    EXPECT_THAT(Infra("Cti_0")->Links(), IsEmpty());
    EXPECT_THAT(Infra("Cti_1")->Links(), IsEmpty());
}

TEST_F(StepAndSync, TheDeviceHandsOutObjectsForDebugCapableTargets)
{
    // SystemStm is in the accepted group although it raises no cross-triggers: being handed an
    // object says nothing about whether its operations can succeed.
    const struct {
        const char* name;
        bool handedOut;
    } cases[] = {
        {"ArmCore_0", true}, {"Q5x_0", true}, {"SystemStm", true}, {"Tbr_0", false}, {"ArmCluster", false},
        {"Board/Nothing", false},
    };
    for (const auto& testCase : cases) {
        // The marker text shows whether the getter wrote to the error: on success it must still
        // read "kept", on refusal it is replaced by the message.
        std::string syncError = "kept";
        std::string stepError = "kept";
        std::unique_ptr<SyncModeDevice_t> syncMode(device->GetSyncMode(testCase.name, syncError));
        std::unique_ptr<StepPastBpDevice_t> stepPastBp(device->GetStepPastBp(testCase.name, stepError));
        EXPECT_EQ(syncMode != nullptr, testCase.handedOut) << testCase.name;
        EXPECT_EQ(stepPastBp != nullptr, testCase.handedOut) << testCase.name;
        EXPECT_EQ(syncError, testCase.handedOut ? "kept" : "SyncMode Not Supported") << testCase.name;
        EXPECT_EQ(stepError, testCase.handedOut ? "kept" : "StepPastBp Not Supported") << testCase.name;
    }
    // The factories behind the getters answer null for a missing device or an unsuitable target,
    // with no text to explain it.
    EXPECT_EQ(CreateSyncMode(nullptr, "ArmCore_0"), nullptr);
    EXPECT_EQ(CreateStepPastBp(nullptr, "ArmCore_0"), nullptr);
    EXPECT_EQ(CreateStepPastBp(device.get(), "ArmCluster"), nullptr);
}

TEST_F(StepAndSync, ATargetThatRaisesNoCrossTriggers)
{
    MakeInfrastructure();
    const auto syncMode = SyncMode("SystemStm");
    const auto stepPastBp = StepPastBp("SystemStm");
    const std::string message = "Unable to find cross-triggering event component(SystemStm).";
    EXPECT_EQ(syncMode->SetSyncHalt(true, 0), message);
    EXPECT_EQ(syncMode->ConfigureSyncRunRoutes(true), message);
    EXPECT_EQ(syncMode->ConfigureSyncRun(), message);
    // Taking sync run away from a target without cross-triggers counts as done, unlike the
    // configuring calls around it, which answer the message.
    EXPECT_STREQ(syncMode->DeconfigureSyncRun(), "");
    EXPECT_EQ(stepPastBp->PrepareStepPastBp(), message);
    EXPECT_EQ(stepPastBp->FinishStepPastBp(), message);
    EXPECT_EQ(syncMode->GetChannelCount(), 0u);
    // The refusals come before any link is touched, so no programming call may be recorded.
    EXPECT_THAT(InfraCalls(), IsEmpty());
}

TEST_F(StepAndSync, WithoutAManagerTheCreationFailureIsReported)
{
    const auto syncMode = SyncMode("ArmCore_0");
    const auto stepPastBp = StepPastBp("ArmCore_0");
    // The scripted exception makes creating the manager fail. The objects already exist at this
    // point, so the failure has to surface in their operations.
    Infra("Cti_0")->Script().countException = "CTI unreadable";

    // Two wordings are in use: the step operations and DeconfigureSyncRun pass on the creation
    // failure, while the configuring calls name the target instead.
    const std::string prefixed = "Unable to find cross-triggering manager:Failed to create XtrigManager: CTI unreadable";
    EXPECT_EQ(stepPastBp->PrepareStepPastBp(), prefixed);
    EXPECT_EQ(stepPastBp->FinishStepPastBp(), prefixed);
    EXPECT_EQ(syncMode->DeconfigureSyncRun(), prefixed);
    const std::string named = "Unable to find cross-triggering manager (ArmCore_0).";
    EXPECT_EQ(syncMode->SetSyncHalt(true, 1), named);
    EXPECT_EQ(syncMode->ConfigureSyncRunRoutes(false), named);
    EXPECT_EQ(syncMode->ConfigureSyncRun(), named);
    EXPECT_EQ(syncMode->GetChannelCount(), 0u);

    // The failed creation is not remembered. The same object works as soon as the cause is gone.
    Infra("Cti_0")->Script().countException.clear();
    EXPECT_STREQ(syncMode->SetSyncHalt(true, 1), "") << "made at the next request";
}

TEST_F(StepAndSync, ATargetThatIsGoneIsReportedNotThrown)
{
    const auto syncMode = SyncMode("ArmCore_0");
    const auto stepPastBp = StepPastBp("ArmCore_0");
    // The objects outlive their target here, so they have to look it up again at each request and
    // turn the refusal into a text or a zero count.
    DestroyTarget("ArmCore_0");
    device->RefuseTargets("Target refused");

    EXPECT_STREQ(stepPastBp->PrepareStepPastBp(), "Target refused");
    EXPECT_STREQ(stepPastBp->FinishStepPastBp(), "Target refused");
    EXPECT_STREQ(syncMode->DeconfigureSyncRun(), "Target refused");
    EXPECT_STREQ(syncMode->SetSyncHalt(true, 0), "Unable to find cross-triggering target component(ArmCore_0).");
    EXPECT_STREQ(syncMode->ConfigureSyncRun(), "Unable to find cross-triggering target component(ArmCore_0).");
    EXPECT_EQ(syncMode->GetChannelCount(), 0u);
}

TEST_F(StepAndSync, SyncModeAnswers)
{
    MakeInfrastructure();
    const auto arm = SyncMode("ArmCore_0");
    const auto dsp = SyncMode("Q5x_0");
    EXPECT_EQ(arm->GetChannelCount(), 4u);
    EXPECT_EQ(dsp->GetChannelCount(), 2u);
    // The argument does not influence the answer for this core: 0 and 1000 both give 1.
    EXPECT_EQ(arm->GetChannel(0), 1u);
    EXPECT_EQ(arm->GetChannel(1000), 1u);
    EXPECT_FALSE(arm->GetSyncState());

    EXPECT_STREQ(arm->SetSyncHalt(false, 0), "Unable to find active routes to deconfigure.");
    // The failure just answered is not repeated, because asking for the error text clears it first
    // like the other operations.
    EXPECT_STREQ(arm->GetSyncErrorText(), "");
    EXPECT_STREQ(dsp->SetSyncHalt(true, 2), "");
    EXPECT_EQ(Channel(2, 0), "type 0 sync 2 trigger - count 2");
    EXPECT_STREQ(dsp->SetSyncHalt(false, 2), "");
    EXPECT_EQ(Channel(2, 0), "free");
}

TEST_F(StepAndSync, SyncRunRoutesAreSwitchedThenConfigured)
{
    MakeInfrastructure();
    const auto core0 = SyncMode("ArmCore_0");
    const auto core1 = SyncMode("ArmCore_1");
    ASSERT_STREQ(core0->SetSyncHalt(true, 0), "");
    calls->Clear();
    EXPECT_STREQ(core0->ConfigureSyncRunRoutes(true), "");
    // Switching the routes programs the existing halt links on channel 0 again and adds a second
    // pair on channel 1 for sync run.
    EXPECT_THAT(InfraCalls(), ElementsAre("target Cti_0 program on channel 0 trigger-in 0",
                                          "target Cti_0 program on channel 0 trigger-out 0",
                                          "target Cti_0 program on channel 1 trigger-in 1",
                                          "target Cti_0 program on channel 1 trigger-out 1"));
    EXPECT_STREQ(core1->ConfigureSyncRun(), "");
    // The count of 4 is made of two links from core0's switched routes and two from core1, which
    // joined without having a halt route of its own.
    EXPECT_EQ(Channel(1, 1), "type 1 sync - trigger - count 4");

    calls->Clear();
    EXPECT_STREQ(core0->DeconfigureSyncRun(), "");
    // The filter keeps the acknowledge calls only; two are expected for the one core.
    EXPECT_THAT(InfraCalls(" ack "),
                ElementsAre("target Cti_0 ack channel 0 trigger 0", "target Cti_0 ack channel 0 trigger 0"));
    EXPECT_EQ(Channel(1, 1), "type 1 sync - trigger - count 2");
    EXPECT_EQ(Channel(1, 0), "type 0 sync 0 trigger - count 2") << "sync halt stays";
}

TEST_F(StepAndSync, EachObjectKeepsItsOwnText)
{
    MakeInfrastructure();
    const auto stm = SyncMode("SystemStm");
    const auto core = SyncMode("ArmCore_0");
    const auto stmStep = StepPastBp("SystemStm");
    const auto coreStep = StepPastBp("ArmCore_0");

    // The returned pointers are kept while other objects produce different texts. If the objects
    // shared one buffer, the later answers would overwrite these.
    const char* stmText = stm->SetSyncHalt(true, 0);
    const char* stmStepText = stmStep->PrepareStepPastBp();
    EXPECT_STREQ(core->SetSyncHalt(false, 0), "Unable to find active routes to deconfigure.");
    EXPECT_STREQ(coreStep->PrepareStepPastBp(), "");
    EXPECT_STREQ(stmText, "Unable to find cross-triggering event component(SystemStm).");
    EXPECT_STREQ(stmStepText, "Unable to find cross-triggering event component(SystemStm).");
}

// Every operation that answers a text clears the object's text first, so the
// text a fresh object starts with is never an answer, whether the operation
// works or fails.
TEST_F(StepAndSync, AFreshObjectsFirstAnswerIsNeverItsInitialText)
{
    MakeInfrastructure();
    using SyncCall = const char* (*)(SyncModeDevice_t&);
    const SyncCall syncCalls[] = {
        [](SyncModeDevice_t& sync) { return sync.SetSyncHalt(true, 0); },
        [](SyncModeDevice_t& sync) { return sync.SetSyncHalt(false, 0); },
        [](SyncModeDevice_t& sync) { return sync.ConfigureSyncRunRoutes(true); },
        [](SyncModeDevice_t& sync) { return sync.ConfigureSyncRun(); },
        [](SyncModeDevice_t& sync) { return sync.GetSyncErrorText(); },
        [](SyncModeDevice_t& sync) { return sync.DeconfigureSyncRun(); },
    };
    using StepCall = const char* (*)(StepPastBpDevice_t&);
    const StepCall stepCalls[] = {
        [](StepPastBpDevice_t& step) { return step.PrepareStepPastBp(); },
        [](StepPastBpDevice_t& step) { return step.FinishStepPastBp(); },
    };
    // A core that works, and a target that raises no cross-triggers.
    for (const char* cpu : {"ArmCore_0", "SystemStm"}) {
        // A new object is made for each call, so every operation gets to be the first one. The
        // temporary owner lives until the whole check expression ends, which keeps the returned
        // text readable while it is matched.
        for (std::size_t call = 0; call < std::size(syncCalls); ++call) {
            EXPECT_THAT(syncCalls[call](*SyncMode(cpu)), Not(HasSubstr("uninitialized")))
                << cpu << " sync call " << call;
        }
        for (std::size_t call = 0; call < std::size(stepCalls); ++call) {
            EXPECT_THAT(stepCalls[call](*StepPastBp(cpu)), Not(HasSubstr("uninitialized")))
                << cpu << " step call " << call;
        }
    }
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
