// The trace jobs: which job a "Trace" tree becomes, what the data traces send
// to lumen, and what a failing lumen leaves behind for every trace job and
// script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trace_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kJobManagerFailureText;
using TargetOperations::kNoAccessTypeText;
using TargetOperations::kNoEventText;
using TargetOperations::kNoTraceDataText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the trace jobs through three tables. The first goes through CreateJob to see which
// operation and job name a tree's type, action and units lead to, the second calls the data-trace
// builders directly and compares the submitted job, and the third makes lumen fail under each
// builder. Attempt gathers what a call answers and sends into an Outcome, and LastJob gives the
// details lumen recorded. The rows of a test share jobs_, whose stored job type and last error
// carry over from one row to the next.
class TraceJobs : public TraceJobTest {};

TEST_F(TraceJobs, TheTraceTypeTheActionsAndTheUnitsChooseTheJob)
{
    // The values index the units array below, so both have to keep the same order; kNone picks its
    // null entry.
    enum Unit { kNone, kEventUnit, kEventUnitB, kDataTrigger };
    // The rows that start on a PC through TraceOnPc carry their action twice, as in {2, 2}, while
    // the ActionOnPc and watchpoint rows carry it once. The on/off, range and variable traces have
    // no action.
    const struct {
        const char* traceType;
        const char* actions;
        Unit unit;
        // Actions are matched with their case: "Trace On" is sent and "trace on" is not. "Import
        // File" alone sends nothing either, yet with an event-trace unit in the tree it becomes a
        // TraceOnOff job.
        const char* operation;  // "" for nothing sent
        // The names follow no single rule, so each is spelled out: an event trace's "Store Sample"
        // goes out as "Event Start Trace", its "Don't Store Sample" under its own name.
        const char* jobName;
        Codes actionList;
    } rows[] = {
        {"Data", "Trace On", kNone, "TraceOnOff", "Trace On", {}},
        {"Event", "Trace On", kNone, "TraceOnOff", "Event Trace On", {}},
        {"Data", "Start Trace", kNone, "TraceOnPc", "Start Trace", {2, 2}},
        {"Event", "Start Trace", kNone, "TraceOnPc", "Event Start Trace", {2, 2}},
        {"Event", "End Trace", kNone, "TraceOnPc", "End Trace", {3, 3}},
        {"Data", "Trace in Range", kNone, "TraceInRange", "Trace In Range", {}},
        {"Event", "Trace in Range", kNone, "TraceInRange", "Event Trace In Range", {}},
        {"Data", "Don't Trace in Range", kNone, "NotTraceInRange", "Not Trace In Range", {}},
        {"Event", "Don't Trace in Range", kNone, "NotTraceInRange", "Event Not Trace In Range", {}},
        {"Event", "Trace Variable", kNone, "TraceVariable", "Trace Variable", {}},
        {"Event", "Insert Trace Marker", kNone, "ActionOnPc", "Insert Trace Marker", {31}},
        {"Event", "End All Trace", kNone, "ActionOnPc", "End All Trace", {30}},
        {"Data", "Store Sample", kNone, "TraceOnPc", "Store Sample", {5, 5}},
        {"Event", "Store Sample", kNone, "TraceOnPc", "Event Start Trace", {5, 5}},
        {"Event", "Don't Store Sample", kNone, "TraceOnPc", "Don't Store Sample", {6, 6}},
        {"Event", "User Script", kNone, "InterruptAnalysis", "Interrupt Analysis", {}},
        {"Data", "Import File", kNone, "", "", {}},
        {"Data", "trace on", kNone, "", "", {}},
        {"Data", "", kNone, "", "", {}},
        // A data trace with an event-trace unit traces events all the time,
        // whatever its actions; one with a data-trace trigger is the
        // watchpoint of that sub-tree alone.
        {"Data", "Start Trace", kEventUnit, "TraceOnOff", "Event Trace On", {}},
        {"", "Import File", kEventUnitB, "TraceOnOff", "Event Trace On", {}},
        {"Data", "Trace On", kDataTrigger, "SetWatchpoint", "Watch Point", {21}},
        {"Event", "Start Trace", kDataTrigger, "TraceOnPc", "Event Start Trace", {2, 2}},
    };
    const char* const units[] = {nullptr, "Event Trace Unit", "Event Trace Unit B", "Data Trace Trigger"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.traceType) + " / " + row.actions + " / unit " + std::to_string(row.unit));
        Held<IProperty> root = TraceJob(row.traceType, row.actions);
        // Each tree gets the settings that one action or another looks for, so the rows differ in
        // type, action and unit alone and a row that sends nothing does not do so for want of a
        // trigger, script or trace data.
        AddText(root.get(), "Global Category", "System");
        AddText(root.get(), "Trigger Type", "PC");
        AddText(root.get(), "Script Type", "Interrupt Analysis");
        AddBoolean(root.get(), "Program Address", true);
        AddBoolean(root.get(), "Memory Read", true);
        AddLocation(root.get(), "Location", 0x1000);
        if (units[row.unit] != nullptr) {
            AddFromDatabase(traceDatabase_, root.get(), units[row.unit]);
        }
        // Job numbers run on through the rows, so the number expected is the count so far plus
        // one, and not a constant.
        const int before = LumenTest_JobCount();
        const Outcome outcome =
            Attempt([&](DisabledItem** item, const char** error) { return jobs_->CreateJob(root.get(), item, error, false, -1); });
        EXPECT_EQ(outcome.operation, row.operation);
        EXPECT_EQ(outcome.jobName, row.jobName);
        // Without a new job LastJob would give the job of an earlier row, so the row ends here.
        if (*row.operation == '\0') {
            EXPECT_EQ(outcome.result, -1);
            EXPECT_EQ(outcome.error, "") << "the error is left as the job entry set it";
            continue;
        }
        EXPECT_EQ(outcome.result, before + 1);
        EXPECT_THAT(LastJob().descriptor.actions, ElementsAreArray(row.actionList));
        // In an event trace the trigger unit does not turn the tree into a watchpoint, as the last
        // row's TraceOnPc shows, so the sub-tree's address is checked for the data trace alone.
        if (row.unit == kDataTrigger && std::string(row.traceType) == "Data") {
            EXPECT_EQ(LastJob().descriptor.startAddress, 0u) << "the sub-tree's location, not the root's 0x1000";
        }
    }
}

