// The event profile job: which of lumen's three submissions it makes, what
// each is given (the settings, the events, the range and watermark points),
// the category item it hands out, and its refusal without an event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using Qx::Kel::Lumen::RangePoint;
using TargetOperations::kNoEventText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Codes = std::vector<std::uint32_t>;

// The code of the ticked "L1P stall" of the "Stall" category.
constexpr std::uint32_t kStallEventCode = 0x200001;
// The code of "L2 miss", shifted by its group's negative kind number.
constexpr std::uint32_t kL2MissCode = 0x10000F;
// The single counted system event of the Arm jobs' database, as the event
// reader gives it.
constexpr std::uint32_t kSingleCountCode = 0x70002774;

// An interface whose event reader answers a list and category of the test's.
class ScriptedEvents : public JobManagerInterface {
public:
    using JobManagerInterface::JobManagerInterface;

    std::uint32_t PropertyGetEvents(IProperty*, const char*, std::vector<std::uint32_t>& events,
                                    std::string& category) override
    {
        events.insert(events.end(), codes.begin(), codes.end());
        category = "";
        return static_cast<std::uint32_t>(events.size());
    }

    Codes codes;
};

class EventProfileJob : public JobKindTest {
protected:
    // A count of the events of the category ticked by name.
    Held<IProperty> ProfileJob(const char* category, std::initializer_list<const char*> ticked)
    {
        Held<IProperty> root = NewJob("Count Event");
        AddFromDatabase(database_, root.get(), "Event Category");
        Choose(database_, root.get(), "Event Category", category);
        for (const char* name : ticked) {
            Tick(EvxTrace::FindProperty(root.get(), name));
        }
        return root;
    }

    // A watermark start or stop of the choice, with events of the category
    // when it has one.
    IProperty* AddWatermark(IProperty* root, const char* name, const char* choice, const char* category = nullptr,
                            const char* ticked = nullptr)
    {
        IProperty* node = AddText(root, name, choice);
        if (category != nullptr) {
            AddFromDatabase(database_, node, "Event Category");
            Choose(database_, node, "Event Category", category);
            if (ticked != nullptr) {
                Tick(EvxTrace::FindProperty(node, ticked));
            }
        }
        return node;
    }

    static std::int32_t Create(JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error)
    {
        return EvxPropertyKitTesting::Unchanged([&] { return jobs.CreateJob(root, item, error, false, -1); });
    }
};

// One setting differs per row from a profile of the memory event in a range
// of 0x500 to 0x5FF.
TEST_F(EventProfileJob, TheSettingsOfAProfileInARange)
{
    const struct {
        const char* what;
        std::function<void(IProperty*)> build;
        std::uint64_t counterSize;
        std::uint64_t excludeSubroutine;
        std::uint64_t autoReset;
    } rows[] = {
        {"no range type excludes subroutines", [](IProperty*) {}, 32, 1, 0},
        {"an empty range type too", [](IProperty* root) { AddText(root, "Range Type", ""); }, 32, 1, 0},
        {"\"Exclude Subroutine\"", [](IProperty* root) { AddText(root, "Range Type", "Exclude Subroutine"); }, 32, 1,
         0},
        {"another range type includes them", [](IProperty* root) { AddText(root, "Range Type", "Include Subroutine"); },
         32, 0, 0},
        {"a 64-bit counter", [](IProperty* root) { AddText(root, "Counter Size", "64 Bit"); }, 64, 1, 0},
        {"a 16-bit counter", [](IProperty* root) { AddText(root, "Counter Size", "16 Bit"); }, 16, 1, 0},
        {"an unknown counter size", [](IProperty* root) { AddText(root, "Counter Size", "48 Bit"); }, 32, 1, 0},
        {"an automatic reset", [](IProperty* root) { AddText(root, "Reset Option", "Auto"); }, 32, 1, 1},
        {"another reset", [](IProperty* root) { AddText(root, "Reset Option", "Manual"); }, 32, 1, 0},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<ScriptedEvents> jobs = MakeInterface<ScriptedEvents>();
        jobs->codes = {kMemoryEventCode};
        Held<IProperty> root = NewJob("Count Event");
        AddLocation(root.get(), "Start Location", 0x500);
        AddLocation(root.get(), "End Location", 0x5FF);
        row.build(root.get());
        DisabledItem* item = nullptr;
        const char* error = nullptr;
        EXPECT_EQ(Create(*jobs, root.get(), &item, &error), index + 1);
        EXPECT_EQ(error, nullptr);
        const ItemPointer claim(item);
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index++);
        EXPECT_EQ(job.operation, "ProfileEventInRange");
        EXPECT_EQ(job.jobName, "Event Profile");
        EXPECT_EQ(job.group, "EVX");
        EXPECT_EQ(job.cpuId, kCpuId);
        EXPECT_EQ(job.jobType, 0);
        EXPECT_THAT(job.scalars, ElementsAre(0x500u, 0x5FFu, kMemoryEventCode, row.counterSize, 0u,
                                             row.excludeSubroutine, row.autoReset, 0u));
    }
}

