// The accelerator's analysis system on its debug logic: the units DBG_CAP
// announces, the claim and programming sequence against the access log,
// jobs refused before any access, a failed programming that disables what
// it wrote, release, and which job stopped the core after a halt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_testing/job_tree_builder.h"
#include "orla_system.h"
#include "orla_test_support.h"
#include "trace_log_testing/trace_log_capture.h"

namespace {

using HostTesting::JobTreeBuilder;
using Orla::OrlaSystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Tests that need a second job use kJob + 1, so a number mixed up between jobs shows.
constexpr int kJob = 5;
constexpr const char* kNotCovered = "This task cannot be accomplished with the existing EVX resources.";

// Where the logic's words lie on page 1 (EmuTgtLinkModels.h).
constexpr uint64_t kDebugControlWord = 0x008;
// Lets RefuseDisabling recognise DBG_HWBP_0_CNTL by its offset.
constexpr uint64_t kFirstBreakpointControlWord = 0x100;

// Sets neither mask nor data size; a test that wants a mask fills in the returned node before
// programming it.
JobTreeNode& Compared(JobTreeBuilder& builder, uint32_t input, uint64_t value)
{
    return builder.Comparison(eOperatorEqual, input, value);
}

// A job of one IF per condition, each with the action.
JobTreeNode& Job(JobTreeBuilder& builder, std::initializer_list<JobTreeNode*> conditions,
                 uint32_t action = eActionHaltCPU)
{
    // Every IF gets an action node of its own. A null condition is passed on as it is, which is
    // how the refused "IF without condition" is built.
    JobTreeNode& root = builder.Root();
    JobTreeNode** next = &root.sub;
    for (JobTreeNode* condition : conditions) {
        *next = &builder.StateIf(condition, &builder.Action(action, {}));
        // Moves to the sub slot of the IF just stored: three conditions make a chain of three IFs,
        // root.sub, its sub, and that one's sub.
        next = &(*next)->sub;
    }
    return root;
}

// The base class supplies the core, the logic and the access log. Tests with a table call SetUp
// again for cases that need an untouched logic, and build their OrlaSystem after it.
class OrlaSystemTest : public OrlaTesting::VisionCpuTest {
protected:
    // Unequal counts on purpose: a single breakpoint unit makes a second program address fail,
    // while two watchpoint units show which is handed out first.
    OrlaSystemTest() : VisionCpuTest("OrlaSystemTest/Vision", "breakpoints=1;watchpoints=2") {}

    // The logic placed afresh with other units.
    void Replace(const char* parameters)
    {
        // Call it before building the OrlaSystem under test, which finds its units when
        // constructed. The new handle replaces the old in logic, so faults and model values set
        // afterwards reach the new logic.
        ASSERT_TRUE(EmuTgtLinkTesting::RemoveModel(logic));
        logic = EmuTgtLinkTesting::PlaceModel(cpuName, "vision-debug", 1, 0, parameters);
        ASSERT_GT(logic, 0);
    }

    void SetWord(uint64_t offset, uint32_t value) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(cpuName, 1, offset, value));
    }

    // The check for live objects holds for accepted and refused jobs alike. An exception from
    // ProgramJob would skip it, so the test of a throwing adapter calls ProgramJob itself.
    int Program(OrlaSystem& system, JobTreeNode& root, const char*& error, int job = kJob)
    {
        const int result = system.ProgramJob(job, &root, error);
        EXPECT_EQ(Orla::LiveObjects(), 0);
        return result;
    }
};