// A data-trace tree with the trace data of the names ticked.
Held<IProperty> DataTrace(std::initializer_list<const char*> traceData)
{
    // The tree has no trace type and no actions: those choose the job in CreateJob, and the
    // builders are called directly here.
    Held<IProperty> root = NewJob("Trace");
    for (const char* name : traceData) {
        AddBoolean(root.get(), name, true);
    }
    return root;
}

TEST_F(TraceJobs, TheDataTracesSendTheirTraceDataActionsAndAddresses)
{
    using Build = std::function<void(IProperty*)>;
    using Call = std::function<std::int32_t(JobManagerInterface&, IProperty*, DisabledItem**, const char**)>;
    // The wrappers give the builders one signature, so that one table can hold them. Builders that
    // never answer a disabled item take none, and their wrappers ignore that argument.
    const Call traceOn = [](JobManagerInterface& jobs, IProperty* root, DisabledItem**, const char** error) {
        return jobs.DoDataTraceOn(root, error);
    };
    const Call inRange = [](JobManagerInterface& jobs, IProperty* root, DisabledItem**, const char** error) {
        return jobs.DoDataTraceInRange(root, error);
    };
    const Call notInRange = [](JobManagerInterface& jobs, IProperty* root, DisabledItem**, const char** error) {
        return jobs.DoDataNotTraceInRange(root, error);
    };
    // The action number is bound here and reaches the job unchanged, but its form depends on the
    // trigger: 2 becomes {2, 2} on a PC and {2} on an event, and 5 on a data access is both the
    // action and a scalar.
    const auto byTrigger = [](std::int32_t action) {
        return Call([action](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
            return jobs.DoDataTraceByTrigger(root, action, item, error);
        });
    };
    const Call variable = [](JobManagerInterface& jobs, IProperty* root, DisabledItem**, const char** error) {
        return jobs.DoTraceVariable(root, error);
    };
    const Call marker = [](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
        return jobs.DoInsertTraceMarker(root, item, error);
    };
    // With no trigger type in the tree the end of all trace expects an event and answers
    // kNoEventText, whereas the marker above falls back to a PC trigger. A change to shared
    // trigger handling has to keep the two apart.
    const Call endAll = [](JobManagerInterface& jobs, IProperty* root, DisabledItem** item, const char** error) {
        return jobs.DoEndAllTrace(root, item, error);
    };
    const Build none = [](IProperty*) {};
    // Returns a Build for a trigger type, so a row can use it as it is or call it from its own
    // lambda and then add to the tree, as the data access and data value rows do.
    const auto trigger = [](const char* type) {
        return Build([type](IProperty* root) {
            AddText(root, "Trigger Type", type);
            AddLocation(root, "Location", 0x1000);
            AddText(root, "PC Size", "16 Bit");
        });
    };
    // The category comes from the job kinds' database and not from the trace database. Its ticked
    // event is sent as kMemoryEventCode, and the call answers an item of the category "Memory".
    const Build eventTrigger = [this](IProperty* root) {
        AddText(root, "Trigger Type", "Event");
        AddFromDatabase(database_, root, "Event Category");
        Tick(EvxTrace::FindProperty(root, "L1D miss"));
    };
    const struct {
        const char* name;
        // The names ticked in the tree. With none of them a start is refused, while an end on a PC
        // falls back to 60 and 59, so it can be sent without asking for data.
        std::initializer_list<const char*> traceData;
        Build build;
        // Chooses job type 6 in place of 5. Under it an empty list of trace data is sent and not
        // refused; a variable that is neither read nor written is refused all the same.
        bool alternate;
        Call call;
        // A refusal is compared as it stands, -1. For a job that is sent the 1 just means success,
        // since the number expected then is lumen's job count.
        std::int32_t result;
        const char* error;  // "" for none
        const char* operation;  // "" for nothing sent
        int jobType;
        // The order is the builder's and not the tree's: the first row ticks "Time Stamp" before
        // "Program Address", yet 60 comes before 59. A variable trace has an order of its own: 66,
        // 64, 69, 59, 74.
        Codes codes;
        Codes actions;
        // A range trace sends its start, its end and its PC size here, as 0x100, 0x200 and 16,
        // with 0 for each setting the tree lacks. The traces on a data access or a data value send
        // their action.
        std::vector<std::uint64_t> scalars;
        // The address of a trigger's location, 0 where the tree has none. A range row has 0 too,
        // because its addresses travel as scalars.
        std::uint64_t start;
        // Compared with counterWidth: 16 from "16 Bit", 0 where a trigger tree names no size, and
        // 32, the value InitJobDescriptor gives, for the traces without a trigger.
        std::uint32_t pcSize;  // the descriptor's
        // 1 for reads alone, whether "Memory" says "Read" or a variable has just "Memory Read"
        // ticked. A variable with both accesses ticked gives 0.
        std::uint32_t locationKind;
        // Filled in the rows that wait for a ticked event; the PC and data access triggers answer
        // no item.
        const char* itemCategory;  // "" for no item
    } rows[] = {
        {"every trace datum, in the table's order",
         {"All Data", "Data", "PC with Data", "Read Data", "Read Address", "Write Data", "Write Address", "Time Stamp",
          "Program Address"},
         none, false, traceOn, 1, "", "TraceOnOff", 5, {60, 59, 64, 65, 66, 67, 74, 69, 11}, {}, {}, 0, 32, 0, ""},
        {"nothing to trace", {}, none, false, traceOn, -1, kNoTraceDataText, "", 0, {}, {}, {}, 0, 0, 0, ""},
        {"nothing to trace under the alternate type", {}, none, true, traceOn, 1, "", "TraceOnOff", 6, {}, {}, {}, 0,
         32, 0, ""},
        {"in range", {"Time Stamp"},
         [](IProperty* root) {
             AddLocation(root, "Start Location", 0x100);
             AddLocation(root, "End Location", 0x200);
             AddText(root, "PC Size", "16 Bit");
         },
         false, inRange, 1, "", "TraceInRange", 5, {59}, {}, {0x100, 0x200, 16}, 0, 32, 0, ""},
        {"not in range, no addresses or PC size", {"Time Stamp"}, none, false, notInRange, 1, "", "NotTraceInRange",
         5, {59}, {}, {0, 0, 0}, 0, 32, 0, ""},
        {"in range, nothing to trace", {}, none, false, inRange, -1, kNoTraceDataText, "", 0, {}, {}, {}, 0, 0, 0, ""},
        {"start on PC", {"Program Address"}, trigger("PC"), false, byTrigger(2), 1, "", "TraceOnPc", 5, {60}, {2, 2},
         {}, 0x1000, 16, 0, ""},
        {"start on no trigger type is a PC trigger", {"Program Address"}, none, false, byTrigger(2), 1, "",
         "TraceOnPc", 5, {60}, {2, 2}, {}, 0, 0, 0, ""},
        {"end on PC without trace data", {}, trigger("PC"), false, byTrigger(3), 1, "", "TraceOnPc", 5, {60, 59},
         {3, 3}, {}, 0x1000, 16, 0, ""},
        {"start without trace data", {}, trigger("PC"), false, byTrigger(2), -1, kNoTraceDataText, "", 0, {}, {}, {},
         0, 0, 0, ""},
        {"end under the alternate type sends the empty list", {}, trigger("PC"), true, byTrigger(3), 1, "",
         "TraceOnPc", 6, {}, {3, 3}, {}, 0x1000, 16, 0, ""},
        {"sample on a read access",
         {"Read Address"},
         [&](IProperty* root) {
             trigger("Data Memory")(root);
             AddText(root, "Memory", "Read");
         },
         false, byTrigger(5), 1, "", "TraceOnDataAccess", 5, {66}, {5}, {5}, 0x1000, 16, 1, ""},
        {"stop sampling on a data value",
         {"Read Address"},
         [&](IProperty* root) {
             trigger("Data Memory")(root);
             AddText(root, "With Data", "Yes");
         },
         false, byTrigger(6), 1, "", "TraceOnDataValue", 5, {66}, {6}, {6}, 0x1000, 16, 0, ""},
        {"start on an event", {"Program Address"}, eventTrigger, false, byTrigger(2), 1, "", "TraceOnEvent", 5, {60},
         {2}, {}, 0, 0, 0, "Memory"},
        {"start on an event without one",
         {"Program Address"},
         [](IProperty* root) { AddText(root, "Trigger Type", "Event"); },
         false, byTrigger(2), -1, kNoEventText, "", 0, {}, {}, {}, 0, 0, 0, ""},
        {"a variable read", {"Memory Read", "Data"}, none, false, variable, 1, "", "TraceVariable", 5, {66, 69}, {},
         {}, 0, 32, 1, ""},
        {"a variable read and written, with everything",
         {"Memory Read", "Memory Write", "Data", "Time Stamp", "PC with Data"},
         [](IProperty* root) { AddText(root, "Memory", "Any"); },
         false, variable, 1, "", "TraceVariable", 5, {66, 64, 69, 59, 74}, {}, {}, 0, 32, 0, ""},
        {"a variable neither read nor written", {"Data"}, none, true, variable, -1, kNoAccessTypeText, "", 0, {}, {},
         {}, 0, 0, 0, ""},
        {"a marker on no trigger type", {}, none, false, marker, 1, "", "ActionOnPc", 5, {}, {31}, {}, 0, 0, 0, ""},
        {"the end of all trace on no trigger type waits for events", {}, none, false, endAll, -1, kNoEventText, "", 0,
         {}, {}, {}, 0, 0, 0, ""},
        {"the end of all trace on an access", {}, trigger("Data Memory"), false, endAll, 1, "", "ActionOnDataAccess",
         5, {}, {30}, {}, 0x1000, 16, 0, ""},
        {"a marker on an event", {}, eventTrigger, false, marker, 1, "", "ActionOnEvent", 5, {}, {31}, {}, 0, 0, 0,
         "Memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The tree is new for each row, since the builds add settings that would otherwise pile
        // up.
        Held<IProperty> root = DataTrace(row.traceData);
        row.build(root.get());
        // The job entry stores the job type; a tree of no job type sends
        // nothing.
        jobs_->CreateJob(NewJob("None").get(), nullptr, nullptr, row.alternate, -1);
        // Read after the job entry has run, so the comparison below shows the effect of the
        // builder alone.
        const std::string lastErrorBefore = jobs_->GetLastError();
        const Outcome outcome = Attempt([&](DisabledItem** item, const char** error) {
            return EvxPropertyKitTesting::Unchanged([&] { return row.call(*jobs_, root.get(), item, error); });
        });
        // A job lumen made is its newest.
        EXPECT_EQ(outcome.result, row.result < 0 ? row.result : LumenTest_JobCount());
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.operation, row.operation);
        EXPECT_EQ(outcome.item, *row.itemCategory != '\0');
        EXPECT_EQ(outcome.itemValue, row.itemCategory);
        // Of the three refusals in the table, missing trace data also becomes the interface's last
        // error. A missing event or access type is told to the caller and leaves the last error as
        // it was.
        if (std::string(row.error) == kNoTraceDataText) {
            EXPECT_EQ(jobs_->GetLastError(), kNoTraceDataText);
        } else {
            EXPECT_EQ(jobs_->GetLastError(), lastErrorBefore);
        }
        // A refused row has made no job, and LastJob would compare it with the job of an earlier
        // one.
        if (*row.operation == '\0') {
            continue;
        }
        const LumenTesting::SubmittedJob job = LastJob();
        EXPECT_EQ(job.jobType, row.jobType);
        EXPECT_THAT(job.codes, ElementsAreArray(row.codes));
        EXPECT_THAT(job.scalars, ElementsAreArray(row.scalars));
        if (job.hasDescriptor) {
            EXPECT_THAT(job.descriptor.actions, ElementsAreArray(row.actions));
            // A trigger is a single address, so it fills both ends of the descriptor: 0x1000 to
            // 0x1000.
            EXPECT_EQ(job.descriptor.startAddress, row.start);
            EXPECT_EQ(job.descriptor.endAddress, row.start);
            EXPECT_EQ(job.descriptor.counterWidth, row.pcSize);
            EXPECT_EQ(job.descriptor.locationKind, row.locationKind);
        }
        if (*row.itemCategory != '\0') {
            EXPECT_THAT(job.descriptor.events, ElementsAre(kMemoryEventCode));
        }
    }
}

