// The analysis system's jobs on simulated kind-13 and kind-3 processors: the
// allocation phases, the host's bracket around each resource's programming,
// what a job that does not fit is told, test mode, a failure while
// programming, the questions after a halt and the counter reads; with
// resources and Glacis units of the test's own that keep a journal of what
// the system asks them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostProcessorNumbers.h"
#include "arm_debug_testing/id_register_presets.h"
#include "combined_analysis_module.h"
#include "host_testing/job_tree_builder.h"
#include "job_error.h"
#include "resource_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::JobTreeBuilder;
using LumenArmTesting::LoggedRecords;
using TargetOperations::ArmCoreProcessorNumber;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace LumenArm;

using Journal = std::vector<std::string>;

constexpr int kJob = 9;

// A resource of the test's own: it notes each question of the system in the
// journal as "<name> <question>", and answers what the test sets.
class JournalResource : public CCounterTimer {
public:
    JournalResource(const char* name, Journal& journal) : CCounterTimer(nullptr, 0), name_(name), journal_(journal) {}

    bool ReleaseLumenTool(int job) override
    {
        Note("Release " + std::to_string(job));
        return false;
    }
    int ProgramLumenTools() override
    {
        Note("Program");
        return programAnswer;
    }
    // Binds the entity's first action when it binds; throws when it throws.
    int Allocate(CARMEntity& entity) override
    {
        Note("Allocate s" + std::to_string(entity.stateNumber));
        if (throws) {
            throw std::runtime_error("the adapter threw");
        }
        if (binds && entity.condition != nullptr && !entity.actions.empty()) {
            Bind(*entity.condition, entity.actions, entity.actions.front());
        }
        return kResultNotServed;
    }
    int AllocateUnconditional(CARMEntity& entity) override
    {
        Note("Unconditional s" + std::to_string(entity.stateNumber));
        return kResultNotServed;
    }
    int GetStopCpuJobNumber(int) override
    {
        Note("Stop");
        return stopAnswer;
    }
    bool IsPreciseHWBP(int job) override { return job == preciseJob; }
    bool HasPreciseHWBP(bool) override { return hasPrecise; }
    void PreRun() override { Note("PreRun"); }
    int ReadCounterValue(int, int, uint64_t* read, bool* overflowed) override
    {
        *read = value;
        *overflowed = true;
        return counts ? kResultDone : kResultFailed;
    }
    void RefreshValue() override { Note("Refresh"); }

    // Busy with the job, as a resource that serves it.
    void HoldFor(int job)
    {
        state = kStateProgrammed;
        jobNumber = job;
    }
    void Count(int job, int id, uint64_t counted)
    {
        jobNumber = job;
        counterId = id;
        value = counted;
    }

    int programAnswer = kResultNotServed;
    int stopAnswer = -1;
    int preciseJob = -100;
    bool hasPrecise = false;
    bool binds = false;
    bool throws = false;
    bool counts = false;

private:
    void Note(const std::string& question) { journal_.push_back(std::string(name_) + " " + question); }

    const char* name_;
    Journal& journal_;
};

// "IF <input> == value THEN HaltCPU", the IF's conditions chained by sub.
JobTreeNode& HaltIf(JobTreeBuilder& tree, uint32_t inputCode, uint64_t value, JobTreeNode* next = nullptr)
{
    JobTreeNode& node = tree.If(&tree.Comparison(eOperatorEqual, inputCode, value, eInputParamAddress),
                                &tree.Action(eActionHaltCPU, {}));
    node.sub = next;
    return node;
}

// A job of IFs at the root.
const JobTreeNode* Job(JobTreeBuilder& tree, JobTreeNode& ifs)
{
    JobTreeNode& root = tree.Root();
    root.left = &ifs;
    return &root;
}

class JobAllocationTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    JobAllocationTest() : SimulatedCpuTest("Jobs/Arm") {}

    // A kind-13 core with the Glacis trigger unit of a core without a
    // cross-trigger interface, one watchpoint and two breakpoints, the second
    // context-capable, and a performance monitor that cannot be read, so no
    // counters.
    std::unique_ptr<CCombinedAnalysisModule> CortexR()
    {
        EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, ArmCoreProcessorNumber(13, 0), nullptr));
        EXPECT_TRUE(ArmDebugTesting::Armv7DebugId(2, 1, 1).InRegister(cpuName, "REG_DIDR"));
        InjectFault(kEmuTgtLinkFaultRegister, "CP15_PERFORMANCE_MONITOR_CONTROL");
        auto system = std::make_unique<CCombinedAnalysisModule>(cpu, nullptr);
        EXPECT_EQ(LumenArmTesting::Described(system->resources), "Light W0 B0 B1c");
        return system;
    }

    // An ARM11 core with that many breakpoints (none context-capable), no
    // watchpoint, its two counters and its trigger control.
    std::unique_ptr<CCombinedAnalysisModule> Arm11(uint64_t breakpoints)
    {
        EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(cpuName, 0, ArmCoreProcessorNumber(3, 0), nullptr));
        SetRegister("BPWP_NUM_BP_AVAILABLE", breakpoints);
        return std::make_unique<CCombinedAnalysisModule>(cpu, nullptr);
    }

    JournalResource& AddResource(CCombinedAnalysisModule& system, const char* name, bool first = false)
    {
        auto resource = std::make_unique<JournalResource>(name, journal);
        JournalResource& added = *resource;
        system.resources.insert(first ? system.resources.begin() : system.resources.end(), std::move(resource));
        return added;
    }

    JournalResource& AddUnit(ResourceList& units, const char* name)
    {
        units.push_back(std::make_unique<JournalResource>(name, journal));
        return static_cast<JournalResource&>(*units.back());
    }

    static bool AllFree(const CCombinedAnalysisModule& system)
    {
        return std::all_of(system.resources.begin(), system.resources.end(),
                           [](const auto& resource) { return resource->IsFree(); });
    }

    Journal journal;
};

TEST_F(JobAllocationTest, EveryResourceThenEveryUnitIsProgrammedBetweenTheHostsTwoCalls)
{
    auto system = CortexR();
    AddUnit(system->glacisUnits, "unit");
    JobTreeBuilder tree;
    const JobTreeNode* job = Job(tree, HaltIf(tree, eInputProgramAddressBus | 3u << 16, 0x1000));
    std::vector<int> blocking;
    const char* error = "untouched";
    const auto tail = Tail();
    EXPECT_EQ(system->ProgramJobTree(job, kJob, blocking, error), 0);
    EXPECT_STREQ(error, "untouched");
    EXPECT_THAT(EmuTgtLinkTesting::BracketsAndRegisterWrites(tail.Lines()),
                ElementsAre("HostOperation12", "HostOperation13", "HostOperation12", "HostOperation13",
                            "HostOperation12", "BPWP_BP_ADDR0 0x1000", "BPWP_BP_CNTL0 0x1e7", "HostOperation13",
                            "HostOperation12", "HostOperation13", "HostOperation12", "HostOperation13"))
        << "the Glacis trigger unit, the watchpoint, the two breakpoints, the unit";
    EXPECT_THAT(journal, ElementsAre("unit Program"));
    EXPECT_THAT(blocking, IsEmpty());
}

TEST_F(JobAllocationTest, AJobThatDoesNotFitNamesTheOtherJobsHoldingItsResourcesOnce)
{
    auto system = CortexR();
    for (const int holder : {4, 7, 4, kJob}) {
        JournalResource& busy = AddResource(*system, "busy");
        busy.binds = true;
        busy.HoldFor(holder);
    }
    JobTreeBuilder tree;
    // No comparator compares data values.
    const JobTreeNode* job = Job(tree, HaltIf(tree, eInputWriteDataBus, 5));
    std::vector<int> blocking = {7};
    const char* error = nullptr;
    EXPECT_EQ(system->ProgramJobTree(job, kJob, blocking, error), -1);
    EXPECT_STREQ(error, "There is no EVX resource to support this job.");
    EXPECT_THAT(blocking, ElementsAre(7, 4));
}

