// The emulation trigger unit behind the comparator units of an analysis
// system, on the accelerator's debug logic: which drive and global
// breakpoint actions it takes and the DBG_CNTL and EMU_INPUT_TRIG_EN_REG bits
// it programs, against the access log; jobs sharing a channel and released
// one by one; a failing trigger register; and which job stopped the core.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host_testing/job_tree_builder.h"
#include "orla_system.h"
#include "orla_test_support.h"

namespace {

using HostTesting::JobTreeBuilder;
using Orla::OrlaSystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Expected for every job that lacks a fitting or free unit. A claim the logic refuses and a
// register that fails give other texts, so a test comparing this string also tells at which stage
// the job stopped.
constexpr const char* kNotCovered = "This task cannot be accomplished with the existing EVX resources.";
// Where the logic's words lie on page 1 (EmuTgtLinkModels.h).
constexpr uint64_t kDebugControlWord = 0x008;
// Used to seed the register before an act, so that a test can tell a bit changed alone from a
// whole word overwritten.
constexpr uint64_t kTriggerEnableWord = 0x00C;

// The claim that begins every programming.
const std::vector<std::string> kClaim = {"read DBG_CNTL", "read DBG_OWN", "write DBG_OWN 0x1"};

// Takes its argument by value and inserts at the front: a test lists just what follows the claim,
// and the caller's list stays as it was.
std::vector<std::string> Claimed(std::vector<std::string> accesses)
{
    accesses.insert(accesses.begin(), kClaim.begin(), kClaim.end());
    return accesses;
}

// The action code is the same for every drive; the input code alone selects the channel. ET0 leads
// to channel 0 and ET1 to channel 1, and another input is refused.
JobTreeNode& Drive(JobTreeBuilder& builder, uint32_t input)
{
    JobTreeNode& drive = builder.Action(eActionDrivePin0, {});
    drive.inputCode = input;
    return drive;
}

// The data size matters for data addresses: the write-address cases below pass 32 and expect
// control value 0x6a. For a program address it changes nothing in the expected accesses, so one
// lambda can pass 32 for both kinds.
JobTreeNode& Compared(JobTreeBuilder& builder, uint32_t input, uint64_t value, uint32_t dataSize = 0)
{
    JobTreeNode& comparison = builder.Comparison(eOperatorEqual, input, value);
    comparison.dataSize = dataSize;
    return comparison;
}

// A job of one IF a condition with its actions, each IF the ELSE-IF of the
// one before.
JobTreeNode& Job(JobTreeBuilder& builder, std::initializer_list<std::pair<JobTreeNode*, JobTreeNode*>> ifs)
{
    JobTreeNode& root = builder.Root();
    // Points at the slot the next IF goes into, so the first IF needs no special case. With two
    // pairs, root.sub becomes the first IF and that IF's sub the second; an empty list leaves
    // root.sub untouched.
    JobTreeNode** next = &root.sub;
    for (const auto& [condition, actions] : ifs) {
        *next = &builder.StateIf(condition, actions);
        // Must follow the assignment above, since it steps through the node just stored there.
        next = &(*next)->sub;
    }
    return root;
}

// The job's own, unconditional, action chain.
JobTreeNode& Unconditional(JobTreeBuilder& builder, JobTreeNode& actions)
{
    // The actions hang on root.right and root.sub stays unset, so no comparator is needed and the
    // trigger unit alone decides whether the job can be carried.
    JobTreeNode& root = builder.Root();
    root.right = &actions;
    return root;
}

// The base class supplies the core, the placed logic and the access log. Tests that loop over
// cases or start over call SetUp again to get a fresh logic, and must then build a new OrlaSystem
// on it.
class OrlaEmuTest : public OrlaTesting::VisionCpuTest {
protected:
    // Two units of each kind are the least these tests need: two jobs sharing a channel each hold
    // a breakpoint unit of their own, and the halt test occupies both watchpoint units as well.
    OrlaEmuTest() : VisionCpuTest("OrlaEmuTest/Vision", "breakpoints=2;watchpoints=2") {}

