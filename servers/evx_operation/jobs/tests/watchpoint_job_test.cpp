// The watchpoint job: what reaches lumen for a data watchpoint, with or
// without data, and for an event-triggered one, and its two refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kNoActionsText;
using TargetOperations::kNoEventText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the shared fixture and exists to give these tests their own suite name. The
// tests hand a job tree to CreateJob and then read what was submitted through LumenTesting::Job,
// whose index starts at 0 while CreateJob's job numbers start at 1.
class WatchpointJob : public JobKindTest {};

TEST_F(WatchpointJob, WithoutActionsNothingIsSentAndTheRefusalIsLogged)
{
    Held<IProperty> root = ActionlessJob("Watchpoint", "Data Memory");
    // The capture is created before CreateJob so that it is already in place when the refusal is
    // logged.
    const QxTesting::TraceLogCapture log;
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, false, -1), -1);
    EXPECT_STREQ(error, kNoActionsText);
    EXPECT_EQ(item, nullptr);
    // A count of 0 shows that the refusal comes before anything is submitted, not as an answer
    // from lumen.
    EXPECT_EQ(LumenTest_JobCount(), 0);
    EXPECT_THAT(ErrorTexts(log),
                ElementsAre("EVXOperationServer: Exception in setting watchpoint: No Action(s) has been defined"));
}

// The empty action list that is refused under the normal job type is accepted here. The fourth
// argument alone makes the difference to the type: the job is filed as 6, while the requested
// number 5 is passed on unchanged.
TEST_F(WatchpointJob, UnderTheAlternateJobTypeAJobWithoutActionsIsSentAsType6)
{
    Held<IProperty> root = ActionlessJob("Watch Point", "Data Memory");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, true, 5), 1);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(item, nullptr);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "SetWatchpoint");
    EXPECT_EQ(job.jobName, "Watch Point");
    EXPECT_EQ(job.group, "EVX");
    EXPECT_EQ(job.cpuId, kCpuId);
    EXPECT_EQ(job.jobType, 6);
    EXPECT_EQ(job.requestedJob, 5);
    EXPECT_THAT(job.descriptor.actions, IsEmpty());
}

TEST_F(WatchpointJob, AnEventTriggerIsSentAsTheBreakpointAndHandsOutAClaimThatDoesNotShare)
{
    Held<IProperty> root = EventJob("Watchpoint");
    AddText(root.get(), "Signal Type", "Level High");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, false, -1), 1);
    EXPECT_EQ(error, nullptr);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "SetEventTrigger");
    EXPECT_EQ(job.jobName, "Breakoint");
    EXPECT_EQ(job.jobType, 0);
    EXPECT_EQ(job.requestedJob, -1);
    // The shift binds tighter than the bitwise or, so the expected code is the event code with 5
    // in its top four bits (5 << 28 is 0x50000000).
    EXPECT_THAT(job.descriptor.events, ElementsAre(kMemoryEventCode | 5u << 28));
    EXPECT_THAT(job.descriptor.actions, ElementsAre(21u));
    EXPECT_EQ(job.descriptor.countValue, 0u) << "no skip and no cycle count";
    EXPECT_EQ(job.descriptor.startAddress, 0u) << "no location is read";

    // An ASSERT, because the lines below dereference the item and must not run with a null one.
    ASSERT_NE(item, nullptr);
    // The first claim is held separately, because the second CreateJob below writes a new pointer
    // into the same variable.
    const ItemPointer held(item);
    EXPECT_STREQ(item->GetPropertyName(), "Global Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_EQ(item->GetNumJobs(), 1);
    // The item's one entry is the job number that CreateJob returned above, not the zero-based
    // index used to read the submission.
    EXPECT_EQ(item->GetJob(0), 1);
    EXPECT_FALSE(item->IsMarked());

    // The alternate job type files it under 6.
    jobs_->CreateJob(root.get(), &item, &error, true, -1);
    const ItemPointer second(item);
    EXPECT_EQ(LumenTesting::Job(1).jobType, 6);
}

TEST_F(WatchpointJob, AnEventTriggerWithoutASelectedEventIsRefused)
{
    Held<IProperty> root = EventJob("Watchpoint");
    // Switches off "L1D miss", the event this job comes with, so the trigger is left with no event
    // at all.
    Tick(EvxTrace::FindProperty(root.get(), "L1D miss"), false);
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, false, -1), -1);
    EXPECT_STREQ(error, kNoEventText);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(LumenTest_JobCount(), 0);
}

TEST_F(WatchpointJob, WithDataYesIsADataWatchpointAnyOtherAPlainOne)
{
    // The data value and mask are expected only where the answer is exactly "Yes". The lower-case
    // "yes" row pins down that the comparison is case-sensitive: it gives a plain watchpoint with
    // both fields 0. The mask ~0xF0 is 0xFFFFFFFFFFFFFF0F.
    const struct {
        const char* withData;
        const char* operation;
        std::uint64_t dataValue;
        std::uint64_t dataMask;
    } rows[] = {
        {"Yes", "SetDataWatchpoint", 0x42, ~std::uint64_t{0xF0}},
        {"No", "SetWatchpoint", 0, 0},
        {"yes", "SetWatchpoint", 0, 0},
    };
    // Submissions pile up across the rows, so this index picks out the current one. The first row
    // expects job number 1 and reads submission 0, the second expects 2 and reads submission 1.
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.withData);
        Held<IProperty> root = DataJob("Watchpoint", "Data Memory", row.withData);
        AddText(root.get(), "Memory", "Read");
        AddBoolean(root.get(), "16 Bit", true);
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, false, -1), index + 1);
        EXPECT_EQ(item, nullptr) << "a data watchpoint hands out no item";
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index++);
        EXPECT_EQ(job.operation, row.operation);
        EXPECT_EQ(job.jobName, "Watch Point");
        EXPECT_EQ(job.jobType, 0);
        // Start and end are equal, so the watched range is the single address 0x1000.
        EXPECT_EQ(job.descriptor.startAddress, 0x1000u);
        EXPECT_EQ(job.descriptor.endAddress, 0x1000u);
        EXPECT_EQ(job.descriptor.locationKind, 1u);
        EXPECT_EQ(job.descriptor.dataSize, 32u);
        // Two bits are expected together, 2 | 8 = 10, in the plain rows as well as in the one with
        // data.
        EXPECT_EQ(job.descriptor.accessWidth, 2u | 8u) << "the 16-bit lane and the one above the data";
        EXPECT_EQ(job.descriptor.dataValue, row.dataValue);
        EXPECT_EQ(job.descriptor.dataMask, row.dataMask);
        EXPECT_EQ(job.descriptor.counterWidth, 32u);
        EXPECT_THAT(job.descriptor.events, IsEmpty());
    }
}

}  // namespace