TEST_F(JobAllocationTest, AJobThatDoesNotFitIsToldWhyByCoreKind)
{
    struct Case {
        const char* what;
        bool arm11;
        uint32_t firstAction;
        const char* text;
        const char* record;  // null: none
    };
    const Case cases[] = {
        {"ARM11, a cycle profile", true, eActionInitializeTimer,
         "This silicon revision does not support CPU cycle profile.", nullptr},
        {"ARM11, another job", true, eActionTriggerTransmitter, "There is no EVX resource to support this job.",
         "M Arm ProgramLUMENUNIT: ERROR. Cannot count cycle time"},
        {"kind 13", false, eActionInitializeTimer, "There is no EVX resource to support this job.",
         "M Arm ProgramLUMENUNIT: Subfamily value mis-match. Current subfamily value is13 ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto system = c.arm11 ? Arm11(1) : CortexR();
        JobTreeBuilder tree;
        JobTreeNode& root = tree.Root();
        root.right = &tree.Actions({&tree.Action(c.firstAction, {}), &tree.Action(eActionHaltCPU, {})});
        std::vector<int> blocking;
        const char* error = nullptr;
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(system->ProgramJobTree(&root, kJob, blocking, error), -1);
        EXPECT_STREQ(error, c.text);
        const std::vector<std::string> records = LoggedRecords(log);
        if (c.record != nullptr) {
            EXPECT_THAT(records, Contains(c.record));
        } else {
            EXPECT_THAT(records, Not(Contains(::testing::HasSubstr("Arm ProgramLUMENUNIT"))));
        }
    }
}

TEST_F(JobAllocationTest, AnEntityPastTheThirdStateEndsTheMainPhaseAndTheGlacisUnitsSeeEveryEntity)
{
    auto system = CortexR();
    AddResource(*system, "first", true);
    AddUnit(system->glacisUnits, "unit");
    EntityList entities;
    const struct {
        int state;
        uint64_t address;
    } ifs[] = {{0, 0x1000}, {3, 0x2000}, {1, 0x3000}};
    for (const auto& each : ifs) {
        auto entity = LumenArmTesting::Entity(
            LumenArmTesting::Comparison(kOperatorWordEqual, eInputProgramAddressBus, each.address, kJob),
            {kActionKindHaltCPU}, kJob);
        entity->stateNumber = each.state;
        entities.push_back(std::move(entity));
    }
    system->jobNumber = kJob;
    std::vector<int> blocking;
    const auto tail = Tail();
    EXPECT_FALSE(system->ProgramJob(entities, blocking));
    const std::vector<std::string> twoPasses = {"unit Allocate", "unit Unconditional", "unit Allocate",
                                                "unit Unconditional"};
    Journal expected = {"first Allocate s0"};
    for (const char* state : {"s0", "s3", "s1"}) {
        for (const std::string& offer : twoPasses) {
            expected.push_back(offer + " " + state);
        }
    }
    EXPECT_EQ(journal, expected);
    EXPECT_TRUE(AllFree(*system)) << "the breakpoint of state 0 reset";
    EXPECT_THAT(EmuTgtLinkTesting::BracketsAndRegisterWrites(tail.Lines()), IsEmpty());
}

TEST_F(JobAllocationTest, TestModeUsesTheTestUnitsAndLeavesNothingAllocated)
{
    auto system = CortexR();
    AddUnit(system->glacisUnits, "unit");
    AddUnit(system->glacisTestUnits, "test unit");
    JobTreeBuilder tree;
    const JobTreeNode* fits = Job(tree, HaltIf(tree, eInputProgramAddressBus, 0x1000));
    const JobTreeNode* doesNotFit =
        Job(tree, HaltIf(tree, eInputProgramAddressBus, 0x1000, &HaltIf(tree, eInputWriteDataBus, 5)));
    const auto tail = Tail();
    const char* error = nullptr;
    EXPECT_EQ(system->TestJobTree(fits, kJob, error), 0);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(AllFree(*system));
    EXPECT_THAT(journal, IsEmpty());

    EXPECT_EQ(system->TestJobTree(doesNotFit, kJob, error), -1);
    EXPECT_STREQ(error, "Current LUMENUNITs does not support this job.");
    EXPECT_TRUE(AllFree(*system)) << "the breakpoint the first IF took";
    EXPECT_THAT(journal, Contains("test unit Allocate s-1"));
    EXPECT_THAT(journal, Not(Contains(::testing::StartsWith("unit "))));
    EXPECT_FALSE(system->testMode);
    EXPECT_THAT(EmuTgtLinkTesting::BracketsAndRegisterWrites(tail.Lines()), IsEmpty()) << "nothing programmed";

    AddResource(*system, "thrower").throws = true;
    EXPECT_THROW(system->TestJobTree(doesNotFit, kJob, error), std::runtime_error);
    EXPECT_FALSE(system->testMode) << "also when the allocation throws";
    EXPECT_TRUE(AllFree(*system));
}

TEST_F(JobAllocationTest, TestModeLeavesALiveJobsTriggerControlServingIt)
{
    auto system = Arm11(1);
    JobTreeBuilder tree;
    JobTreeNode& globalBreakpoint = tree.Root();
    globalBreakpoint.right = &tree.Action(eActionEnableGlobalBreakpoints, {});
    std::vector<int> blocking;
    const char* error = nullptr;
    ASSERT_EQ(system->ProgramJobTree(&globalBreakpoint, 5, blocking, error), 0);
    EXPECT_EQ(RegisterValue(kEmuTgtLinkTriggerControlRegister), 0b011u);

    EXPECT_EQ(system->TestJobTree(Job(tree, HaltIf(tree, eInputProgramAddressBus, 0x1000)), kJob, error), 0);
    system->ReleaseJob(5);
    EXPECT_EQ(RegisterValue(kEmuTgtLinkTriggerControlRegister), 0u) << "the trigger control still knew its job";
}

TEST_F(JobAllocationTest, AResourceFailingToProgramLeavesThoseBeforeItProgrammedUntilTheJobIsReleased)
{
    auto system = Arm11(3);
    InjectFault(kEmuTgtLinkFaultRegister, "BPWP_BP_CNTL2");
    JobTreeBuilder tree;
    const JobTreeNode* job = Job(tree, HaltIf(tree, eInputProgramAddressBus, 0x1000,
                                              &HaltIf(tree, eInputProgramAddressBus, 0x2000,
                                                      &HaltIf(tree, eInputProgramAddressBus, 0x3000))));
    std::vector<int> blocking;
    const char* error = nullptr;
    try {
        system->ProgramJobTree(job, kJob, blocking, error);
        ADD_FAILURE() << "no failure";
    } catch (const JobError& failure) {
        EXPECT_STREQ(failure.what(), "Target Access Failed");
    }
    EXPECT_EQ(LumenArmTesting::Described(system->resources), "Light v6B0 v6B1 v6B2 PMN0 PMN1 Trigger");
    EXPECT_EQ(system->resources[1]->GetState(), kStateProgrammed);
    EXPECT_EQ(system->resources[2]->GetState(), kStateProgrammed);
    EXPECT_EQ(system->resources[3]->GetState(), kStateAllocated);
    EXPECT_EQ(RegisterValue("BPWP_BP_CNTL1") & 1, 1u);

    system->ReleaseJob(kJob);
    EXPECT_EQ(RegisterValue("BPWP_BP_CNTL0"), 0u);
    EXPECT_EQ(RegisterValue("BPWP_BP_CNTL1"), 0u);
    EXPECT_EQ(system->resources[1]->GetState(), kStateFree);
}

TEST_F(JobAllocationTest, AFailedAllocationFreesEveryResourceThatTookAPartOfTheJob)
{
    struct Case {
        const char* what;
        std::function<const JobTreeNode*(JobTreeBuilder&)> job;
        bool throws;
    };
    const Case cases[] = {
        {"one child of an unfinished AND",
         [](JobTreeBuilder& tree) {
             JobTreeNode& both = tree.And(
                 &tree.Comparison(eOperatorEqual, eInputProgramAddressBus, 0x1000, eInputParamAddress),
                 &tree.Comparison(eOperatorEqual, kInputContextId, 5));
             return Job(tree, tree.If(&both, &tree.Action(eActionHaltCPU, {})));
         },
         false},
        {"a global breakpoint before an IF nothing serves",
         [](JobTreeBuilder& tree) {
             JobTreeNode& root = tree.Root();
             root.right = &tree.Action(eActionEnableGlobalBreakpoints, {});
             root.left = &HaltIf(tree, eInputWriteDataBus, 5);
             return &root;
         },
         false},
        {"a resource throwing after the breakpoint took its IF",
         [](JobTreeBuilder& tree) {
             return Job(tree, HaltIf(tree, eInputProgramAddressBus, 0x1000, &HaltIf(tree, eInputWriteDataBus, 5)));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        auto system = Arm11(1);
        AddResource(*system, "thrower").throws = c.throws;
        JobTreeBuilder tree;
        std::vector<int> blocking;
        const char* error = nullptr;
        if (c.throws) {
            EXPECT_THROW(system->ProgramJobTree(c.job(tree), kJob, blocking, error), std::runtime_error);
        } else {
            EXPECT_EQ(system->ProgramJobTree(c.job(tree), kJob, blocking, error), -1);
        }
        EXPECT_TRUE(AllFree(*system));

        // The next job programs none of them.
        const auto tail = Tail();
        JournalResource& thrower = static_cast<JournalResource&>(*system->resources.back());
        thrower.throws = false;
        EXPECT_EQ(system->ProgramJobTree(&tree.Root(), kJob + 1, blocking, error), 0);
        // The Glacis trigger unit, the breakpoint, the two counters, the
        // trigger control and the thrower, each bracketed and writing
        // nothing.
        std::vector<std::string> bracketsOnly;
        for (int resource = 0; resource < 6; ++resource) {
            bracketsOnly.insert(bracketsOnly.end(), {"HostOperation12", "HostOperation13"});
        }
        EXPECT_EQ(EmuTgtLinkTesting::BracketsAndRegisterWrites(tail.Lines()), bracketsOnly);
    }
}

TEST_F(JobAllocationTest, AfterAHaltEveryResourceThenEveryUnitIsAsked)
{
    auto system = CortexR();
    system->resources.clear();
    JournalResource& none = AddResource(*system, "none");
    JournalResource& five = AddResource(*system, "five");
    JournalResource& three = AddResource(*system, "three");
    JournalResource& unit = AddUnit(system->glacisUnits, "unit");
    five.stopAnswer = 5;
    three.stopAnswer = 3;
    unit.stopAnswer = 8;
    EXPECT_EQ(system->GetStopCpuJobNumber(), 5);
    EXPECT_THAT(journal, ElementsAre("none Stop", "five Stop", "three Stop", "unit Stop"));

    EXPECT_FALSE(system->HasPreciseHWBP(false));
    EXPECT_FALSE(system->IsPreciseHWBP(kJob));
    unit.hasPrecise = true;
    unit.preciseJob = kJob;
    EXPECT_TRUE(system->HasPreciseHWBP(false));
    EXPECT_TRUE(system->IsPreciseHWBP(kJob));
    none.preciseJob = kJob;
    EXPECT_TRUE(system->IsPreciseHWBP(kJob));

    journal.clear();
    const QxTesting::TraceLogCapture log;
    EXPECT_EQ(system->PreRun(), 0);
    system->ReleaseJob(kJob);
    EXPECT_THAT(journal, ElementsAre("none PreRun", "five PreRun", "three PreRun", "unit PreRun", "none Release 9",
                                     "five Release 9", "three Release 9", "unit Release 9"));
    EXPECT_THAT(LoggedRecords(log), ElementsAre("M Start to call prerun one by one"));
}

TEST_F(JobAllocationTest, CountersAnswerByJobAndCounterIdFirstOnlyWhereTheSystemReadsThemSo)
{
    auto arm11 = Arm11(0);
    EXPECT_TRUE(arm11->countersFirst);
    JournalResource counter("counter", journal);
    counter.Count(4, 2, 0x123456789ull);
    arm11->counters.push_back(&counter);
    uint64_t value = 0;
    bool overflow = true;
    EXPECT_EQ(arm11->ReadCounterValue(4, 2, value, overflow), kResultDone);
    EXPECT_EQ(value, 0x23456789u) << "the low 32 bits";
    EXPECT_FALSE(overflow);
    EXPECT_EQ(arm11->ReadTimerValue(4, 2, value, overflow), kResultDone);
    EXPECT_EQ(value, 0x123456789ull);
    EXPECT_EQ(arm11->ReadCounterValue(4, 3, value, overflow), kResultFailed) << "another counter id";
    EXPECT_EQ(arm11->ReadCounterValue(5, 2, value, overflow), kResultFailed) << "another job";
    EXPECT_EQ(arm11->HaltRefresh(), 0);
    EXPECT_THAT(journal, ElementsAre("counter Refresh"));

    // The Cortex-A kinds read the resources of the job only.
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
    auto cortexR = CortexR();
    cortexR->counters.push_back(&counter);
    JournalResource& resource = AddResource(*cortexR, "resource");
    resource.Count(4, 2, 77);
    EXPECT_EQ(cortexR->ReadCounterValue(4, 2, value, overflow), kResultFailed) << "the resource does not count";
    resource.counts = true;
    EXPECT_EQ(cortexR->ReadTimerValue(4, 2, value, overflow), kResultDone);
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(cortexR->ReadCounterValue(5, 2, value, overflow), kResultFailed) << "another job's resource";
    EXPECT_FALSE(overflow);
}

}  // namespace