    // ASSERT_TRUE in a helper leaves only the helper; the calling test is marked failed but runs
    // on.
    void SetWord(uint64_t offset, uint32_t value) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(cpuName, 1, offset, value));
    }

    // Programs the job; its result, with the text in error.
    int Program(OrlaSystem& system, int job, JobTreeNode& root, const char*& error)
    {
        // Nothing may stay allocated once ProgramJob returns, whether it accepted or refused the
        // job. The check runs while accepted jobs are still programmed, so what the system keeps
        // for them must not count as live.
        const int result = system.ProgramJob(job, &root, error);
        EXPECT_EQ(Orla::LiveObjects(), 0);
        return result;
    }
};

TEST_F(OrlaEmuTest, DriveActionsGoToTheChannelOfTheirInputOnceTheConditionIsCovered)
{
    struct Case {
        const char* name;
        std::function<JobTreeNode&(JobTreeBuilder&)> job;
        // The accesses of the programming after the claim; none when the job
        // is refused.
        std::vector<std::string> accesses;
    };
    // The two lambdas choose the comparator kind: a program address ends in a breakpoint unit, a
    // write address in a watchpoint unit, and the channel's kind bits follow from that.
    const auto pa = [](JobTreeBuilder& b, uint64_t address) { return &Compared(b, eInputProgramAddressBus, address); };
    const auto wa = [](JobTreeBuilder& b, uint64_t address) {
        return &Compared(b, eInputWriteAddressBus, address, 32);
    };
    // Control is 0x1 here because the drive is the IF's only action; the case that adds HaltCPU
    // expects 0x3 at the same address.
    const std::vector<std::string> breakpoint = {"write DBG_HWBP_0_CNTL 0x1", "write DBG_HWBP_0_ADDR 0x1000",
                                                 "write DBG_HWBP_0_AMASK 0x0"};
    const std::vector<std::string> watchpoint = {"write DBG_HWWP_0_CNTL 0x6a", "write DBG_HWWP_0_ADDR 0x2000",
                                                 "write DBG_HWWP_0_AMASK 0x0", "write DBG_HWWP_0_DATA 0x0"};
    // The list is copied, so the shared breakpoint and watchpoint sequences can serve several
    // cases that differ only in the final DBG_CNTL write.
    const auto then = [](std::vector<std::string> accesses, const char* last) {
        accesses.push_back(last);
        return accesses;
    };
    // Channel 0 shows 0x20000 for a program address and 0x30000 for a data address. Channel 1 has
    // the same values four bits higher, 0x200000 and 0x300000.
    const Case cases[] = {
        {"a program address to ET0: channel 0, program-address kind",
         [&](JobTreeBuilder& b) -> JobTreeNode& { return Job(b, {{pa(b, 0x1000), &Drive(b, eInputET0)}}); },
         then(breakpoint, "write DBG_CNTL 0x20000")},
        {"a write address to ET0: channel 0, data-address kind",
         [&](JobTreeBuilder& b) -> JobTreeNode& { return Job(b, {{wa(b, 0x2000), &Drive(b, eInputET0)}}); },
         then(watchpoint, "write DBG_CNTL 0x30000")},
        {"a program address to ET1: channel 1",
         [&](JobTreeBuilder& b) -> JobTreeNode& { return Job(b, {{pa(b, 0x1000), &Drive(b, eInputET1)}}); },
         then(breakpoint, "write DBG_CNTL 0x200000")},
        {"a write address to ET1",
         [&](JobTreeBuilder& b) -> JobTreeNode& { return Job(b, {{wa(b, 0x2000), &Drive(b, eInputET1)}}); },
         then(watchpoint, "write DBG_CNTL 0x300000")},
        {"HaltCPU for the breakpoint, the drive for the trigger unit",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             // One action chain is split between two units. DBG_CNTL gets both shares in a single
             // write: 0x10 for the halting breakpoint and 0x200000 for channel 1, together
             // 0x200010.
             return Job(b, {{pa(b, 0x1000), &b.Actions({&b.Action(eActionHaltCPU, {}), &Drive(b, eInputET1)})}});
         },
         {"write DBG_HWBP_0_CNTL 0x3", "write DBG_HWBP_0_ADDR 0x1000", "write DBG_HWBP_0_AMASK 0x0",
          "write DBG_CNTL 0x200010"}},
        {"an ELSE-IF on the other channel keeps the first channel's kind",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             // Each IF has its own drive on its own channel, so both fit. 0x20000 for channel 0
             // and 0x300000 for channel 1 give 0x320000; the data address must not turn channel
             // 0's 0x20000 into 0x30000.
             return Job(b, {{pa(b, 0x1000), &Drive(b, eInputET0)}, {wa(b, 0x2000), &Drive(b, eInputET1)}});
         },
         {"write DBG_HWBP_0_CNTL 0x1", "write DBG_HWBP_0_ADDR 0x1000", "write DBG_HWBP_0_AMASK 0x0",
          "write DBG_HWWP_0_CNTL 0x6a", "write DBG_HWWP_0_ADDR 0x2000", "write DBG_HWWP_0_AMASK 0x0",
          "write DBG_HWWP_0_DATA 0x0", "write DBG_CNTL 0x320000"}},
        {"a drive to another input",
         [&](JobTreeBuilder& b) -> JobTreeNode& { return Job(b, {{pa(b, 0x1000), &Drive(b, eInputState1)}}); },
         {}},
        {"the job's unconditional drive",
         [](JobTreeBuilder& b) -> JobTreeNode& { return Unconditional(b, Drive(b, eInputET0)); }, {}},
        {"a drive on a condition no comparator covers: an OR of two data addresses",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             // Two watchpoint units are free, yet the OR is refused, and with it the drive: a
             // channel is not programmed for a condition that no comparator reports.
             return Job(b, {{&b.Or(wa(b, 0x2000), wa(b, 0x3000)), &Drive(b, eInputET0)}});
         },
         {}},
        {"two drives of one IF, of which the unit performs one",
         [&](JobTreeBuilder& b) -> JobTreeNode& {
             // The same two drives are accepted when each has an IF of its own, as in the ELSE-IF
             // case; it is their sharing of one action chain that is refused.
             return Job(b, {{pa(b, 0x1000), &b.Actions({&Drive(b, eInputET0), &Drive(b, eInputET1)})}});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh logic and system for each case, the units and channels taken by one case
        // would be missing in the next.
        SetUp();
        OrlaSystem system(1, cpu);
        JobTreeBuilder builder;
        JobTreeNode& root = c.job(builder);
        // Opened after the system is built, so the log holds only what ProgramJob does.
        const auto tail = Tail();
        // A successful programming has to reset the pointer to null; starting from a non-null text
        // shows that it does.
        const char* error = "stale";
        const int result = Program(system, 7, root, error);
        // An empty list can stand for refusal because an accepted job makes at least the claim's
        // accesses. A refused job must make none, not even the claim.
        if (c.accesses.empty()) {
            EXPECT_EQ(result, Orla::kProgramFailed);
            EXPECT_STREQ(error, kNotCovered);
            EXPECT_THAT(tail.RegisterAccesses(), IsEmpty());
        } else {
            EXPECT_EQ(result, Orla::kProgramDone);
            EXPECT_EQ(error, nullptr);
            EXPECT_THAT(tail.RegisterAccesses(), ElementsAreArray(Claimed(c.accesses)));
        }
    }
}