TEST_F(OrlaSystemTest, BreakpointUnitsComeBeforeWatchpointUnits)
{
    OrlaSystem system(3, cpu);
    EXPECT_EQ(system.GetId(), 3);
    JobTreeBuilder builder;
    // The conditions come in the order read, write, program address, the reverse of how the unit
    // kinds are programmed, so the expected order cannot arise from the tree alone.
    JobTreeNode& root = Job(builder, {&Compared(builder, eInputReadAddressBus, 0x30),
                                      &Compared(builder, eInputWriteAddressBus, 0x20),
                                      &Compared(builder, eInputProgramAddressBus, 0x10)});
    const auto tail = Tail();
    const char* error = nullptr;
    ASSERT_EQ(Program(system, root, error), Orla::kProgramDone);
    EXPECT_EQ(error, nullptr);
    std::vector<std::string> controls;
    for (const std::string& access : tail.RegisterAccesses()) {
        // Keeps the control writes of comparator units. The prefix leaves out DBG_CNTL and
        // DBG_OWN, and the blank after _CNTL ends the register name, so address and mask writes
        // drop out too.
        if (access.rfind("write DBG_HW", 0) == 0 && access.find("_CNTL ") != std::string::npos) {
            controls.push_back(access);
        }
    }
    // The breakpoint unit comes first although its IF is last. The two data addresses then keep
    // their order in the tree: the read, 0x3, in unit 0 and the write, 0xb, in unit 1.
    EXPECT_THAT(controls, ElementsAre("write DBG_HWBP_0_CNTL 0x3", "write DBG_HWWP_0_CNTL 0x3",
                                      "write DBG_HWWP_1_CNTL 0xb"));

    JobTreeBuilder another;
    EXPECT_EQ(Program(system, Job(another, {&Compared(another, eInputReadAddressBus, 0x40)}), error, kJob + 1),
              Orla::kProgramFailed)
        << "both watchpoint units are taken";
    EXPECT_STREQ(error, kNotCovered);
}

