// The behaviour every resource inherits from CARMAnalysisResource and
// CCounterTimer, through a resource of the test's own, on a simulated
// processor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "analysis_resource.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::Comparison;
using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::TargetAdapter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

// The base's behaviour with the pure operations filled in; it counts the
// image being put back.
class PlainResource : public CARMAnalysisResource {
public:
    using CARMAnalysisResource::CARMAnalysisResource;

    bool ReleaseLumenTool(int) override { return false; }
    int ProgramLumenTools() override { return kResultNotServed; }
    int Allocate(CARMEntity&) override { return kResultNotServed; }
    // A refused Bind ends in this call, so the count tells refusals from successes without looking
    // at registers: one refusal leaves 1, a successful Bind leaves 0.
    void RestoreState() override { ++restores; }

    // Writes the inherited state directly, so a test can start from Reserved, Programmed or
    // Counting without the hardware steps that would lead there.
    void SetState(int to) { state = to; }

    int restores = 0;
};

// The smallest concrete counter: the pure operations are filled in and the rest is what
// CCounterTimer itself does.
class PlainCounter : public CCounterTimer {
public:
    PlainCounter(TargetAdapter* adapter, int unit) : CCounterTimer(adapter, unit) {}

    bool ReleaseLumenTool(int) override { return false; }
    int ProgramLumenTools() override { return kResultNotServed; }
    int Allocate(CARMEntity&) override { return kResultNotServed; }

    // Plants the id and the count straight in the inherited fields, so that GetValue, RefreshValue
    // and ResetCounter can be checked with no register behind them.
    void Count(int id, uint64_t counted)
    {
        counterId = id;
        value = counted;
    }
};

class AnalysisResourceTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    AnalysisResourceTest() : SimulatedCpuTest("Resources/Arm") {}
};

TEST_F(AnalysisResourceTest, TheBaseAnswersWhatAResourceWithoutThatAbilityAnswers)
{
    PlainResource resource(cpu);
    // The tail covers what is logged from here on; the resource is already constructed, so nothing
    // its constructor asked can fail the emptiness check below.
    const auto tail = Tail();
    auto entity = LumenArmTesting::Entity(Comparison(kOperatorWordEqual, eInputProgramAddressBus, 0x8000), {});
    // Neither 7 nor true is a default. A failed ReadCounterValue must leave the caller's value
    // alone, which the check for 7 would show if it wrote 0.
    uint64_t value = 7;
    bool overflow = true;
    EXPECT_TRUE(resource.IsFree());
    EXPECT_EQ(resource.GetJobNumber(), -1);
    EXPECT_EQ(resource.GetStopCpuJobNumber(0), -1);
    EXPECT_EQ(resource.ReadCounterValue(3, 0, &value, &overflow), kResultFailed);
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(resource.IsPreciseHWBP(-1));
    EXPECT_FALSE(resource.HasPreciseHWBP(false));
    // The base answers kResultDone although it takes nothing: the condition stays untaken, so the
    // answer alone does not mean that the entity is served.
    EXPECT_EQ(resource.AllocateUnconditional(*entity), kResultDone);
    EXPECT_FALSE(entity->condition->taken);
    resource.PreRun();
    resource.SaveState();
    EXPECT_THAT(tail.Lines(), IsEmpty()) << "the base touches no hardware";

    // Allocated and Reserved both count as allocated, while Counting is apart: IsCounting is true
    // there and IsAllocated false. Code that asks IsAllocated does not see a counting resource.
    for (const int state : {kStateAllocated, kStateReserved}) {
        resource.SetState(state);
        EXPECT_TRUE(resource.IsAllocated());
        EXPECT_FALSE(resource.IsFree());
    }
    resource.SetState(kStateCounting);
    EXPECT_TRUE(resource.IsCounting());
    EXPECT_FALSE(resource.IsAllocated());
    resource.Reset();
    EXPECT_TRUE(resource.IsFree());
}