TEST_F(OrlaEmuTest, GlobalBreakpointsTakeChannel0ForOneJob)
{
    OrlaSystem system(1, cpu);
    // Sets a neighbouring bit beforehand. Programming must add bit 0 to it, 0x2 to 0x3, and
    // release must take only bit 0 away again, 0x3 to 0x2.
    SetWord(kTriggerEnableWord, 0x2);
    JobTreeBuilder builder;
    const auto global = [&]() -> JobTreeNode& {
        return Unconditional(builder, builder.Action(eActionEnableGlobalBreakpoints, {}));
    };
    const auto programming = Tail();
    const char* error = nullptr;
    ASSERT_EQ(Program(system, 3, global(), error), Orla::kProgramDone);
    // The enable register is changed before DBG_CNTL, whose single write at the end puts the
    // channel into use: 0x10000 in channel 0's field plus 0x20.
    EXPECT_THAT(programming.RegisterAccesses(),
                ElementsAreArray(Claimed({"read EMU_INPUT_TRIG_EN_REG", "write EMU_INPUT_TRIG_EN_REG 0x3",
                                          "write DBG_CNTL 0x10020"})));

    const auto second = Tail();
    EXPECT_EQ(Program(system, 4, global(), error), Orla::kProgramFailed);
    EXPECT_STREQ(error, kNotCovered);
    // A breakpoint unit is free for this condition, so the refusal can only come from channel 0
    // being held by job 3.
    EXPECT_EQ(Program(system, 4, Job(builder, {{&Compared(builder, eInputProgramAddressBus, 0x10),
                                                &Drive(builder, eInputET0)}}),
                      error),
              Orla::kProgramFailed)
        << "nor a drive: the channel is never shared";
    // The tail was opened before both attempts, so neither refused job read or wrote a register.
    EXPECT_THAT(second.RegisterAccesses(), IsEmpty());

    const auto release = Tail();
    // ReleaseJob returns false when all went well. Release makes no claim, and it writes DBG_CNTL
    // last, after the enable bit is gone.
    EXPECT_FALSE(system.ReleaseJob(3));
    EXPECT_THAT(release.RegisterAccesses(), ElementsAre("read DBG_CNTL", "read EMU_INPUT_TRIG_EN_REG",
                                                       "write EMU_INPUT_TRIG_EN_REG 0x2", "write DBG_CNTL 0x0"));
    // Job 4 was refused twice before; success now also shows that those attempts left nothing
    // behind.
    EXPECT_EQ(Program(system, 4, global(), error), Orla::kProgramDone) << "the channel is free again";
}