TEST_F(TraceJobs, AFailingLumenLeavesItsTextOrTheSharedOneAndOneRecord)
{
    using Call = std::function<std::int32_t(JobManagerInterface&, IProperty*, DisabledItem**, const char**)>;
    // The operation is the one its builder reaches with the shared tree below, so that the failure
    // hits the call under test. DoEventTraceByTrigger, for one, ends in TraceOnPc because the
    // tree's trigger type is PC.
    const struct {
        const char* builder;
        const char* operation;
        Call call;
    } rows[] = {
        {"DoDataTraceOn", "TraceOnOff", [](auto& jobs, auto* root, auto, auto error) { return jobs.DoDataTraceOn(root, error); }},
        {"DoDataTraceInRange", "TraceInRange",
         [](auto& jobs, auto* root, auto, auto error) { return jobs.DoDataTraceInRange(root, error); }},
        {"DoDataNotTraceInRange", "NotTraceInRange",
         [](auto& jobs, auto* root, auto, auto error) { return jobs.DoDataNotTraceInRange(root, error); }},
        {"DoDataTraceByTrigger", "TraceOnPc",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoDataTraceByTrigger(root, 2, item, error); }},
        {"DoEndAllTrace", "ActionOnPc",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEndAllTrace(root, item, error); }},
        {"DoInsertTraceMarker", "ActionOnPc",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoInsertTraceMarker(root, item, error); }},
        {"DoTraceVariable", "TraceVariable",
         [](auto& jobs, auto* root, auto, auto error) { return jobs.DoTraceVariable(root, error); }},
        {"DoEventTraceOn", "TraceOnOff",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEventTraceOn(root, item, error); }},
        {"DoEventTraceByTrigger", "TraceOnPc",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEventTraceByTrigger(root, 2, item, error); }},
        {"DoEventTraceInRange", "TraceInRange",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEventTraceInRange(root, item, error); }},
        {"DoEventNotTraceInRange", "NotTraceInRange",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEventNotTraceInRange(root, item, error); }},
        {"DoSpecialTraceProfile", "TraceProfile",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoSpecialTraceProfile(root, item, error); }},
        {"DoStallAnalysis", "TraceOnPc",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoStallAnalysis(root, item, error); }},
        {"DoThreadAwareCallGraph", "ThreadAwareCallGraph",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoThreadAwareCallGraph(root, item, error); }},
        {"DoInterruptAnalysis", "InterruptAnalysis",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoInterruptAnalysis(root, item, error); }},
        {"DoThreadAwareProfile", "ThreadAwareProfile",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoThreadAwareProfile(root, item, error); }},
        {"DoInterruptLatency", "InterruptLatency",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoInterruptLatency(root, item, error); }},
        {"DoEventAnalysis", "TraceOnEvent",
         [](auto& jobs, auto* root, auto item, auto error) { return jobs.DoEventAnalysis(root, item, error); }},
    };
    // What the log's format says around the text, by builder.
    const auto logLine = [](const std::string& builder, const std::string& text) {
        // This builder logs the operation's name in place of its own. Its name also begins with
        // "DoData", so it has to be handled before the prefix test below.
        if (builder == "DoDataTraceOn") {
            return "EVXOperationServer: Exception when call TraceOnOff: " + text;
        }
        // rfind from position 0 is a prefix test: it takes DoDataTraceInRange and leaves
        // DoEventTraceOn to the last form. The other names listed share the data traces' wording
        // without sharing their prefix.
        if (builder.rfind("DoData", 0) == 0 || builder == "DoEndAllTrace" || builder == "DoInsertTraceMarker" ||
            builder == "DoTraceVariable" || builder == "DoSpecialTraceProfile") {
            return "EVXOperationServer: Exception " + builder + "(): " + text;
        }
        // The event traces and the analyses say "in function": for DoStallAnalysis and the text T
        // the record ends in "Exception in function DoStallAnalysis(): T".
        return "EVXOperationServer: Exception in function " + builder + "(): " + text;
    };
    // One tree serves all the rows. It has the trace data, access, trigger type and events whose
    // absence would make a builder refuse by itself, so the -1 below comes from lumen's failure.
    Held<IProperty> root = SystemEventTrace("");
    AddBoolean(root.get(), "Program Address", true);
    AddBoolean(root.get(), "Memory Read", true);
    AddText(root.get(), "Trigger Type", "PC");
    // An event for the builders that wait for one, such as DoEventAnalysis, which goes out as
    // TraceOnEvent even though the trigger type is PC.
    AddFromDatabase(database_, root.get(), "Event Category");
    Tick(EvxTrace::FindProperty(root.get(), "L1D miss"));
    for (const auto& row : rows) {
        for (const int kind : {LumenTesting::kLumenError, LumenTesting::kOtherError}) {
            SCOPED_TRACE(std::string(row.builder) + (kind == LumenTesting::kLumenError ? " lumen error" : " other"));
            // A lumen error brings its own text, so the caller gets "T". For the other kind that
            // text is lost and the shared kJobManagerFailureText takes its place.
            const std::string text = kind == LumenTesting::kLumenError ? "T" : kJobManagerFailureText;
            LumenTest_Fail(row.operation, kind, "T");
            // Made anew for each attempt, so the single element expected below means one record
            // for one failure, with none left from the row before.
            const QxTesting::TraceLogCapture log;
            const Outcome outcome =
                Attempt([&](DisabledItem** item, const char** error) { return row.call(*jobs_, root.get(), item, error); });
            // The failure is set by operation name, and several builders share one, such as
            // TraceOnOff and TraceOnPc. It is taken back here so that it does not stay set for
            // later calls.
            LumenTest_Fail(row.operation, LumenTesting::kNoFailure, "");
            EXPECT_EQ(outcome.result, -1);
            EXPECT_EQ(outcome.error, text);
            EXPECT_FALSE(outcome.item) << "a job lumen did not make holds nothing";
            // A call that failed has left no job, so there is no operation to report.
            EXPECT_EQ(outcome.operation, "");
            // The caller, the last error and the log all carry the same text. In this a lumen
            // failure differs from a missing event, which leaves the last error alone.
            EXPECT_EQ(jobs_->GetLastError(), text);
            EXPECT_THAT(ErrorTexts(log), ElementsAre(logLine(row.builder, text)));
        }
    }
}

}  // namespace