TEST_F(OrlaSystemTest, WithoutDbgCapTheSystemHasNoUnits)
{
    struct Case {
        const char* name;
        // Runs before the system is constructed, because that is when the units are found; a fault
        // set later would come too late.
        std::function<void()> prepare;
        bool adapter;
    };
    const Case cases[] = {
        {"DBG_CAP unreadable", [this] { InjectFault(kEmuTgtLinkFaultRegister, "DBG_CAP"); }, true},
        {"no adapter", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        // A null adapter is a legal argument: the system then behaves like one whose DBG_CAP could
        // not be read.
        OrlaSystem system(1, c.adapter ? cpu : nullptr);
        const auto tail = Tail();
        JobTreeBuilder builder;
        const char* error = nullptr;
        EXPECT_EQ(Program(system, Job(builder, {&Compared(builder, eInputProgramAddressBus, 0x10)}), error),
                  Orla::kProgramFailed);
        EXPECT_STREQ(error, kNotCovered);
        // This job has no condition, so missing comparators cannot be the reason for its refusal;
        // only a trigger unit could have taken it.
        JobTreeNode& global = builder.Root();
        global.right = &builder.Action(eActionEnableGlobalBreakpoints, {});
        EXPECT_EQ(Program(system, global, error), Orla::kProgramFailed) << "nor a trigger unit";
        // False means no failure. With no units there is nothing to release, and unlike a system
        // with units this one does not touch DBG_CNTL.
        EXPECT_FALSE(system.ReleaseJob(kJob));
        system.HaltRefresh(error);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(system.GetStopCpuJobNumber(), -1);
        EXPECT_FALSE(system.HasPreciseHWBP(0));
        EXPECT_FALSE(system.ReadCounterValue(kJob, 0, error));
        // Looks at all lines of the log, not just register accesses, and covers every call since
        // the system was built.
        EXPECT_THAT(tail.Lines(), IsEmpty());
    }
}

TEST_F(OrlaSystemTest, ProgrammingClaimsTheLogicAndWritesDbgCntlOnce)
{
    OrlaSystem system(1, cpu);
    // A bit that belongs to no job here. It must survive programming and release, so 0x100 becomes
    // 0x110 once the halt bit 0x10 is added.
    SetWord(kDebugControlWord, 0x100);
    JobTreeBuilder builder;
    JobTreeNode& address = Compared(builder, eInputProgramAddressBus, 0x1000);
    // The mask reaches the AMASK register exactly as given; comparisons without one are written
    // with 0x0.
    address.hasMask = 1;
    address.mask = 0xFFFFFFFC;
    const auto programming = Tail();
    const char* error = "stale";
    ASSERT_EQ(Program(system, Job(builder, {&address}), error), Orla::kProgramDone);
    EXPECT_EQ(error, nullptr);
    // DBG_CNTL is read before the claim but written only at the very end, when the unit is
    // complete, so the halt bit is not set while a comparator is half programmed.
    EXPECT_THAT(programming.RegisterAccesses(),
                ElementsAre("read DBG_CNTL", "read DBG_OWN", "write DBG_OWN 0x1", "write DBG_HWBP_0_CNTL 0x3",
                            "write DBG_HWBP_0_ADDR 0x1000", "write DBG_HWBP_0_AMASK 0xfffffffc",
                            "write DBG_CNTL 0x110"));
    EXPECT_EQ(EmuTgtLinkTesting::ModelValue(logic, "owner"), 1u);
    EXPECT_TRUE(system.IsPreciseHWBP(kJob));

    const auto release = Tail();
    // The unit is switched off through its control register alone; address and mask keep their old
    // values. Only that write takes the breakpoint out of action, since 0x10 stays set.
    EXPECT_FALSE(system.ReleaseJob(kJob));
    EXPECT_THAT(release.RegisterAccesses(), ElementsAre("read DBG_CNTL", "write DBG_HWBP_0_CNTL 0x0",
                                                       "write DBG_CNTL 0x110"))
        << "a breakpoint leaves DBG_CNTL's halt bit";
    EXPECT_FALSE(system.IsPreciseHWBP(kJob));

    const auto nobodys = Tail();
    // A job the system does not know is no error. DBG_CNTL is still read and written back with its
    // value unchanged.
    EXPECT_FALSE(system.ReleaseJob(kJob + 1));
    EXPECT_THAT(nobodys.RegisterAccesses(), ElementsAre("read DBG_CNTL", "write DBG_CNTL 0x110"));

    InjectFault(kEmuTgtLinkFaultRegister, "DBG_CNTL");
    // The one case here where ReleaseJob returns true: DBG_CNTL itself cannot be accessed.
    EXPECT_TRUE(system.ReleaseJob(kJob + 1));
}

TEST_F(OrlaSystemTest, AWatchpointReleasedClearsTheHaltBit)
{
    OrlaSystem system(1, cpu);
    JobTreeBuilder builder;
    const char* error = nullptr;
    // The default action is HaltCPU, so programming sets 0x10 in DBG_CNTL; the release below must
    // bring the word back to 0x0, where a breakpoint's release would leave it.
    ASSERT_EQ(Program(system, Job(builder, {&Compared(builder, eInputWriteAddressBus, 0x20)}), error),
              Orla::kProgramDone);
    const auto release = Tail();
    EXPECT_FALSE(system.ReleaseJob(kJob));
    EXPECT_THAT(release.RegisterAccesses(),
                ElementsAre("read DBG_CNTL", "write DBG_HWWP_0_CNTL 0x0", "write DBG_CNTL 0x0"));
}

TEST_F(OrlaSystemTest, AnotherDebuggersLogicIsNotProgrammed)
{
    OrlaSystem system(1, cpu);
    // Owner 2 makes the claim stop after reading DBG_OWN: the ownership word is not overwritten
    // and no unit register is touched.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 2));
    JobTreeBuilder builder;
    JobTreeNode& root = Job(builder, {&Compared(builder, eInputProgramAddressBus, 0x10)});
    const auto tail = Tail();
    const char* error = nullptr;
    EXPECT_EQ(Program(system, root, error), Orla::kProgramFailed);
    EXPECT_STREQ(error, "Programming HW failed.");
    EXPECT_THAT(tail.RegisterAccesses(), ElementsAre("read DBG_CNTL", "read DBG_OWN"));
    // The unit was assigned before the claim was tried, so a failed claim has to undo the
    // assignment.
    EXPECT_FALSE(system.IsPreciseHWBP(kJob)) << "the unit forgot the job";

    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "owner", 0));
    // The same tree is programmed a second time, so a failed attempt must leave the caller's nodes
    // usable.
    EXPECT_EQ(Program(system, root, error), Orla::kProgramDone) << "and is free for it";
}