TEST_F(OrlaEmuTest, DriveJobsOfOneKindShareAChannelUntilTheLastIsReleased)
{
    OrlaSystem system(1, cpu);
    JobTreeBuilder builder;
    // The pin is fixed to ET0, so all jobs of this test compete for channel 0 and differ only in
    // the kind and address they compare.
    const auto drive = [&](uint32_t input, uint64_t address) -> JobTreeNode& {
        return Job(builder, {{&Compared(builder, input, address, 32), &Drive(builder, eInputET0)}});
    };
    const char* error = nullptr;
    ASSERT_EQ(Program(system, 1, drive(eInputProgramAddressBus, 0x1000), error), Orla::kProgramDone);
    const auto joined = Tail();
    ASSERT_EQ(Program(system, 2, drive(eInputProgramAddressBus, 0x2000), error), Orla::kProgramDone);
    // The joining job takes the second breakpoint unit and still writes DBG_CNTL, with the same
    // 0x20000 the channel already had.
    EXPECT_THAT(joined.RegisterAccesses(),
                ElementsAreArray(Claimed({"write DBG_HWBP_1_CNTL 0x1", "write DBG_HWBP_1_ADDR 0x2000",
                                          "write DBG_HWBP_1_AMASK 0x0", "write DBG_CNTL 0x20000"})));
    // Both watchpoint units are free at this point; it is the channel's kind that stands in the
    // way.
    EXPECT_EQ(Program(system, 3, drive(eInputWriteAddressBus, 0x3000), error), Orla::kProgramFailed)
        << "a data address does not join a channel programmed for program addresses";
    EXPECT_STREQ(error, kNotCovered);

    // Adds bits the programming did not set, giving 0x60120. While job 2 remains the word is
    // written back unchanged; the last release drops 0x20, 0x20000 and 0x40000 and keeps the
    // unrelated 0x100.
    SetWord(kDebugControlWord, 0x20 | 0x40000 | 0x20000 | 0x100);
    SetWord(kTriggerEnableWord, 0x3);
    const auto first = Tail();
    EXPECT_FALSE(system.ReleaseJob(1));
    // The enable register is not even read here: it is touched only when the channel loses its
    // last job.
    EXPECT_THAT(first.RegisterAccesses(),
                ElementsAre("read DBG_CNTL", "write DBG_HWBP_0_CNTL 0x0", "write DBG_CNTL 0x60120"))
        << "the channel keeps its bits for job 2";
    const auto last = Tail();
    EXPECT_FALSE(system.ReleaseJob(2));
    EXPECT_THAT(last.RegisterAccesses(),
                ElementsAre("read DBG_CNTL", "write DBG_HWBP_1_CNTL 0x0", "read EMU_INPUT_TRIG_EN_REG",
                            "write EMU_INPUT_TRIG_EN_REG 0x2", "write DBG_CNTL 0x100"));

    EXPECT_EQ(Program(system, 3, drive(eInputWriteAddressBus, 0x3000), error), Orla::kProgramDone)
        << "the free channel takes either kind";
    // The surviving 0x100 plus 0x30000 for a data address, so nothing of the former
    // program-address kind lingers.
    EXPECT_EQ(RegisterValue("DBG_CNTL"), 0x30100u);
}

