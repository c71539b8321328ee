// Memory that runs out while a job is converted, fitted and programmed (in
// the simulated adapter too, whose access then fails): the job fails with a
// text or the exception, and afterwards no tree, action or node is left and
// no unit holds the job.
#include <gtest/gtest.h>

#include <exception>
#include <new>

#include "host_testing/job_tree_builder.h"
#include "orla_system.h"
#include "orla_test_support.h"
#include "qx_testing/failing_allocation.h"

namespace {

using HostTesting::JobTreeBuilder;
using QxTesting::FailingAllocations;

constexpr int kJob = 9;
// Far more allocations than one job makes.
constexpr long kMostAllocations = 5000;

class OrlaAllocationTest : public OrlaTesting::VisionCpuTest {
protected:
    OrlaAllocationTest() : VisionCpuTest("OrlaAllocationTest/Vision", "breakpoints=2;watchpoints=2") {}
};

// Two IFs the units cover, each also driving a trigger channel (a channel
// left holding the job would refuse the next one), then (refused) one whose
// InitializeCounter splits off a counting tree.
JobTreeNode& Job(JobTreeBuilder& b, bool refused)
{
    const auto compared = [&](uint32_t input, uint64_t value) -> JobTreeNode& {
        return b.Comparison(eOperatorEqual, input, value);
    };
    const auto haltAndDrive = [&](uint32_t pin) -> JobTreeNode& {
        JobTreeNode& drive = b.Action(eActionDrivePin0, {});
        drive.inputCode = pin;
        return b.Actions({&b.Action(eActionHaltCPU, {}), &drive});
    };
    JobTreeNode& root = b.Root();
    root.sub = &b.If(&b.Or(&compared(eInputProgramAddressBus, 0x10), &compared(eInputProgramAddressBus, 0x20)),
                     &haltAndDrive(eInputET0));
    root.sub->sub = &b.StateIf(&b.And(&compared(eInputWriteAddressBus, 0x30), &compared(eInputWriteDataBus, 0x5)),
                               &haltAndDrive(eInputET1));
    if (refused) {
        JobTreeNode& counter = b.Action(eActionInitializeCounter, {});
        counter.eventCode = eInputET0;
        root.sub->sub->sub =
            &b.StateIf(&compared(eInputProgramAddressBus, 0x40), &b.Actions({&counter, &b.Action(eActionHaltCPU, {})}));
    }
    return root;
}

TEST_F(OrlaAllocationTest, NothingIsLeftWhereverMemoryRunsOut)
{
    Orla::OrlaSystem system(1, cpu);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "a job refused" : "a job programmed");
        JobTreeBuilder builder;
        JobTreeNode& root = Job(builder, refused);
        bool completed = false;
        for (long failing = 1; !completed && failing < kMostAllocations; ++failing) {
            SCOPED_TRACE(failing);
            const char* error = nullptr;
            int result = -1;
            FailingAllocations::made = 0;
            FailingAllocations::failing = failing;
            try {
                result = system.ProgramJob(kJob, &root, error);
                completed = FailingAllocations::made < failing;
            } catch (const std::exception&) {
                result = -1;
            }
            FailingAllocations::failing = 0;
            EXPECT_EQ(Orla::LiveObjects(), 0);
            if (result == Orla::kProgramDone) {
                EXPECT_TRUE(system.IsPreciseHWBP(kJob));
                EXPECT_FALSE(system.ReleaseJob(kJob));
            }
            EXPECT_FALSE(system.IsPreciseHWBP(kJob));
            if (completed) {
                EXPECT_EQ(result, refused ? Orla::kProgramFailed : Orla::kProgramDone);
            }
            if (result == Orla::kProgramFailed) {
                EXPECT_NE(error, nullptr) << "a failure says why";
            }
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
