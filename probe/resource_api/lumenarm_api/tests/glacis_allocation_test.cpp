// The Glacis units in the analysis system of simulated processors: made by
// the discovery of core kind 1 from "GLAC_VERSION", each in glacisUnits and
// in glacisTestUnits; the Glacis phase of a job that nothing else serves,
// test mode, a unit the application owns, the counter reads, and the
// GlacisLight of a core without a cross-trigger interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "HostProcessorNumbers.h"
#include "combined_analysis_module.h"
#include "host_testing/job_tree_builder.h"
#include "job_error.h"
#include "resource_test_support.h"

namespace {

using HostTesting::JobTreeBuilder;
using LumenArmTesting::Described;
using LumenArmTesting::DescribedGlacisUnits;
using LumenArmTesting::GlacisVersionWord;
using TargetOperations::ArmCoreProcessorNumber;
using ::testing::IsEmpty;
using namespace LumenArm;

constexpr int kJob = 12;
constexpr int kCounterId = 2;

// "IF <input> == address THEN HaltCPU" as the host's tree.
const JobTreeNode* HaltAt(JobTreeBuilder& tree, uint32_t input, uint64_t address)
{
    // The returned pointer leads into the builder's tree, so a caller keeps its JobTreeBuilder
    // alive until the job call has returned.
    JobTreeNode& root = tree.Root();
    root.left = &tree.If(&tree.Comparison(eOperatorEqual, input, address, eInputParamAddress),
                         &tree.Action(eActionHaltCPU, {}));
    return &root;
}

bool AllFree(const ResourceList& units)
{
    // An empty list also counts as all free, so this proves something only for a system whose
    // version word gave it units, as in the tests that use it.
    return std::all_of(units.begin(), units.end(), [](const auto& unit) { return unit->IsFree(); });
}

class GlacisAllocationTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    GlacisAllocationTest() : SimulatedCpuTest("Glacis/System") {}

    // A core of kind 1 without embedded watchpoint units, its Glacis unit
    // announcing the word.
    std::unique_ptr<CCombinedAnalysisModule> KindOne(uint64_t versionWord)
    {
        // The processor kind and both registers must be in place before the module is constructed,
        // because its unit lists are filled by then and the tests read them straight away.
        EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, ArmCoreProcessorNumber(1, 0), nullptr));
        SetRegister("REG_ANALYSIS_RESOURCE_AVAIL", 0);
        SetRegister("GLAC_VERSION", versionWord);
        auto system = std::make_unique<CCombinedAnalysisModule>(cpu, nullptr);
        // ProgramJob is not passed a job number, so the system is given one here for the test that
        // calls it directly instead of going through ProgramJobTree.
        system->jobNumber = kJob;
        return system;
    }
};

