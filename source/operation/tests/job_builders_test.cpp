/*
 * Runs a job manager's builders against a recording driver and checks what arrives there: the
 * operation's name, the descriptor's fields and, for a watermark count, its conditions. A test
 * builds a property tree, scripts the job ids the driver will answer with, calls a builder, then
 * reads the recorded calls, the reported errors and the disabled item. The scripted id has to come
 * back as the builder's result. Driver, manager and error recorder belong to the fixture, so a
 * test that builds several jobs must mind which calls and messages are still on record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disabled_item.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_driver.h"
#include "evxt_framework_testing/recording_job_target.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using Codes = std::vector<std::uint32_t>;
using Operations = std::vector<std::string>;

// A memory event code of the job manager's collector: category 1, no event
// bit, no signal class.
std::uint32_t MemoryEvent(std::uint32_t number)
{
    // The shift binds tighter than the or, so bit 20 is set beside the number: 1 gives 0x100001
    // and 2 gives 0x100002. Numbers have to stay below bit 20 or they would run into the category.
    return number | 1u << 20;
}

// The signal class a count-event job's "Signal Type" "Level High" gives.
constexpr std::uint32_t kLevelHigh = 5u << 28;

class JobBuilders : public KitTest {
protected:
    // A count-event job whose "Event Category" is the category, with the
    // named events ticked.
    Held<IProperty> CountEventJob(const char* category, std::initializer_list<const char*> events)
    {
        // The category is chosen before the events are looked up, because the names are searched
        // in the tree as the choice leaves it. An empty list ticks nothing, which is how the tests
        // below reach the case without an event.
        Held<IProperty> root = DatabaseJob(database_, "Count Event");
        Choose(database_, root.get(), "Event Category", category);
        for (const char* event : events) {
            Tick(manager_.PropertyFind(root.get(), event));
        }
        return root;
    }

    const RecordingJobDriver::Call& OnlyCall()
    {
        // This is EXPECT and not ASSERT because a fatal gtest assertion cannot be used in a
        // function that returns a value. With a wrong count the test is marked failed and carries
        // on with the last call.
        EXPECT_EQ(driver_.Calls().size(), 1u);
        // Stands in when nothing was recorded. Being static, it outlives the function, so the
        // returned reference is valid in that case too.
        static const RecordingJobDriver::Call none;
        return driver_.Calls().empty() ? none : driver_.Calls().back();
    }

    int database_ = TestDatabase();
    // Declared ahead of manager_, which is given its address: members are built in this order and
    // destroyed in reverse, so the driver outlives the manager.
    RecordingJobDriver driver_;
    JobManagerWithDriver manager_{&driver_};
    ErrorRecorder errors_;
};

TEST_F(JobBuilders, EachBuilderDescribesItsJobToItsDriverOperation)
{
    using Builder = std::function<std::int32_t(JobManagerInterface&, IProperty*, JobErrorCallback*)>;
    // Each row pairs a builder with the properties its tree needs, the driver operation it should
    // end in and a check of the descriptor. The loop below does the rest, so a new builder needs a
    // row and no further code.
    const struct {
        const char* name;
        Builder build;
        std::function<void(IProperty*)> tree;
        const char* operation;
        std::function<void(const JobDescriptor&)> check;
    } cases[] = {
        {"a breakpoint",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddBreakpointJob(r, nullptr, c); },
         [](IProperty* r) {
             AddLocation(r, "Location", 0x2000);
             AddText(r, "PC Size", "16 Bit");
             AddInteger(r, "Skip Count", 1);
         },
         "AddBreakpoint",
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x2000u);
             // One location fills both ends of the range.
             EXPECT_EQ(d.endAddress, 0x2000u);
             EXPECT_EQ(d.size, 16u);
             // Skip Count 1 arrives as 2, one higher.
             EXPECT_EQ(d.countSelection, 2u);
             // The tree names no action, so 21 is what the builder falls back to. The braces make
             // a list holding the one code 21, not a vector of 21 zeros.
             EXPECT_EQ(d.actions, Codes{21});
         }},
        {"a breakpoint on data memory, built as a watchpoint",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddBreakpointJob(r, nullptr, c); },
         [](IProperty* r) {
             // This row calls the same builder as the one above; the trigger type in the tree
             // leads it to the other driver operation.
             AddText(r, "Trigger Type", "Data Memory");
             AddLocation(r, "Location", 0x3000);
             AddText(r, "Memory", "Read");
             AddText(r, "With Data", "Yes");
             AddInteger(r, "Data Value", 9);
         },
         "AddWatchpoint",
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x3000u);
             EXPECT_EQ(d.qualifier, 1u);
             // No access width is given in the tree, so 8 is the fallback. The watermark test
             // further down sets "8 Bit" and gets 1.
             EXPECT_EQ(d.accessWidths, 8u);
             EXPECT_TRUE(d.withData);
             EXPECT_EQ(d.dataValue, 9u);
             EXPECT_EQ(d.actions, Codes{21});
         }},
        {"a chained breakpoint, its location pair last",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddChainedBreakpointJob(r, c); },
         [](IProperty* r) {
             // Present only to be overridden: if the pair were not read after it, 0x2000 would
             // show up as the start address instead of 0x10.
             AddLocation(r, "Location", 0x2000);
             AddLocation(r, "First Location", 0x10);
             AddLocation(r, "Second Location", 0x20);
             AddBoolean(r, "VMID", true);
         },
         "AddChainedBreakpoint",
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x10u);
             EXPECT_EQ(d.endAddress, 0x20u);
             EXPECT_TRUE(d.vmidMatch);
             EXPECT_EQ(d.size, 0u) << "no PC Size";
         }},
        {"combined actions",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddCombinedActionsJob(r, c); },
         [](IProperty* r) {
             AddText(r, "Action", "Generate Interrupt");
             AddLocation(r, "Location", 0x40);
         },
         "AddBreakpoint",
         [](const JobDescriptor& d) {
             // A named action replaces the fallback code 21 of the breakpoint rows.
             EXPECT_EQ(d.actions, Codes{25});
             EXPECT_EQ(d.startAddress, 0x40u);
             EXPECT_EQ(d.size, 32u) << "the default";
         }},
        {"a data access count",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddDataAccessCountJob(r, c); },
         [](IProperty* r) {
             AddLocation(r, "Location", 0x50);
             AddText(r, "Memory", "Any");
             AddText(r, "Counter Size", "16 Bit");
         },
         "AddDataAccessCount",
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x50u);
             // "Any" gives 2 where "Read" gave 1 in the watchpoint row.
             EXPECT_EQ(d.qualifier, 2u);
             EXPECT_EQ(d.counterSize, 16u);
             // Unlike the breakpoint builders, this one adds no fallback action.
             EXPECT_TRUE(d.actions.empty());
         }},
        {"a watchdog timer",
         [](JobManagerInterface& m, IProperty* r, JobErrorCallback* c) { return m.AddWatchdogTimerJob(r, c); },
         [](IProperty* r) {
             AddLocation(r, "Start Location", 0x100);
             AddLocation(r, "End Location", 0x180);
             // One bit wider than the field that receives it: 0x100000005 loses its top bit and
             // leaves 5.
             AddInteger(r, "Expiration Time", 0x100000005ULL);
         },
         "AddWatchdogTimer",
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x100u);
             EXPECT_EQ(d.endAddress, 0x180u);
             EXPECT_EQ(d.countSelection, 5u) << "the low 32 bits";
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Drops the previous row's call; otherwise OnlyCall would count two from the second row
        // on.
        driver_.Clear();
        driver_.ScriptJobIds({12});
        // The root says "Breakpoint" even for the count and timer rows. The builders are called
        // directly, so the root's text does not select one as it does in AddJob.
        Held<IProperty> root = NewJob("Breakpoint");
        row.tree(root.get());
        EXPECT_EQ(Unchanged([&] { return row.build(manager_, root.get(), errors_.Callback()); }), 12);
        EXPECT_EQ(OnlyCall().operation, row.operation);
        row.check(OnlyCall().descriptor);
        // The recorder is not cleared between rows, so a report from one row makes the later rows
        // fail as well. Look at the first failing row.
        EXPECT_TRUE(errors_.Reports().empty());
    }
}

TEST_F(JobBuilders, AJobWithActionsNeedsOneUnlessAddJobAcceptedNone)
{
    Held<IProperty> root = NewJob("Breakpoint");
    // With an action type but no action beside it, the builder refuses the job instead of falling
    // back to code 21 as in the table above.
    AddText(root.get(), "Action Type", "Sing");
    for (const bool watchpoint : {false, true}) {
        errors_.Clear();
        const std::int32_t id = watchpoint ? manager_.AddWatchpointJob(root.get(), nullptr, errors_.Callback())
                                           : manager_.AddBreakpointJob(root.get(), nullptr, errors_.Callback());
        EXPECT_EQ(id, -1);
        EXPECT_EQ(errors_.Messages(), std::vector<std::string>{"No Action(s) has been defined"});
    }
    // A null callback is allowed. The failure then shows in the result alone.
    EXPECT_EQ(manager_.AddCombinedActionsJob(root.get(), nullptr), -1);
    EXPECT_TRUE(driver_.Calls().empty());

    // AddJob keeps its flag for the builders.
    SetText(root.get(), "Combined Actions");
    // The same tree that was refused above now passes, because the third argument accepts a job
    // without actions. The root's new text sends AddJob to the combined-actions builder. The
    // result 0 is a job id, as no id was scripted; a failure would be -1.
    EXPECT_EQ(manager_.AddJob(root.get(), nullptr, true, -1, errors_.Callback()), 0);
    EXPECT_EQ(driver_.Operations(), Operations{"AddBreakpoint"});
    EXPECT_TRUE(driver_.Calls()[0].descriptor.actions.empty());
}

TEST_F(JobBuilders, AnEventTriggeredBreakpointHandsBackItsGlobalCategory)
{
    Held<IProperty> root = CountEventJob("Memory", {"Load", "Store"});
    AddText(root.get(), "Trigger Type", "Event");
    DisabledItem* item = nullptr;
    // The ids are used up in order: the first build gets 7, the second is refused with -1.
    driver_.ScriptJobIds({7, -1});
    EXPECT_EQ(Unchanged([&] { return manager_.AddBreakpointJob(root.get(), &item, errors_.Callback()); }), 7);
    ASSERT_NE(item, nullptr);
    // The caller owns the item handed back, so the pointer is wrapped at once and freed however
    // the test ends.
    const std::unique_ptr<DisabledItem> claim(item);
    EXPECT_STREQ(item->GetPropertyName(), "Global Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_EQ(item->GetNumJobs(), 1);
    EXPECT_EQ(item->GetJob(0), 7);
    // The claim of an event trigger is unmarked, whereas that of a count event in the next test is
    // marked.
    EXPECT_FALSE(item->IsMarked());
    // Has to be read before the next build, which adds a second call to the record.
    EXPECT_EQ(OnlyCall().operation, "AddEventTriggeredJob");
    // Codes come in the order the events were ticked, Load then Store: 0x50100001 and 0x50100002.
    EXPECT_EQ(OnlyCall().descriptor.events, (Codes{MemoryEvent(1) | kLevelHigh, MemoryEvent(2) | kLevelHigh}));

    // A driver that refuses the job leaves no claim.
    DisabledItem* refused = nullptr;
    EXPECT_EQ(manager_.AddWatchpointJob(root.get(), &refused, errors_.Callback()), -1);
    EXPECT_EQ(refused, nullptr);

    // Without a ticked event nothing reaches the driver.
    Held<IProperty> none = CountEventJob("Memory", {});
    AddText(none.get(), "Trigger Type", "Event");
    driver_.Clear();
    EXPECT_EQ(manager_.AddBreakpointJob(none.get(), &refused, errors_.Callback()), -1);
    // The list holds this one message although the recorder was never cleared, so the driver's
    // refusal above reported nothing through the callback.
    EXPECT_EQ(errors_.Messages(), std::vector<std::string>{kNoEventSelected});
    EXPECT_TRUE(driver_.Calls().empty());
    EXPECT_EQ(refused, nullptr);
}

TEST_F(JobBuilders, ACountEventClaimsItsEventCategoryInBothLists)
{
    Held<IProperty> root = CountEventJob("Memory", {"Load"});
    DisabledItem* item = nullptr;
    driver_.ScriptJobIds({4});
    EXPECT_EQ(Unchanged([&] { return manager_.AddCountEventJob(root.get(), &item, errors_.Callback()); }), 4);
    ASSERT_NE(item, nullptr);
    const std::unique_ptr<DisabledItem> claim(item);
    // A count claims under this name, an event-triggered breakpoint under "Global Category".
    EXPECT_STREQ(item->GetPropertyName(), "Event Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_EQ(item->GetJob(0), 4);
    EXPECT_TRUE(item->IsMarked()) << "listed among the marked jobs too";
    EXPECT_TRUE(item->AllOthersMarked(9));
    EXPECT_EQ(OnlyCall().operation, "AddCountEvent");
    const JobDescriptor& descriptor = OnlyCall().descriptor;
    EXPECT_EQ(descriptor.events, Codes{MemoryEvent(1) | kLevelHigh});
    EXPECT_EQ(descriptor.counterSize, 32u);
    // The tree gives no count, which arrives as all 32 bits set.
    EXPECT_EQ(descriptor.countSelection, 0xFFFFFFFFu);
    // Without a "Watermark Mode" the mode is 0 and the plain count operation is used; "Max" in the
    // next test gives 1 and the watermark operation.
    EXPECT_EQ(descriptor.watermarkMode, 0u);
}

TEST_F(JobBuilders, AWatermarkCountFillsItsStartAndStopConditions)
{
    // System events are counted; the stop condition's memory event is what
    // the job claims.
    Held<IProperty> root = CountEventJob("System", {});
    // The three address ranges differ so that a mix-up shows: 0x500 to 0x5FF for the counter,
    // 0x100 for the start condition, 0x200 to 0x210 for the stop condition.
    AddLocation(root.get(), "Start Location", 0x500);
    AddLocation(root.get(), "End Location", 0x5FF);
    AddText(root.get(), "Watermark Mode", "Max");
    // Placed at the root, not below the start node, yet it supplies the start condition's read
    // access of 1.
    AddText(root.get(), "Memory", "Read");
    IProperty* start = AddText(root.get(), "Start WM On", "Data Memory");
    // The condition's properties hang below its own node, so names such as "Location" can recur in
    // the tree without being taken for the counter's.
    AddLocation(start, "Location", 0x100);
    AddBoolean(start, "8 Bit", true);
    AddText(start, "Data Size", "16 Bit");
    AddText(start, "With Data", "Yes");
    AddInteger(start, "Data Value", 3);
    IProperty* stop = AddText(root.get(), "Stop WM On", "Event");
    AddText(stop, "Location Type", "Range");
    AddLocation(stop, "Start Location", 0x200);
    AddLocation(stop, "End Location", 0x210);
    // The stop node gets its own category. It is added, then set to Memory, and after that "Store"
    // can be found below the node and ticked.
    Choose(database_, AddFromDatabase(database_, stop, "Event Category"), "Event Category", "Memory");
    Tick(manager_.PropertyFind(stop, "Store"));

    DisabledItem* item = nullptr;
    driver_.ScriptJobIds({2});
    EXPECT_EQ(Unchanged([&] { return manager_.AddCountEventJob(root.get(), &item, errors_.Callback()); }), 2);
    EXPECT_EQ(OnlyCall().operation, "AddWatermarkCountEvent");
    const JobDescriptor& descriptor = OnlyCall().descriptor;
    // Nothing was ticked: the System category yields its event by itself. 3050 is 0xBEA, so the
    // code with the signal class is 0x50000BEA.
    EXPECT_EQ(descriptor.events, Codes{3050 | kLevelHigh}) << "the system event Reset";
    EXPECT_EQ(descriptor.watermarkMode, 1u);
    EXPECT_EQ(descriptor.startAddress, 0x500u);
    EXPECT_EQ(descriptor.endAddress, 0x5FFu);
    EXPECT_EQ(descriptor.startWatermarkAddress, 0x100u);
    // The descriptor takes just the lower end of the stop range; the upper end travels in the
    // condition.
    EXPECT_EQ(descriptor.stopWatermarkAddress, 0x200u);

    // Fatal because the lines below index the list. Its order is fixed: counter, start, stop.
    ASSERT_EQ(OnlyCall().conditions.size(), 3u);
    const WatermarkCondition& counter = OnlyCall().conditions[0];
    EXPECT_FALSE(counter.isEvent || counter.isDataMemory);
    EXPECT_EQ(counter.startAddress, 0x500u);
    EXPECT_EQ(counter.endAddress, 0x5FFu);
    const WatermarkCondition& startCondition = OnlyCall().conditions[1];
    EXPECT_TRUE(startCondition.isDataMemory);
    EXPECT_EQ(startCondition.startAddress, 0x100u);
    EXPECT_EQ(startCondition.endAddress, 0x100u);
    EXPECT_EQ(startCondition.accessWidths, 1u);
    EXPECT_EQ(startCondition.dataSize, 16u);
    EXPECT_TRUE(startCondition.withData);
    EXPECT_EQ(startCondition.dataValue, 3u);
    // No mask is given in the tree, which leaves 0.
    EXPECT_EQ(startCondition.dataMask, 0u);
    EXPECT_EQ(startCondition.readAccess, 1u);
    const WatermarkCondition& stopCondition = OnlyCall().conditions[2];
    EXPECT_TRUE(stopCondition.isEvent);
    EXPECT_EQ(stopCondition.startAddress, 0x200u);
    EXPECT_EQ(stopCondition.endAddress, 0x210u);
    EXPECT_EQ(stopCondition.events, Codes{MemoryEvent(2)}) << "no signal type below the stop node";

    ASSERT_NE(item, nullptr);
    const std::unique_ptr<DisabledItem> claim(item);
    EXPECT_STREQ(item->GetPropertyName(), "Event Category");
    EXPECT_STREQ(item->GetPropertyValue(), "Memory");
    EXPECT_EQ(item->GetJob(0), 2);
}

// A count that makes no job hands back no claim: nothing would ever release
// it.
TEST_F(JobBuilders, ACountThatMakesNoJobHandsBackNoClaim)
{
    Held<IProperty> root = CountEventJob("Stall", {});
    DisabledItem* item = nullptr;
    EXPECT_EQ(manager_.AddCountEventJob(root.get(), &item, errors_.Callback()), -1);
    EXPECT_EQ(errors_.Messages(), std::vector<std::string>{kNoEventSelected});
    // The manager also keeps the text itself, apart from what it sends to the callback.
    EXPECT_EQ(manager_.LastErrorText(), kNoEventSelected);
    EXPECT_TRUE(driver_.Calls().empty());
    EXPECT_EQ(item, nullptr);

    Held<IProperty> refused = CountEventJob("Memory", {"Load"});
    driver_.ScriptJobIds({-1});
    EXPECT_EQ(manager_.AddCountEventJob(refused.get(), &item, errors_.Callback()), -1);
    // Still a single call on record, since the attempt without an event stopped before the driver.
    EXPECT_EQ(OnlyCall().operation, "AddCountEvent");
    EXPECT_EQ(item, nullptr) << "the driver made no job";

    // A system count without an event condition of another category claims
    // nothing.
    Held<IProperty> system = CountEventJob("System", {});
    DisabledItem* none = nullptr;
    // The job is made, with the unscripted id 0, although no event is ticked; the same empty list
    // under "Stall" failed above. A null claim therefore does not mean that the build failed.
    EXPECT_EQ(manager_.AddCountEventJob(system.get(), &none, errors_.Callback()), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(JobBuilders, ProfileCyclesBuildsNoJob)
{
    Held<IProperty> root = NewJob("Profile Cycles");
    // Both the direct call and the dispatch through AddJob fail silently, even with a driver
    // present. A caller can tell from the -1 alone.
    EXPECT_EQ(manager_.AddProfileCyclesJob(root.get(), errors_.Callback()), -1);
    EXPECT_EQ(manager_.AddJob(root.get(), nullptr, false, -1, errors_.Callback()), -1);
    EXPECT_TRUE(driver_.Calls().empty());
    EXPECT_TRUE(errors_.Reports().empty());
}

}  // namespace