TEST_F(OrlaSystemTest, AJobThatCannotBePlacedTouchesNoRegister)
{
    struct Case {
        const char* name;
        std::function<JobTreeNode*(JobTreeBuilder&)> build;
        const char* error;
    };
    const auto address = [](JobTreeBuilder& b, uint64_t value) -> JobTreeNode* {
        return &Compared(b, eInputProgramAddressBus, value);
    };
    // Two texts divide the cases: a tree with no job in it or an IF lacking its condition is
    // invalid, while a well-formed tree that the units cannot carry is not covered.
    const Case cases[] = {
        {"no job tree", [](JobTreeBuilder&) -> JobTreeNode* { return nullptr; }, "Invalid EVX job tree."},
        {"a root alone", [](JobTreeBuilder& b) { return &b.Root(); }, "Invalid EVX job tree."},
        {"an IF without condition", [](JobTreeBuilder& b) { return &Job(b, {nullptr}); }, "Invalid EVX job tree."},
        {"a < comparison",
         [](JobTreeBuilder& b) { return &Job(b, {&b.Comparison(eOperatorLess, eInputProgramAddressBus, 8)}); },
         kNotCovered},
        {"a RANGE", [](JobTreeBuilder& b) { return &Job(b, {&b.Range(eInputProgramAddressBus, 8, 16)}); },
         kNotCovered},
        {"a data address AND a program address",
         [&](JobTreeBuilder& b) {
             // The two halves would need a watchpoint and a breakpoint unit. Both are free, but
             // the combination is not covered.
             return &Job(b, {&b.And(&Compared(b, eInputWriteAddressBus, 0x20), address(b, 0x10))});
         },
         kNotCovered},
        {"the root's unconditional HaltCPU",
         [](JobTreeBuilder& b) {
             // Unlike enabling global breakpoints, which the trigger unit accepts without a
             // condition, an unconditional halt finds no unit.
             JobTreeNode& root = b.Root();
             root.right = &b.Action(eActionHaltCPU, {});
             return &root;
         },
         kNotCovered},
        {"a counter, which no unit has",
         [&](JobTreeBuilder& b) {
             // The condition alone would fit the breakpoint unit. The counter action,
             // root.sub->right, is what makes the whole job fail, and the unit must not keep the
             // part it could do.
             JobTreeNode& root = Job(b, {address(b, 0x10)}, eActionInitializeCounter);
             root.sub->right->eventCode = eInputET0;
             return &root;
         },
         kNotCovered},
        {"more program addresses than breakpoint units",
         [&](JobTreeBuilder& b) { return &Job(b, {address(b, 0x10), address(b, 0x20)}); }, kNotCovered},
    };
    // One system serves all cases, so a unit still held after one refusal would be carried into
    // the cases after it.
    OrlaSystem system(1, cpu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobTreeBuilder builder;
        JobTreeNode* root = c.build(builder);
        const auto tail = Tail();
        const char* error = nullptr;
        EXPECT_EQ(system.ProgramJob(kJob, root, error), Orla::kProgramFailed);
        EXPECT_STREQ(error, c.error);
        // Refusal must come before the claim, so a job that cannot be placed does not even take
        // ownership of the logic.
        EXPECT_THAT(tail.Lines(), IsEmpty());
        EXPECT_EQ(Orla::LiveObjects(), 0);
        EXPECT_FALSE(system.IsPreciseHWBP(kJob)) << "no unit keeps the job";
    }
}

// Writes of 0 to the first breakpoint unit's control register fail.
int RefuseDisabling(void*, uint32_t offset, uint32_t* value)
{
    // Returning non-zero makes the access fail. Writes that enable the unit carry a non-zero value
    // and pass, so programming works and only the clean-up meets the failure.
    return offset == kFirstBreakpointControlWord && *value == 0 ? 9 : 0;
}

