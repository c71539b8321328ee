// The data-count, profile-cycles and watchdog jobs: what each sends lumen
// for its settings and for none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using ::testing::ElementsAreArray;
using Scalars = std::vector<std::uint64_t>;

class CountingJobs : public JobKindTest {};

TEST_F(CountingJobs, WhatEachKindSendsForItsSettings)
{
    const auto range = [](IProperty* root) {
        AddLocation(root, "Start Location", 0x1000);
        AddLocation(root, "End Location", 0x1FFF);
    };
    const struct {
        const char* what;
        const char* jobType;
        std::function<void(IProperty*)> build;
        const char* operation;
        const char* jobName;
        Scalars scalars;
    } rows[] = {
        {"a 16-bit data count", "Data Access Count", [](IProperty* root) { AddText(root, "Counter Size", "16 Bit"); },
         "CountData", "Data Count", {16}},
        {"a data count of nothing named", "PC Access Count", [](IProperty*) {}, "CountData", "Data Count", {32}},
        {"a 64-bit data count", "PC Access Count", [](IProperty* root) { AddText(root, "Counter Size", "64 Bit"); },
         "CountData", "Data Count", {64}},
        {"a cycle profile has no 16-bit counter, includes subroutines without a range type and no PC size of 8",
         "Profile Cycles",
         [&](IProperty* root) {
             range(root);
             AddText(root, "Counter Size", "16 Bit");
             AddText(root, "PC Size", "8 Bit");
         },
         "ProfileCycles", "Profile Cycles", {0x1000, 0x1FFF, 0, 32, 0}},
        {"a cycle profile that excludes subroutines", "Profile Cycles",
         [&](IProperty* root) {
             range(root);
             AddText(root, "Range Type", "Exclude Subroutine");
             AddText(root, "Counter Size", "64 Bit");
             AddText(root, "PC Size", "32 Bit");
         },
         "ProfileCycles", "Profile Cycles", {0x1000, 0x1FFF, 32, 64, 1}},
        {"an empty range type includes them", "Profile Cycles",
         [](IProperty* root) { AddText(root, "Range Type", ""); }, "ProfileCycles", "Profile Cycles", {0, 0, 0, 32, 0}},
        {"a watchdog timer has no 16-bit counter and the low 32 bits of its time", "Watchdog Timer",
         [&](IProperty* root) {
             range(root);
             AddText(root, "Counter Size", "16 Bit");
             AddInteger(root, "Expiration Time", 0x100000005);
             AddText(root, "PC Size", "16 Bit");
         },
         "SetWatchdogTimer", "Watchdog Timer", {0x1000, 0x1FFF, 16, 5, 32}},
        {"a watchdog timer of nothing named", "Watchdog Timer", [](IProperty*) {}, "SetWatchdogTimer",
         "Watchdog Timer", {0, 0, 0, 0, 32}},
        {"an expiration time that is no integer", "Watchdog Timer",
         [](IProperty* root) {
             AddText(root, "Expiration Time", "5");
             AddText(root, "Counter Size", "64 Bit");
         },
         "SetWatchdogTimer", "Watchdog Timer", {0, 0, 0, 0, 64}},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = NewJob(row.jobType);
        row.build(root.get());
        DisabledItem* item = nullptr;
        const char* error = "stale";
        const bool alternate = index % 2 == 1;
        EXPECT_EQ(EvxPropertyKitTesting::Unchanged(
                      [&] { return jobs_->CreateJob(root.get(), &item, &error, alternate, 20 + index); }),
                  index + 1);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(item, nullptr) << "no counting job hands out an item";
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index);
        EXPECT_EQ(job.operation, row.operation);
        EXPECT_EQ(job.jobName, row.jobName);
        EXPECT_EQ(job.group, "EVX");
        EXPECT_EQ(job.cpuId, kCpuId);
        EXPECT_EQ(job.jobType, alternate ? 6 : 0);
        EXPECT_EQ(job.requestedJob, 20 + index);
        EXPECT_THAT(job.scalars, ElementsAreArray(row.scalars));
        EXPECT_EQ(job.hasDescriptor, std::string(row.operation) == "CountData");
        ++index;
    }
}

TEST_F(CountingJobs, ADataCountSendsTheLocationAndAccessButNoActionsOrCount)
{
    Held<IProperty> root = DataJob("Data Access Count", nullptr, "Yes");
    AddText(root.get(), "Memory", "Any");
    AddText(root.get(), "Compare Mode", "Less than");
    AddInteger(root.get(), "Skip Count", 4);
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateDataCountJob(root.get(), &error), 1);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.descriptor.startAddress, 0x1000u);
    EXPECT_EQ(job.descriptor.endAddress, 0x1000u);
    EXPECT_EQ(job.descriptor.compareMode, 2u);
    EXPECT_EQ(job.descriptor.locationKind, 2u);
    EXPECT_EQ(job.descriptor.dataSize, 32u);
    EXPECT_EQ(job.descriptor.accessWidth, 8u) << "the width without an access-width setting";
    EXPECT_TRUE(job.descriptor.actions.empty());
    EXPECT_EQ(job.descriptor.countValue, 0u);
    EXPECT_EQ(job.descriptor.dataValue, 0u) << "no data qualifier";
    EXPECT_EQ(job.descriptor.counterWidth, 32u) << "the counter size goes apart";
}

}  // namespace