TEST_F(EventProfileJob, OneEventOfTheSingleCountAtOnePointIsCountedOnItsOwn)
{
    Held<IProperty> root = SingleCountJob();
    AddText(root.get(), "Counter Size", "64 Bit");
    AddText(root.get(), "Reset Option", "Auto");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, true, 7), 1);
    EXPECT_EQ(error, nullptr);
    const ItemPointer claim(item);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "CountSingleEvent");
    EXPECT_EQ(job.jobName, "Event Profile");
    EXPECT_EQ(job.jobType, 6);
    EXPECT_EQ(job.requestedJob, 7);
    EXPECT_THAT(job.scalars, ElementsAre(64u, 1u));
    ASSERT_NE(item, nullptr) << "the empty category is the job's item";
    EXPECT_STREQ(item->GetPropertyValue(), "");

    // Apart from its range, the same event is profiled in it.
    AddLocation(root.get(), "End Location", 0x40);
    const Outcome ranged = Attempt([&](DisabledItem** out, const char** text) {
        return jobs_->CreateJob(root.get(), out, text, false, -1);
    });
    EXPECT_EQ(ranged.operation, "ProfileEventInRange");
    EXPECT_THAT(LumenTesting::Job(1).scalars, ElementsAre(0u, 0x40u, kSingleCountCode, 64u, 0u, 1u, 1u, 0u));
}

TEST_F(EventProfileJob, OfTwoEventsOnlyTheFirstIsProfiledInTheRange)
{
    Held<ScriptedEvents> jobs = MakeInterface<ScriptedEvents>();
    jobs->codes = {kSingleCountCode, kMemoryEventCode};
    Held<IProperty> root = NewJob("Count Event");
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(Create(*jobs, root.get(), &item, &error), 1);
    const ItemPointer claim(item);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "ProfileEventInRange");
    EXPECT_THAT(job.scalars, ElementsAre(0u, 0u, kSingleCountCode, 32u, 0u, 1u, 0u, 0u));
}

// A watermark sends every event with the range and the watermark's start and
// stop points: a data access with data, and events at a point.
TEST_F(EventProfileJob, AWatermarkProfilesAllEventsWithItsThreePoints)
{
    Held<IProperty> root = ProfileJob("Memory", {"L1D miss", "L2 miss"});
    AddLocation(root.get(), "Start Location", 0x500);
    AddLocation(root.get(), "End Location", 0x5FF);
    AddText(root.get(), "Watermark Mode", "Min");
    AddText(root.get(), "Memory", "Read");
    IProperty* start = AddWatermark(root.get(), "Start WM On", "Data Memory");
    AddLocation(start, "Location", 0x100);
    AddBoolean(start, "8 Bit", true);
    AddText(start, "Data Size", "16 Bit");
    AddText(start, "With Data", "Yes");
    AddInteger(start, "Data Value", 3);
    AddInteger(start, "Data Mask", 0xF0);
    IProperty* stop = AddWatermark(root.get(), "Stop WM On", "Event", "Stall", "L1P stall");
    AddLocation(stop, "Location", 0x200);

    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(Create(*jobs_, root.get(), &item, &error), 1);
    const ItemPointer claim(item);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "ProfileEvents");
    EXPECT_THAT(job.codes, ElementsAre(kMemoryEventCode, kL2MissCode));
    EXPECT_THAT(job.scalars, ElementsAre(32u, 0u, 1u, 0u, 2u));
    ASSERT_EQ(job.rangePoints.size(), 3u);

    const RangePoint& range = job.rangePoints[0];
    EXPECT_EQ(range.startAddress, 0x500u);
    EXPECT_EQ(range.endAddress, 0x5FFu);
    EXPECT_FALSE(range.eventTriggered || range.dataMemory || range.withData);
    EXPECT_EQ(range.dataSize, 32u);
    EXPECT_EQ(range.accessWidth, 15u);

    const RangePoint& startPoint = job.rangePoints[1];
    EXPECT_TRUE(startPoint.dataMemory);
    EXPECT_FALSE(startPoint.eventTriggered);
    EXPECT_EQ(startPoint.startAddress, 0x100u);
    EXPECT_EQ(startPoint.endAddress, 0x100u);
    EXPECT_EQ(startPoint.accessWidth, 1u);
    EXPECT_EQ(startPoint.dataSize, 16u);
    EXPECT_TRUE(startPoint.withData);
    EXPECT_EQ(startPoint.dataValue, 3u);
    EXPECT_EQ(startPoint.dataMask, ~std::uint64_t{0xF0});
    EXPECT_EQ(startPoint.readAccess, 1u);
    EXPECT_THAT(startPoint.events, IsEmpty());

    const RangePoint& stopPoint = job.rangePoints[2];
    EXPECT_TRUE(stopPoint.eventTriggered);
    EXPECT_FALSE(stopPoint.dataMemory);
    EXPECT_EQ(stopPoint.startAddress, 0x200u) << "no location type is a point";
    EXPECT_EQ(stopPoint.endAddress, 0x200u);
    EXPECT_THAT(stopPoint.events, ElementsAre(kStallEventCode));
    EXPECT_EQ(stopPoint.dataSize, 32u);
    EXPECT_EQ(stopPoint.accessWidth, 15u);

    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetPropertyName(), "Event Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_TRUE(item->IsMarked()) << "an event category shares";
    EXPECT_EQ(item->GetJob(0), 1);
}