TEST_F(OrlaEmuTest, AFailingTriggerRegisterFailsTheJobAndFreesTheChannel)
{
    OrlaSystem system(1, cpu);
    // The fault is set after the system is built, so it first matters inside ProgramJob, once the
    // claim is through.
    InjectFault(kEmuTgtLinkFaultRegister, "EMU_INPUT_TRIG_EN_REG");
    JobTreeBuilder builder;
    JobTreeNode& global = Unconditional(builder, builder.Action(eActionEnableGlobalBreakpoints, {}));
    const auto tail = Tail();
    const char* error = nullptr;
    EXPECT_EQ(Program(system, 3, global, error), Orla::kProgramFailed);
    EXPECT_STREQ(error, "EMU_INPUT_TRIG_EN_REG Register read failed");
    // The failing read itself leaves no entry in the log, so the claim is all that shows.
    EXPECT_THAT(tail.RegisterAccesses(), ElementsAreArray(kClaim)) << "DBG_CNTL not written";

    // The second half starts from a reset target and a new system, so the injected fault cannot
    // cause the next refusal.
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
    SetUp();
    OrlaSystem fresh(1, cpu);
    // With another owner the claim fails after channel 0 was chosen for job 3. The general text
    // appears, since no register access failed.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 2));
    EXPECT_EQ(Program(fresh, 3, global, error), Orla::kProgramFailed);
    EXPECT_STREQ(error, "Programming HW failed.");
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 0));
    // A different job number is used on purpose: had job 3 kept the channel, job 4 would be
    // refused, as global breakpoints are not shared.
    EXPECT_EQ(Program(fresh, 4, global, error), Orla::kProgramDone) << "the refused job left channel 0 free";
    EXPECT_EQ(RegisterValue("EMU_INPUT_TRIG_EN_REG"), 1u);
}

