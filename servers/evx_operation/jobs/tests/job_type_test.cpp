// The job-type table and CreateJob's hand-over of a job tree to its job kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "disabled_item.h"
#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kNotStringPropertyText;
using TargetOperations::kNullPropertyText;

class JobType : public JobManagerTest {};

TEST_F(JobType, EveryTextOfTheTableGivesItsCodeAndAnyOtherZero)
{
    const struct {
        const char* text;
        std::int32_t code;
    } rows[] = {
        {"Breakpoint", 1},
        {"Halt CPU", 1},
        {"Chained Breakpoint", 2},
        {"Watchpoint", 3},
        {"Watch Point", 3},
        {"Trace", 4},
        {"Count Event", 5},
        {"Data Access Count", 6},
        {"PC Access Count", 6},
        {"Combined Actions", 7},
        {"Data Action Point", 8},
        {"Watchdog Timer", 9},
        {"Profile Cycles", 10},
        {"Cross Trigger", 11},
        {"Cross Trigger(XTRIG)", 11},
        {"Set XEGEVT/External(8)", 12},
        {"Context Breakpoint", 13},
        {"Macroblock Breakpoint", 14},
        {"DWT Data Variable Trace", 3},
        {"breakpoint", 0},
        {"Breakpoint ", 0},
        {"", 0},
        {nullptr, 0},
    };
    Held<JobManagerInterface> jobs = MakeInterface();
    for (const auto& row : rows) {
        EXPECT_EQ(jobs->GetJobType(row.text), row.code) << (row.text != nullptr ? row.text : "null");
    }
}

TEST_F(JobType, CreateJobHandsTheTreeToTheJobKindOfItsText)
{
    const struct {
        const char* text;
        int slot;
        bool takesItem;
    } rows[] = {
        {"Breakpoint", 24, true},
        {"Halt CPU", 24, true},
        {"Chained Breakpoint", 26, false},
        {"Watchpoint", 25, true},
        {"Watch Point", 25, true},
        {"Trace", 32, true},
        {"Count Event", 27, true},
        {"Data Access Count", 29, false},
        {"PC Access Count", 29, false},
        {"Combined Actions", 24, true},
        {"Watchdog Timer", 30, false},
        {"Profile Cycles", 31, false},
        {"Cross Trigger", 20, false},
        {"Cross Trigger(XTRIG)", 20, false},
        {"Set XEGEVT/External(8)", 45, false},
        {"Context Breakpoint", 24, true},
        {"Macroblock Breakpoint", 24, true},
        {"DWT Data Variable Trace", 25, true},
    };
    Held<RecordingInterface> jobs = MakeInterface<RecordingInterface>();
    DisabledItem stale("Global Category", "System", 1, false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        jobs->calls.clear();
        Held<IProperty> jobProperty = JobProperty(row.text);
        DisabledItem* item = &stale;
        const char* error = "stale";
        EXPECT_EQ(jobs->CreateJob(jobProperty.get(), &item, &error, true, 7), row.slot) << "the kind's result";
        ASSERT_EQ(jobs->calls.size(), 1u);
        const SlotCall& call = jobs->calls[0];
        EXPECT_EQ(call.slot, row.slot);
        EXPECT_EQ(call.jobProperty, jobProperty.get());
        EXPECT_EQ(call.item, row.takesItem ? &item : nullptr);
        EXPECT_EQ(call.error, &error);
        EXPECT_TRUE(call.itemWasNull && call.errorWasNull) << "both outs are null first";
        EXPECT_TRUE(jobs->AlternateJobType());
        EXPECT_EQ(jobs->RequestedJob(), 7);
    }
}

// Texts without a kind of their own ("Data Action Point" and any other) make
// a trace job only of a tree that holds the trace unit's kind number.
TEST_F(JobType, OtherTextsMakeATraceJobOnlyWithTheTraceKindNumber)
{
    const struct {
        const char* what;
        const char* text;
        bool traceUnit;
        std::int32_t result;
    } rows[] = {
        {"Data Action Point with the trace unit", "Data Action Point", true, 32},
        {"Data Action Point without it", "Import File", false, -1},
        {"an unknown text with the trace unit", "breakpoint", true, 32},
        {"an unknown text without it", "breakpoint", false, -1},
    };
    const int database = CreatePropertyDBByName(kJobsDatabase, 0);
    ASSERT_GE(database, 0) << EvxPropertyKitTest_LastDatabaseError();
    Held<RecordingInterface> jobs = MakeInterface<RecordingInterface>();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        jobs->calls.clear();
        Held<IProperty> jobProperty = JobProperty(row.text);
        if (row.traceUnit) {
            IProperty* traceUnit = GetPropertyFromDB(database, "Trace Unit");
            EvxPropertyKitTesting::AddChild(jobProperty.get(), traceUnit);
            traceUnit->Release();
        }
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        EXPECT_EQ(jobs->CreateJob(jobProperty.get(), &item, &error, false, -1), row.result);
        EXPECT_EQ(item, nullptr);
        EXPECT_EQ(error, nullptr);
        ASSERT_EQ(jobs->calls.size(), row.traceUnit ? 1u : 0u);
        if (row.traceUnit) {
            EXPECT_EQ(jobs->calls[0].item, &item);
        }
    }

    // The database's "Data Action Point" tree holds the trace unit below its
    // root.
    jobs->calls.clear();
    Held<IProperty> fromDatabase = DatabaseJob("Data Action Point");
    EXPECT_EQ(jobs->CreateJob(fromDatabase.get(), nullptr, nullptr, false, -1), 32);
}

TEST_F(JobType, ANullOrNonStringJobPropertyFailsWithItsText)
{
    Held<RecordingInterface> jobs = MakeInterface<RecordingInterface>();
    DisabledItem stale("Global Category", "System", 1, false);
    DisabledItem* item = &stale;
    const char* error = nullptr;
    EXPECT_EQ(jobs->CreateJob(nullptr, &item, &error, true, 7), -1);
    EXPECT_STREQ(error, kNullPropertyText);
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(jobs->AlternateJobType()) << "not stored";
    EXPECT_EQ(jobs->RequestedJob(), -1);

    Held<IProperty> plain = EvxPropertyKitTesting::Adopt(
        TargetOperations::Property::Construct(TargetOperations::NameAndDescription("Type", "")));
    EXPECT_EQ(jobs->CreateJob(plain.get(), &item, &error, true, 7), -1);
    EXPECT_STREQ(error, kNotStringPropertyText);
    EXPECT_TRUE(jobs->AlternateJobType()) << "stored before the cast";
    EXPECT_EQ(jobs->RequestedJob(), 7);
    EXPECT_TRUE(jobs->calls.empty());
    EXPECT_EQ(jobs->GetLastError(), "") << "the last error stays";
}

}  // namespace