// Bind works only from the free state. It takes the one action, names the resource in it and in
// the condition, and takes the condition itself once no action is left untaken. A refusal records
// the holder's job in the condition and puts the image back.
TEST_F(AnalysisResourceTest, BindClaimsOneActionOnlyOnAFreeResource)
{
    struct Case {
        const char* what;
        int heldByJob;  // -1: free
        int actionCount;
        // An index into the actions, so it must stay below actionCount.
        int bound;  // the action bound, the others left untaken
        bool bindsAgain;
        bool answer;
        // A refusal appends the holder's job without looking for duplicates: two refusals by job 4
        // give {4, 4}.
        std::vector<int> blockingJobs;
        // With two actions and index 0 bound, action 1 is still untaken and so is the condition.
        // With action 0 taken beforehand and index 1 bound, none is left and the condition is
        // taken.
        bool conditionTaken;
    };
    const Case cases[] = {
        {"the last untaken action", -1, 1, 0, false, true, {}, true},
        {"an action while another is untaken", -1, 2, 0, false, true, {}, false},
        {"the second of two, the first taken before", -1, 2, 1, false, true, {}, true},
        {"a busy resource", 4, 1, 0, false, false, {4}, false},
        {"a busy resource twice", 4, 1, 0, true, false, {4, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlainResource resource(cpu);
        // The resource is made busy by a real Bind for another job, not by SetState, so that it
        // also holds the job number the refusal has to report.
        if (c.heldByJob >= 0) {
            auto held = Comparison(kOperatorWordNone, 0, 0, c.heldByJob);
            std::list<CEntityAction> heldActions(1);
            ASSERT_TRUE(resource.Bind(*held, heldActions, heldActions.front()));
        }
        auto condition = Comparison(kOperatorWordNone, 0, 0, 7);
        std::list<CEntityAction> actions(static_cast<std::size_t>(c.actionCount));
        if (c.bound == 1) {
            actions.front().taken = true;
        }
        // The actions are in a std::list, which has no indexing, so the bound one is reached by
        // stepping from the front.
        CEntityAction& action = *std::next(actions.begin(), c.bound);

        EXPECT_EQ(resource.Bind(*condition, actions, action), c.answer);
        if (c.bindsAgain) {
            EXPECT_FALSE(resource.Bind(*condition, actions, action));
        }
        EXPECT_EQ(condition->blockingJobs, c.blockingJobs);
        EXPECT_EQ(condition->taken, c.conditionTaken);
        EXPECT_EQ(action.taken, c.answer);
        EXPECT_EQ(action.resource, c.answer ? &resource : nullptr);
        EXPECT_EQ(condition->resources, c.answer ? std::vector<CARMAnalysisResource*>{&resource}
                                                 : std::vector<CARMAnalysisResource*>{});
        EXPECT_EQ(resource.GetJobNumber(), c.answer ? 7 : c.heldByJob);
        // Allocated in either case: by this Bind when it succeeded, by the holder's when it was
        // refused.
        EXPECT_EQ(resource.GetState(), kStateAllocated);
        // The image is put back once for each refusal, hence 2 when a busy resource is asked twice
        // and 0 after success.
        EXPECT_EQ(resource.restores, c.answer ? 0 : (c.bindsAgain ? 2 : 1));
    }
}

TEST_F(AnalysisResourceTest, EndiannessIsAskedUntilFoundAndThenReadOnce)
{
    struct Case {
        const char* what;
        bool found;
        bool readFails;
        uint64_t value;
        int answer;
    };
    const Case cases[] = {
        {"not found", false, false, 0, -1},
        {"a failed read", true, true, 0, 1},
        {"little-endian", true, false, 0, 0},
        {"big-endian", true, false, 2, 2},
        {"all ones", true, false, 0xFFFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a reset processor, so the register, the fault and the closed
        // register set of the row before do not reach it.
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        if (c.found) {
            SetRegister("REG_ENDIAN", c.value);
        } else {
            // With the register set closed, a name that was not set is not found. The first row
            // needs this to get -1, which differs from the 1 of a register found but unreadable.
            ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
        }
        if (c.readFails) {
            InjectFault(kEmuTgtLinkFaultRegister, "REG_ENDIAN");
        }
        PlainResource resource(cpu);
        EXPECT_EQ(resource.GetEndianness(), c.answer);
        // Started after the first question, so the line count below is that of the second question
        // alone.
        const auto later = Tail();
        if (c.found) {
            // The register now holds 5, so a second read would change the answer; the old answer
            // shows that the first result was kept, a failed read's 1 included.
            SetRegister("REG_ENDIAN", 5);
        }
        EXPECT_EQ(resource.GetEndianness(), c.answer);
        // Only a name not found is asked again, and still not read.
        EXPECT_EQ(later.Lines().size(), c.found ? 0u : 1u);
    }
}

// CancelAllocation frees an allocation that has not reached the hardware. Programmed and Counting
// are left as they are, since freeing those would drop the state while the registers are still
// set.
TEST_F(AnalysisResourceTest, CancellingFreesOnlyAnAllocationNotWritten)
{
    const std::pair<int, bool> cases[] = {{kStateAllocated, true},
                                          {kStateReserved, true},
                                          {kStateProgrammed, false},
                                          {kStateCounting, false}};
    for (const auto& [state, frees] : cases) {
        SCOPED_TRACE(state);
        PlainResource resource(cpu);
        resource.SetState(state);
        resource.CancelAllocation();
        EXPECT_EQ(resource.GetState(), frees ? kStateFree : state);
    }
}

TEST_F(AnalysisResourceTest, TheArmFaceIsTheAdapterItselfOrItsExtension)
{
    constexpr const char* kOther = "Resources/Other";
    // This processor's adapter is not an ArmTargetAdapter itself, so the resource has to ask it
    // for the extension through GetInterface.
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kOther, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kOther));
    TargetAdapter* other = EmuTgtLinkTesting::Adapter(kOther);
    ASSERT_NE(other, nullptr);
    PlainResource resource(cpu);

    const auto armLog = Tail();
    // Interface number 1 is refused even on an Arm adapter, so the number is checked as well as
    // the adapter's type.
    EXPECT_EQ(resource.ToArmTargetAdapter(cpu, 1), nullptr);
    EXPECT_EQ(resource.ToArmTargetAdapter(nullptr, 0), nullptr);
    EXPECT_EQ(resource.ToArmTargetAdapter(cpu, 0), dynamic_cast<ArmTargetAdapter*>(cpu));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(resource.ToArmTargetAdapter(cpu, 0), nullptr);
    EXPECT_THAT(armLog.Lines(), IsEmpty()) << "an Arm adapter is asked nothing";

    const LumenArmTesting::LogTail otherLog(kOther);
    EXPECT_EQ(resource.ToArmTargetAdapter(other, 1), nullptr);
    EXPECT_EQ(resource.ToArmTargetAdapter(other, 0), nullptr);
    // Switched on after a null answer: the next question finds the face, so the earlier null was
    // not remembered.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kOther, kEmuTgtLinkFeatureArmFace, true));
    EXPECT_EQ(resource.ToArmTargetAdapter(other, 0), other->GetInterface(0));
    // Interface 1 logs nothing, being refused before the adapter is asked. The null is the request
    // for 0 before the feature; of the two faces one is the resource's request and one the test's
    // own GetInterface call.
    EXPECT_THAT(otherLog.Lines(),
                ElementsAre("GetInterface number=0 result=null", "GetInterface number=0 result=face",
                            "GetInterface number=0 result=face"));
}

TEST_F(AnalysisResourceTest, ACounterKeepsItsUnitIdAndValueUntilReset)
{
    PlainCounter counter(cpu, 2);
    EXPECT_EQ(counter.GetUnitNumber(), 2);
    EXPECT_EQ(counter.GetCounterId(), -1);
    EXPECT_EQ(counter.GetValue(), 0u);
    // The value needs 37 bits; kept in 32 it would come back as 0x34567890.
    counter.Count(5, 0x1234567890ull);
    const auto tail = Tail();
    counter.RefreshValue();
    EXPECT_EQ(counter.GetValue(), 0x1234567890ull) << "the base reads no hardware";
    EXPECT_THAT(tail.Lines(), IsEmpty());
    // The id and the value go back to -1 and 0, but the unit number is fixed at construction and
    // survives.
    counter.ResetCounter();
    EXPECT_EQ(counter.GetCounterId(), -1);
    EXPECT_EQ(counter.GetValue(), 0u);
    EXPECT_EQ(counter.GetUnitNumber(), 2);
}

}  // namespace