TEST_F(OrlaEmuTest, AfterAHaltTheChannelThatFiredNamesItsFirstJob)
{
    OrlaSystem system(1, cpu);
    JobTreeBuilder builder;
    const char* error = nullptr;
    const auto drive = [&](uint32_t input, uint32_t pin) -> JobTreeNode& {
        return Job(builder, {{&Compared(builder, input, 0x1000, 32), &Drive(builder, pin)}});
    };
    // Jobs 1 and 2 share channel 0 through the two breakpoint units; job 3 has channel 1 and the
    // first watchpoint unit. That leaves one watchpoint unit for job 4 further down.
    ASSERT_EQ(Program(system, 1, drive(eInputProgramAddressBus, eInputET0), error), Orla::kProgramDone);
    ASSERT_EQ(Program(system, 2, drive(eInputProgramAddressBus, eInputET0), error), Orla::kProgramDone);
    ASSERT_EQ(Program(system, 3, drive(eInputWriteAddressBus, eInputET1), error), Orla::kProgramDone);
    system.HaltRefresh(error);
    EXPECT_EQ(system.GetStopCpuJobNumber(), -1) << "nothing fired";

    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "channelFired", 1));
    system.HaltRefresh(error);
    // GetStopCpuJobNumber answers from what the last HaltRefresh gathered, so every change to the
    // model is followed by a refresh.
    EXPECT_EQ(system.GetStopCpuJobNumber(), 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "channelFired", 0));
    system.HaltRefresh(error);
    EXPECT_EQ(system.GetStopCpuJobNumber(), 1) << "channel 0 first, its first job";

    ASSERT_EQ(Program(system, 4, Job(builder, {{&Compared(builder, eInputReadAddressBus, 0x40),
                                                &builder.Action(eActionHaltCPU, {})}}),
                      error),
              Orla::kProgramDone);
    // Index 1 is the watchpoint unit job 4 got, because job 3 holds index 0.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "watchpointHit", 1));
    system.HaltRefresh(error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(system.GetStopCpuJobNumber(), 4) << "a comparator unit answers before the trigger unit";

    // With job 4 gone no comparator answers, so the trigger unit is asked again. Channel 0 still
    // counts as fired, and job 2 is now the first job on it.
    EXPECT_FALSE(system.ReleaseJob(1));
    EXPECT_FALSE(system.ReleaseJob(4));
    system.HaltRefresh(error);
    EXPECT_EQ(system.GetStopCpuJobNumber(), 2);
}

TEST_F(OrlaEmuTest, WithoutComparatorUnitsTheTriggerUnitCarriesTheSystem)
{
    // The logic has to be replaced before the system is built, since the fixture's own has
    // comparator units.
    ASSERT_TRUE(EmuTgtLinkTesting::RemoveModel(logic));
    logic = EmuTgtLinkTesting::PlaceModel(cpuName, "vision-debug", 1, 0, "breakpoints=0;watchpoints=0");
    ASSERT_GT(logic, 0);
    OrlaSystem system(1, cpu);
    EXPECT_FALSE(system.HasPreciseHWBP(0));
    JobTreeBuilder builder;
    const char* error = nullptr;
    // The trigger unit could take the drive, but the condition needs a breakpoint unit and there
    // is none.
    EXPECT_EQ(Program(system, 1, Job(builder, {{&Compared(builder, eInputProgramAddressBus, 0x10),
                                                &Drive(builder, eInputET0)}}),
                      error),
              Orla::kProgramFailed);
    const auto tail = Tail();
    // Enabling global breakpoints has no condition to cover, so it works with the trigger unit
    // alone.
    EXPECT_EQ(Program(system, 2, Unconditional(builder, builder.Action(eActionEnableGlobalBreakpoints, {})), error),
              Orla::kProgramDone);
    EXPECT_THAT(tail.RegisterAccesses(),
                ElementsAreArray(Claimed({"read EMU_INPUT_TRIG_EN_REG", "write EMU_INPUT_TRIG_EN_REG 0x1",
                                          "write DBG_CNTL 0x10020"})));
}

}  // namespace