TEST_F(EventProfileJob, WithoutAWatermarkModeItsPointsKeepTheirDefaults)
{
    Held<IProperty> root = ProfileJob("Memory", {"L1D miss"});
    AddText(root.get(), "Watermark Mode", "Average");
    AddLocation(AddWatermark(root.get(), "Start WM On", "Data Memory"), "Location", 0x100);
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    EXPECT_EQ(Create(*jobs_, root.get(), &item, &error), 1);
    const ItemPointer claim(item);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "ProfileEvents") << "the category sends all events";
    EXPECT_EQ(job.scalars.back(), 0u);
    ASSERT_EQ(job.rangePoints.size(), 3u);
    EXPECT_FALSE(job.rangePoints[1].dataMemory);
    EXPECT_EQ(job.rangePoints[1].startAddress, 0u);
}

// Which category item a made job hands out.
TEST_F(EventProfileJob, TheCategoryItemOfAMadeJob)
{
    const struct {
        const char* what;
        std::function<Held<IProperty>()> tree;
        bool fails;
        const char* item;  // null: none
    } rows[] = {
        {"another category", [&] { return ProfileJob("Stall", {"L1P stall"}); }, false, "Stall"},
        {"the system with a start on memory events",
         [&] {
             Held<IProperty> root = ProfileJob("System", {});
             AddWatermark(root.get(), "Start WM On", "Event", "Memory", "L1D miss");
             return root;
         },
         false, "Memory"},
        {"the system with a start on system events and a stop on stall events",
         [&] {
             Held<IProperty> root = ProfileJob("System", {});
             AddWatermark(root.get(), "Start WM On", "Event", "System");
             AddWatermark(root.get(), "Stop WM On", "Event", "Stall", "L1P stall");
             return root;
         },
         false, "Stall"},
        {"the system with a stop on events but no start",
         [&] {
             Held<IProperty> root = ProfileJob("System", {});
             AddWatermark(root.get(), "Stop WM On", "Event", "Memory", "L1D miss");
             return root;
         },
         false, nullptr},
        {"the system without an event start or stop",
         [&] {
             Held<IProperty> root = ProfileJob("System", {});
             AddWatermark(root.get(), "Start WM On", "Data Memory", "Memory");
             AddWatermark(root.get(), "Stop WM On", "Location", "Stall");
             return root;
         },
         false, nullptr},
        {"a job lumen did not make", [&] { return ProfileJob("Stall", {"L1P stall"}); }, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> root = row.tree();
        LumenTest_Fail("ProfileEvents", row.fails ? LumenTesting::kNegativeAnswer : LumenTesting::kNoFailure, nullptr);
        const Outcome outcome = Attempt([&](DisabledItem** item, const char** error) {
            return Create(*jobs_, root.get(), item, error);
        });
        EXPECT_EQ(outcome.result < 0, row.fails);
        EXPECT_EQ(outcome.operation, row.fails ? "" : "ProfileEvents");
        EXPECT_EQ(outcome.item, row.item != nullptr);
        if (row.item != nullptr) {
            EXPECT_EQ(outcome.itemName, "Event Category");
            EXPECT_EQ(outcome.itemValue, row.item);
            EXPECT_TRUE(outcome.itemShares);
        }
    }
}

TEST_F(EventProfileJob, WithoutASelectedEventNothingIsSentAndTheRefusalIsLogged)
{
    Held<IProperty> root = ProfileJob("Memory", {});
    const QxTesting::TraceLogCapture log;
    const Outcome outcome =
        Attempt([&](DisabledItem** item, const char** error) { return Create(*jobs_, root.get(), item, error); });
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, kNoEventText);
    EXPECT_EQ(jobs_->GetLastError(), kNoEventText);
    EXPECT_FALSE(outcome.item);
    EXPECT_EQ(LumenTest_JobCount(), 0);
    EXPECT_THAT(ErrorTexts(log), ElementsAre(std::string("EVXOperationServer: Exception in event profiling: ") +
                                             kNoEventText));
}

}  // namespace