TEST_F(GlacisAllocationTest, TheVersionGivesEachSystemItsUnitsTwice)
{
    struct Case {
        const char* what;
        uint64_t word;
        const char* units;
    };
    // The helper's last three arguments are the major version, the counters and the breakpoints.
    // Breakpoints are numbered from H2, so three give H2 to H4, and seven stop at H5. T6 and T7
    // come with a usable version whatever the counts; major 0 yields nothing even though it
    // announces two counters and three breakpoints.
    const Case cases[] = {
        {"three breakpoints, two counters", GlacisVersionWord(0x45, 7, 2, 3), "H2 H3 H4 C0 C1 T6 T7"},
        {"seven breakpoints: the four with registers", GlacisVersionWord(0x45, 7, 0, 7), "H2 H3 H4 H5 T6 T7"},
        {"one counter", GlacisVersionWord(38, 5, 1, 0), "C0 T6 T7"},
        {"major 0", GlacisVersionWord(0x45, 0, 2, 3), ""},
        {"no unit", 0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto system = KindOne(c.word);
        EXPECT_EQ(DescribedGlacisUnits(system->glacisUnits), c.units);
        EXPECT_EQ(DescribedGlacisUnits(system->glacisTestUnits), c.units);
        EXPECT_EQ(Described(system->resources), "") << "no GlacisLight on kind 1";
    }

    // A later system whose unit announces no counts has none of an earlier
    // one's.
    auto first = KindOne(GlacisVersionWord(0x45, 7, 2, 3));
    auto second = KindOne(GlacisVersionWord(0x45, 0, 0, 0));
    // The first system is still alive and keeps its count of two after the second was made, so the
    // version belongs to each system and is not shared between them.
    EXPECT_EQ(first->systemState.glacisVersion.GetCounterCount(), 2);
    EXPECT_EQ(second->systemState.glacisVersion.GetCounterCount(), 0);
    EXPECT_EQ(second->systemState.glacisVersion.GetHwbpCount(), 0);
    EXPECT_THAT(second->glacisUnits, IsEmpty());

    // Found by the Glacis type where the availability is not found.
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
    // REG_ANALYSIS_RESOURCE_AVAIL is deliberately not set after the reset, unlike in KindOne, so
    // that discovery has to go by REG_GLACIS.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, ArmCoreProcessorNumber(2, 0), nullptr));
    SetRegister("REG_GLACIS", 2);
    SetRegister("GLAC_VERSION", GlacisVersionWord(0x45, 7, 1, 1));
    const CCombinedAnalysisModule byType(cpu, nullptr);
    EXPECT_EQ(Described(byType.resources), "EW0 EW1");
    EXPECT_EQ(DescribedGlacisUnits(byType.glacisUnits), "H2 C0 T6 T7");
}

TEST_F(GlacisAllocationTest, AJobNothingElseServesIsServedByTheGlacisUnits)
{
    auto system = KindOne(GlacisVersionWord(0x45, 7, 2, 2));
    JobTreeBuilder tree;
    std::vector<int> blocking;
    const char* error = nullptr;
    ASSERT_EQ(system->ProgramJobTree(HaltAt(tree, eInputProgramAddressBus, 0x4000), kJob, blocking, error), 0);
    EXPECT_EQ(RegisterValue("GLAC_HWBP0_ADDR"), 0x4000u);
    EXPECT_EQ(RegisterValue("GLAC_HWBP0_CNTRL"), 0x80000A0Au);
    EXPECT_EQ(system->glacisUnits[0]->GetState(), kStateProgrammed);
    // The test list mirrors the real one in its units but not in their state: programming a real
    // breakpoint must not take its twin.
    EXPECT_TRUE(AllFree(system->glacisTestUnits));
    EXPECT_TRUE(system->IsPreciseHWBP(kJob));

    // The bit is or-ed onto the value ProgramJobTree wrote, so the unit stays programmed; with bit
    // 13 set, it is the one reported as having stopped the CPU.
    SetRegister("GLAC_HWBP0_CNTRL", RegisterValue("GLAC_HWBP0_CNTRL") | 1u << 13);
    EXPECT_EQ(system->GetStopCpuJobNumber(), kJob);
    system->ReleaseJob(kJob);
    EXPECT_EQ(RegisterValue("GLAC_HWBP0_CNTRL"), 0u);
    EXPECT_TRUE(AllFree(system->glacisUnits));

    // A job of which only a part fits leaves no unit allocated.
    JobTreeBuilder partly;
    JobTreeNode& root = partly.Root();
    root.left = &partly.If(&partly.Comparison(eOperatorEqual, eInputProgramAddressBus, 0x4000, eInputParamAddress),
                           &partly.Action(eActionHaltCPU, {}));
    // The address comparison alone would fit a breakpoint, but the nested write data comparison
    // finds no unit. The job therefore fails as a whole, and whatever was taken for its first part
    // has to be given back.
    root.left->sub = &partly.If(&partly.Comparison(eOperatorEqual, eInputWriteDataBus, 5, eInputParamData),
                                &partly.Action(eActionHaltCPU, {}));
    EXPECT_EQ(system->ProgramJobTree(&root, kJob + 1, blocking, error), -1);
    EXPECT_TRUE(AllFree(system->glacisUnits));
}

TEST_F(GlacisAllocationTest, TestModeUsesTheTestUnitsAndLeavesTheRealOnesUntouched)
{
    auto system = KindOne(GlacisVersionWord(0x45, 7, 2, 2));
    JobTreeBuilder tree;
    // The tail starts after construction, so register accesses made by discovery do not count
    // against the trial run.
    const auto tail = Tail();
    const char* error = nullptr;
    EXPECT_EQ(system->TestJobTree(HaltAt(tree, eInputProgramAddressBus, 0x4000), kJob, error), 0);
    // A successful trial also gives its units back, so the next one starts with the full set.
    EXPECT_TRUE(AllFree(system->glacisTestUnits));
    EXPECT_TRUE(AllFree(system->glacisUnits));
    EXPECT_THAT(tail.RegisterWrites(), IsEmpty());
    EXPECT_FALSE(system->testMode);

    JobTreeBuilder data;
    // Both breakpoints are free at this point, so the refusal is about the kind of comparison and
    // not about a shortage of units.
    EXPECT_EQ(system->TestJobTree(HaltAt(data, eInputWriteDataBus, 5), kJob, error), -1);
    EXPECT_STREQ(error, "Current LUMENUNITs does not support this job.");
    EXPECT_TRUE(AllFree(system->glacisTestUnits));
}

TEST_F(GlacisAllocationTest, AUnitTheApplicationOwnsFailsTheJobAsATargetAccess)
{
    // With a single breakpoint and no counters, there is no second breakpoint the job could fall
    // back to when the first is taken.
    auto system = KindOne(GlacisVersionWord(0x45, 7, 0, 1));
    SetRegister("GLAC_HWBP0_CNTRL", 0x10000000);
    JobTreeBuilder tree;
    std::vector<int> blocking;
    const char* error = nullptr;
    const auto tail = Tail();
    // An owned unit ends in a thrown JobError, whereas a job that does not fit returns -1. The
    // catch is written out because the message is checked too.
    try {
        system->ProgramJobTree(HaltAt(tree, eInputProgramAddressBus, 0x4000), kJob, blocking, error);
        ADD_FAILURE() << "no failure";
    } catch (const JobError& failure) {
        EXPECT_STREQ(failure.what(), "Target Access Failed");
    }
    for (const auto& [name, value] : tail.RegisterWrites()) {
        EXPECT_NE(name, "GLAC_HWBP0_CNTRL");
    }
    EXPECT_EQ(RegisterValue("GLAC_HWBP0_CNTRL"), 0x10000000u);
}

TEST_F(GlacisAllocationTest, EachOfFiveCountersLeavesTheInitialisationToTheFirstAndTheCountIsReadByJob)
{
    auto system = KindOne(GlacisVersionWord(0x45, 7, 5, 0));
    ASSERT_EQ(DescribedGlacisUnits(system->glacisUnits), "C0 C1 C2 C3 C4 T6 T7");
    EntityList entities;
    entities.push_back(LumenArmTesting::InitialisingEntity(kCounterId, kJob));
    entities.back()->actions.front().counterWidth = 32;
    entities.push_back(LumenArmTesting::CounterValueEntity(kCounterId, 10, kActionKindHaltCPU, kJob));
    std::vector<int> blocking;
    ASSERT_TRUE(system->ProgramJob(entities, blocking));
    // The counter is preloaded so that it overflows past the wanted count: 0xFFFFFFFF - 10 is
    // 0xFFFFFFF5, from which ten counts reach the maximum and one more wraps to 0.
    EXPECT_EQ(RegisterValue("GLAC_BMCNTR0"), 0xFFFFFFFFu - 10);
    // Units 1 to 4 are C1 to C4. The initialising entity and the comparison share C0, so one
    // counter job must not use up the others.
    for (std::size_t unit = 1; unit < 5; ++unit) {
        EXPECT_TRUE(system->glacisUnits[unit]->IsFree()) << unit;
    }

    SetRegister("GLAC_BMCNTR0", 0);
    SetRegister("GLAC_BMCNTR0_CSR", RegisterValue("GLAC_BMCNTR0_CSR") | 1);
    // Unlike a breakpoint hit, an overflowed counter is not named as the cause of the stop, even
    // though its action is a halt.
    EXPECT_EQ(system->GetStopCpuJobNumber(), -1);
    uint64_t value = 0;
    bool overflow = false;
    EXPECT_EQ(system->ReadCounterValue(kJob, kCounterId, value, overflow), kResultDone);
    // The register holds 0 after the wrap, yet the read reports the compared count of 10 together
    // with the overflow.
    EXPECT_EQ(value, 10u);
    EXPECT_TRUE(overflow);
    // Cleared so that the 10 expected from the timer read cannot be left over from the counter
    // read.
    value = 0;
    EXPECT_EQ(system->ReadTimerValue(kJob, kCounterId, value, overflow), kResultDone);
    EXPECT_EQ(value, 10u);
    // The counter is looked up by job as well as by identifier, so the same identifier under
    // another job fails.
    EXPECT_EQ(system->ReadCounterValue(kJob + 1, kCounterId, value, overflow), kResultFailed);
}

TEST_F(GlacisAllocationTest, TheGlacisLightServesGlobalBreakpointsInTheCortexMPhase)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, ArmCoreProcessorNumber(3, 0), nullptr));
    SetRegister("BPWP_NUM_BP_AVAILABLE", 0);
    SetRegister("GLAC_TRIGGER_CONTROL", 0);
    SetRegister("GLAC_DCON", 0);
    CCombinedAnalysisModule system(cpu, nullptr);
    ASSERT_EQ(Described(system.resources), "Light PMN0 PMN1 Trigger");
    // Set by hand before ProgramJob, since it selects the phase in which the GlacisLight is
    // offered the job.
    system.cortexM = true;
    system.jobNumber = kJob;
    EntityList entities;
    // The entity compares nothing and carries only the action, so no breakpoint or counter is
    // needed to serve it.
    entities.push_back(LumenArmTesting::Entity(LumenArmTesting::Comparison(kOperatorWordNone, 0, 0, kJob),
                                               {kActionKindEnableGlobalBreakpoints}, kJob));
    std::vector<int> blocking;
    ASSERT_TRUE(system.ProgramJob(entities, blocking));
    // The order asserted above puts the light first and the trigger control last, which is what
    // front and back rely on. The system keeps ownership of the unit.
    auto* const light = dynamic_cast<GlacisLight*>(system.resources.front().get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetState(), kStateProgrammed);
    EXPECT_EQ(light->GetOutputMode(), 3);
    EXPECT_TRUE(system.resources.back()->IsFree()) << "the ARM11 trigger control not asked";
    EXPECT_EQ(RegisterValue("GLAC_TRIGGER_CONTROL"), 0x80000003u);
    EXPECT_EQ(RegisterValue("GLAC_DCON"), 0x1C0000u);
}

}  // namespace