TEST_F(OrlaSystemTest, AFailedProgrammingDisablesTheUnitsItWrote)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* error;
        // Compared with the end of the log only; the claim and the first unit's writes before it
        // are the same in all cases and not listed.
        std::vector<std::string> afterFailure;
    };
    // Units are disabled in ascending order, including the one that failed halfway. An access that
    // fails is not logged, so DBG_HWBP_1_ADDR does not appear between the control write and the
    // clean-up.
    const Case cases[] = {
        {"the second unit's address",
         [this] { InjectFault(kEmuTgtLinkFaultRegister, "DBG_HWBP_1_ADDR"); },
         "DBG_HWBP_1_ADDR Register write failed",
         {"write DBG_HWBP_1_CNTL 0x1", "write DBG_HWBP_0_CNTL 0x0", "write DBG_HWBP_1_CNTL 0x0"}},
        {"the second unit's address, and disabling the first",
         [this] {
             // Disabling unit 0 fails and leaves no entry, yet unit 1 must still be disabled, and
             // the caller must still see the address failure, not the later one.
             InjectFault(kEmuTgtLinkFaultRegister, "DBG_HWBP_1_ADDR");
             ASSERT_TRUE(EmuTgtLinkTesting::WatchModel(logic, nullptr, &RefuseDisabling, nullptr));
         },
         "DBG_HWBP_1_ADDR Register write failed",
         {"write DBG_HWBP_1_CNTL 0x1", "write DBG_HWBP_1_CNTL 0x0"}},
        {"DBG_CNTL at the end",
         [this] {
             // Fails writes only. The read of DBG_CNTL that starts the programming has to succeed,
             // or the sequence would never reach its last step.
             ASSERT_TRUE(EmuTgtLinkTesting::FailModelWord(logic, kDebugControlWord, kEmuTgtLinkModelFailWrite, 9));
         },
         "DBG_CNTL Register write failed",
         {"write DBG_HWBP_1_AMASK 0x0", "write DBG_HWBP_0_CNTL 0x0", "write DBG_HWBP_1_CNTL 0x0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to come before c.fail(), which attaches its fault to the current logic. Two
        // breakpoint units are needed because the OR takes one for each address.
        Replace("breakpoints=2;watchpoints=0");
        c.fail();
        OrlaSystem system(1, cpu);
        JobTreeBuilder builder;
        JobTreeNode& root =
            Job(builder, {&builder.Or(&Compared(builder, eInputProgramAddressBus, 0x10),
                                      &Compared(builder, eInputProgramAddressBus, 0x20))});
        const auto tail = Tail();
        const char* error = nullptr;
        EXPECT_EQ(Program(system, root, error), Orla::kProgramFailed);
        EXPECT_STREQ(error, c.error) << "the failure's text, whatever disabling gave";
        const std::vector<std::string> accesses = tail.RegisterAccesses();
        // Guards the iterator arithmetic below: with a log shorter than the expected end, end()
        // minus that size would point before the first element.
        ASSERT_GE(accesses.size(), c.afterFailure.size());
        EXPECT_THAT(std::vector<std::string>(accesses.end() - static_cast<std::ptrdiff_t>(c.afterFailure.size()),
                                             accesses.end()),
                    ElementsAreArray(c.afterFailure));
        EXPECT_FALSE(system.IsPreciseHWBP(kJob)) << "both units are free";
    }
}

TEST_F(OrlaSystemTest, AnAdapterThatThrowsLeavesNoUnitHoldingTheJob)
{
    OrlaSystem system(1, cpu);
    // AMASK is the last of the unit's three writes, so the exception strikes when control and
    // address are already written and the job is assigned.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kEmuTgtLinkFaultThrowOnRegister, 0, "DBG_HWBP_0_AMASK", 0));
    JobTreeBuilder builder;
    const char* error = nullptr;
    // The exception reaches the caller, but on its way the temporary objects must be freed and the
    // unit must let go of the job.
    EXPECT_THROW(system.ProgramJob(kJob, &Job(builder, {&Compared(builder, eInputProgramAddressBus, 0x10)}), error),
                 std::runtime_error);
    EXPECT_EQ(Orla::LiveObjects(), 0);
    EXPECT_FALSE(system.IsPreciseHWBP(kJob));
}

TEST_F(OrlaSystemTest, AfterAHaltTheUnitThatHitNamesItsJob)
{
    OrlaSystem system(1, cpu);
    JobTreeBuilder builder;
    const char* error = nullptr;
    // Different numbers, so the answers below show whether the breakpoint unit or the watchpoint
    // unit was heard.
    constexpr int kBreakpointJob = 5;
    constexpr int kWatchpointJob = 6;
    ASSERT_EQ(Program(system, Job(builder, {&Compared(builder, eInputProgramAddressBus, 0x10)}), error,
                      kBreakpointJob),
              Orla::kProgramDone);
    ASSERT_EQ(Program(system, Job(builder, {&Compared(builder, eInputWriteAddressBus, 0x20)}), error,
                      kWatchpointJob),
              Orla::kProgramDone);
    EXPECT_TRUE(system.IsPreciseHWBP(kBreakpointJob));
    // A watchpoint job does not count as a precise hardware breakpoint, even though a unit holds
    // it.
    EXPECT_FALSE(system.IsPreciseHWBP(kWatchpointJob));
    EXPECT_TRUE(system.HasPreciseHWBP(0));
    EXPECT_FALSE(system.HasPreciseHWBP(1));

    const auto quiet = Tail();
    system.HaltRefresh(error);
    EXPECT_EQ(error, nullptr);
    // Bit 9 of DBG_CNTL is clear, so the refresh ends after one read and asks no unit.
    EXPECT_THAT(quiet.RegisterAccesses(), ElementsAre("read DBG_CNTL")) << "no unit stopped the core";
    EXPECT_EQ(system.GetStopCpuJobNumber(), -1);

    // Index 0 is the watchpoint unit that kWatchpointJob got. DBG_CNTL then reads 0x210: bit 9,
    // 0x200, for the stop and 0x10 for the halt bit set by programming.
    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "watchpointHit", 0));
    // Started after the quiet refresh, so that one's records are not among those compared below.
    const QxTesting::TraceLogCapture log;
    const auto hit = Tail();
    system.HaltRefresh(error);
    EXPECT_EQ(error, nullptr);
    // All units in use are read, breakpoint units first. Only the one that hit is written, with
    // 0xf: its programmed 0xb plus 0x4.
    EXPECT_THAT(hit.RegisterAccesses(), ElementsAre("read DBG_CNTL", "read DBG_HWBP_0_CNTL", "read DBG_HWWP_0_CNTL",
                                                   "write DBG_HWWP_0_CNTL 0xf"))
        << "the hit written back";
    EXPECT_EQ(system.GetStopCpuJobNumber(), kWatchpointJob);
    EXPECT_THAT(log.Records(), ElementsAre("M OrlaApi: OnHaltRefresh()- Debug Control Status 0x210",
                                           "M OrlaApi: Write DBG_HWWP_0_CNTL, Data 0xf",
                                           "M OrlaApi: Debug Control Status 0x210"));

    ASSERT_TRUE(EmuTgtLinkTesting::SetModelValue(logic, "breakpointHit", 0));
    system.HaltRefresh(error);
    EXPECT_EQ(system.GetStopCpuJobNumber(), kBreakpointJob) << "the first unit that answers";

    // A unit that cannot be read sets the error text but does not end the refresh. It gives no
    // answer itself, so the watchpoint job is named again.
    InjectFault(kEmuTgtLinkFaultRegister, "DBG_HWBP_0_CNTL");
    system.HaltRefresh(error);
    EXPECT_STREQ(error, "DBG_HWBP_0_CNTL Register read failed");
    EXPECT_EQ(system.GetStopCpuJobNumber(), kWatchpointJob) << "the others were refreshed";

    // Takes bit 9 away and leaves the halt bit. The job named before must be forgotten, or an
    // earlier stop would be reported for a halt that no unit caused.
    SetWord(kDebugControlWord, 0x10);
    system.HaltRefresh(error);
    EXPECT_EQ(system.GetStopCpuJobNumber(), -1) << "DBG_CNTL bit 9 clear, whatever the units read before";

    InjectFault(kEmuTgtLinkFaultRegister, "DBG_CNTL");
    system.HaltRefresh(error);
    EXPECT_STREQ(error, "DBG_CNTL Register read failed");
}

}  // namespace
