/*
 * Checks how a job manager turns a property tree into the call of one hook, and how failures
 * become reports to the host. AddJob asks "_JobInit" first and then chooses a hook by the kind of
 * the root; trace jobs are further sorted by action, source and trace type. Most tests use a
 * target that overrides the hooks and records each call, while a bare JobBase_t shows what the
 * base class answers by itself. Reports land in a shared recorder, which the tests clear or leave
 * alone depending on whether they check one row or the whole run.
 */
#include "job_base.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "job_manager_internal.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::JobBase_t;
using Hooks = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so job ids start at 0 and both recorders are
// empty every time.
class JobBase : public KitTest {
protected:
    Held<IProperty> DatabaseJob(const char* kind) { return EvxFrameworkTesting::DatabaseJob(database_, kind); }

    void Choose(IProperty* root, const char* name, const char* value)
    {
        EvxFrameworkTesting::Choose(database_, root, name, value);
    }

    // The add for tests where only the manager and the tree matter: it asks for no disabled item
    // and sends reports to errors_.
    std::int32_t Add(JobManagerInterface& manager, IProperty* root)
    {
        return Unchanged([&] { return manager.AddJob(root, nullptr, false, -1, errors_.Callback()); });
    }

    int database_ = TestDatabase();
    RecordingJobTarget target_;
    ErrorRecorder errors_;
};

TEST_F(JobBase, AddJobCallsTheHookOfEachKind)
{
    // Several kinds share a hook, for example the three counter kinds. A row without a hook is a
    // kind that AddJob turns down with -1 and no message, and an unknown kind is treated the same
    // way.
    const struct {
        const char* kind;
        const char* hook;
        const char* unsupported;
    } cases[] = {
        {"Breakpoint", "_JobHardwareBreakpoint", "Hardware Breakpoint is not supported on this target."},
        {"Chained Breakpoint", "_JobChainedBreakpoint", "Chained Breakpoint is not supported on this target."},
        {"Watchpoint", "_JobHardwareWatchpoint", "Hardware Watchpoint is not supported on this target."},
        {"DWT Data Variable Trace", "_JobHardwareWatchpoint", "Hardware Watchpoint is not supported on this target."},
        {"Count Event", "_JobProfileEvent", "Profile Event is not supported on this target."},
        {"L3 Profile Counters", "_JobProfileEvent", "Profile Event is not supported on this target."},
        {"Q8X TALLYSET Counters", "_JobProfileEvent", "Profile Event is not supported on this target."},
        {"Data Access Count", "_JobProfileDataAccess", "Profile Data Access is not supported on this target."},
        {"Watchdog Timer", "_JobWatchdogBreakpoint", "Watchdog Breakpoint is not supported on this target."},
        {"Profile Cycles", "_JobProfileCycle", "Profile Cycle is not supported on this target."},
        {"Cross Trigger", "_JobCrossTriggerBreakpoint", "Cross Trigger Breakpoint is not supported on this target."},
        {"Context Breakpoint", "_JobContextBreakpoint", "Context Breakpoint is not supported on this target."},
        {"Trace DWT Event", "_JobEventTrace", "Event Trace is not supported on this target."},
        {"Halt CPU", nullptr, nullptr},
        {"Combined Actions", nullptr, nullptr},
        {"Macroblock Breakpoint", nullptr, nullptr},
        {"Set XEGEVT/External(8)", nullptr, nullptr},
        {"No Such Job", nullptr, nullptr},
    };
    // Overrides no hook, so each add on it ends in the default hook of the base class.
    JobBase_t bare("Core 1");
    // Advances for rows with a hook only. The 13 such rows get the ids 0 to 12, and a refused kind
    // leaves no gap.
    std::int32_t nextId = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.kind);
        Held<IProperty> root = NewJob(row.kind);
        target_.ClearCalls();
        errors_.Clear();
        const std::int32_t id = Add(target_, root.get());
        if (row.hook == nullptr) {
            EXPECT_EQ(id, -1);
            // The target is asked whether it is ready before the kind is looked at, so this call
            // appears even for kinds that have no hook.
            EXPECT_EQ(target_.Hooks(), Hooks{"_JobInit"});
        } else {
            EXPECT_EQ(id, nextId++);
            EXPECT_EQ(target_.Hooks(), (Hooks{"_JobInit", row.hook}));
            // The hook works on the caller's own tree and not on a copy.
            EXPECT_EQ(target_.Calls().back().tree, root.get());
        }
        EXPECT_TRUE(errors_.Reports().empty());

        // A target that does not override the hook says so.
        EXPECT_EQ(Add(bare, root.get()), -1);
        // The recorder was empty until the add on the bare job base, so this list holds the
        // messages of that add alone.
        EXPECT_EQ(errors_.Messages(), row.unsupported != nullptr ? Hooks{row.unsupported} : Hooks{});
    }
}

TEST_F(JobBase, ATraceJobGoesByItsActions)
{
    // The action text has to match exactly, including case: "Trace On" finds its hook and "trace
    // on" does not. The unsupported messages do not follow the hook names, as
    // "_JobCoreTraceInclude" reports itself as CoreTraceStore.
    const struct {
        const char* action;
        const char* hook;
        const char* unsupported;
    } cases[] = {
        {"Trace On", "_JobCoreTraceOn", "CoreTraceOn is not supported on this target."},
        {"Start Trace", "_JobCoreTraceStart", "CoreTraceStart is not supported on this target."},
        {"End Trace", "_JobCoreTraceStop", "CoreTraceStop is not supported on this target."},
        {"Trace in Range", "_JobCoreTraceInclude", "CoreTraceStore is not supported on this target."},
        {"Trace Variable", "_JobCoreTraceInclude", "CoreTraceStore is not supported on this target."},
        {"Store Sample", "_JobCoreTraceInclude", "CoreTraceStore is not supported on this target."},
        {"Don't Trace in Range", "_JobCoreTraceExclude", "_JobCoreTraceNoStore is not supported on this target."},
        {"Don't Store Sample", "_JobCoreTraceExclude", "_JobCoreTraceNoStore is not supported on this target."},
        {"Insert Trace Marker", "_JobCoreTraceInsertTriggerMarker",
         "CoreTraceInsertTriggerMarker is not supported on this target."},
        {"End All Trace", "_JobCoreTraceEndAll", "CoreTraceEndAll is not supported on this target."},
        {"User Script", nullptr, nullptr},
        {"Import File", nullptr, nullptr},
        {"trace on", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    JobBase_t bare("Core 1");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.action != nullptr ? row.action : "no Actions");
        Held<IProperty> root = NewJob("Trace");
        // The last row leaves "Actions" out altogether, which ends like an unknown action: no
        // hook, no id and no message.
        if (row.action != nullptr) {
            AddText(root.get(), "Actions", row.action);
        }
        target_.ClearCalls();
        errors_.Clear();
        const std::int32_t id = Add(target_, root.get());
        EXPECT_EQ(target_.Hooks(), (row.hook != nullptr ? Hooks{"_JobInit", row.hook} : Hooks{"_JobInit"}));
        EXPECT_EQ(id >= 0, row.hook != nullptr);
        EXPECT_TRUE(errors_.Reports().empty());

        EXPECT_EQ(Add(bare, root.get()), -1);
        EXPECT_EQ(errors_.Messages(), row.unsupported != nullptr ? Hooks{row.unsupported} : Hooks{});
    }
}

// For a standard trace the source decides between the core, event trace and watchpoint hooks. With
// the trace type "Event" the same sources lead to the core trace hook.
TEST_F(JobBase, ATraceSourceWithAnEventTraceIdOrADataTriggerChoosesTheHook)
{
    // The watchpoint hook receives the "Data Trace Trigger" branch instead of the root, which is
    // why the tree's name is checked as well.
    const struct {
        const char* source;
        const char* traceType;
        const char* hook;
        const char* treeName;  // of the tree the hook receives
    } cases[] = {
        {"Core", "Standard", "_JobCoreTraceOn", "Type"},
        {"Event Trace Unit", "Standard", "_JobEventTrace", "Type"},
        {"System Trace Unit", "Standard", "_JobEventTrace", "Type"},
        {"Aggregator Port 0", "Standard", "_JobEventTrace", "Type"},
        {"Aggregator Port 1", "Standard", "_JobEventTrace", "Type"},
        {"Aggregator Port 2", "Standard", "_JobEventTrace", "Type"},
        {"Aggregator Port 3", "Standard", "_JobEventTrace", "Type"},
        {"Data Trace Trigger", "Standard", "_JobHardwareWatchpoint", "Data Trace Trigger"},
        {"Event Trace Unit", "Event", "_JobCoreTraceOn", "Type"},
        {"Data Trace Trigger", "Event", "_JobCoreTraceOn", "Type"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.source) + " with " + row.traceType);
        Held<IProperty> root = DatabaseJob("Trace");
        Choose(root.get(), "Trace Source", row.source);
        Choose(root.get(), "Trace Type", row.traceType);
        target_.ClearCalls();
        EXPECT_GE(Add(target_, root.get()), 0);
        EXPECT_EQ(target_.Hooks(), (Hooks{"_JobInit", row.hook}));
        EXPECT_STREQ(target_.Calls().back().tree->GetName(), row.treeName);
    }

    // An event-trace id wins over a data trigger in the same tree.
    Held<IProperty> root = DatabaseJob("Trace");
    Choose(root.get(), "Trace Source", "Data Trace Trigger");
    Held<IProperty> unit(GetPropertyFromDB(database_, "System Trace Unit"));
    // Attached by hand so that one tree holds both an event-trace id and a data trigger, which
    // makes the order of the two checks visible.
    ASSERT_TRUE(dynamic_cast<Property*>(root.get())->AttachSubProperty(dynamic_cast<IAttachableProperty*>(unit.get())));
    target_.ClearCalls();
    Add(target_, root.get());
    EXPECT_EQ(target_.Hooks(), (Hooks{"_JobInit", "_JobEventTrace"}));
    // Nothing in this test clears the recorder, so this covers the rows above too.
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(JobBase, AddJobRefusesBadRootsAndStopsWhenTheTargetIsNotReady)
{
    // Has the right name but is no string property. The foreign one is not built on Property at
    // all. Both end in the same message about the cast.
    Held<IProperty> plain = AdoptProperty(Property::Construct(NameAndDescription("Type", "")));
    ForeignProperty foreign("Type");
    Held<IProperty> breakpoint = NewJob("Breakpoint");
    // A bad root is refused before any hook is called. A target that is not ready has been asked
    // through "_JobInit" and ends the add without a message.
    const struct {
        IProperty* root;
        bool ready;
        Hooks messages;
        Hooks hooks;
    } cases[] = {
        {nullptr, true, {"Internal Error: driver interface not initialized."}, {}},
        {plain.get(), true, {"Internal error: null property after cast"}, {}},
        {&foreign, true, {"Internal error: null property after cast"}, {}},
        {breakpoint.get(), false, {}, {"_JobInit"}},
    };
    for (const auto& row : cases) {
        target_.ClearCalls();
        errors_.Clear();
        target_.SetJobInitAnswer(row.ready);
        // Any pointer that is not null will do here. It is not dereferenced and serves to show
        // that AddJob clears the output even when it fails.
        auto* item = reinterpret_cast<DisabledItem*>(&errors_);
        EXPECT_EQ(Unchanged([&] { return target_.AddJob(row.root, &item, true, 7, errors_.Callback()); }), -1);
        EXPECT_EQ(item, nullptr) << "the disabled-item output is always cleared";
        EXPECT_EQ(errors_.Messages(), row.messages);
        EXPECT_EQ(target_.Hooks(), row.hooks);
        // Repeats the call without an output and without a callback, which has to be accepted on
        // each of these paths. It comes after the checks because it adds calls of its own.
        target_.AddJob(row.root, nullptr, true, 7, nullptr);
    }
}

TEST_F(JobBase, RemovalHaltAndPrecisionQueriesGoToTheirHooks)
{
    Held<IProperty> root = DatabaseJob("Count Event");
    // The first answer is for a job id and the second for a tree. They differ so that a mix-up of
    // the two hooks would show.
    target_.SetPreciseAnswers(true, false);
    target_.SetHaltingJob(2);
    target_.SetCounter(7, std::nullopt);

    target_.RemoveJob(5, true, errors_.Callback());
    EXPECT_TRUE(target_.IsPreciseBP(3, errors_.Callback()));
    EXPECT_FALSE(target_.HasPreciseBP(root.get(), errors_.Callback()));
    ASSERT_EQ(target_.Calls().size(), 3u);
    EXPECT_EQ(target_.Hooks(), (Hooks{"_JobRemove", "_IsPreciseBP", "_HasPreciseBP"}));
    EXPECT_EQ(target_.Calls()[0].jobId, 5);
    EXPECT_EQ(target_.Calls()[1].jobId, 3);
    EXPECT_EQ(target_.Calls()[2].tree, root.get());

    // The halt cause refreshes the job's counter, except for a job id that
    // names no job.
    target_.ClearCalls();
    // A count the target would not deliver, so the value left in the tree shows whether it was
    // refreshed: 12 means untouched and 7 means read from the target.
    EvxTrace::SetCurrentCount(root.get(), 12);
    EXPECT_EQ(Unchanged([&] { return target_.GetWhatJobCausedHalt(-1, root.get(), errors_.Callback()); }), -1);
    EXPECT_TRUE(target_.Calls().empty());
    EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 12u);
    EXPECT_EQ(Unchanged([&] { return target_.GetWhatJobCausedHalt(2, root.get(), errors_.Callback()); }), 2);
    EXPECT_EQ(target_.Hooks(), (Hooks{"_GetWhatJobCausedHalt", "_JobGetCounterValue"}));
    EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), 7u);
    EXPECT_TRUE(errors_.Reports().empty());

    // The target still names job 2 as the cause, but without a tree the answer is -1 and an error
    // is reported.
    EXPECT_EQ(target_.GetWhatJobCausedHalt(2, nullptr, errors_.Callback()), -1);
    EXPECT_EQ(errors_.Messages(), Hooks{"Internal error: null property pointer"});
}

TEST_F(JobBase, UpdateJobCounterWritesTheCountAndTheOverflowStateItIsGiven)
{
    // A target without a counter hook gets a count of 0 written. The overflow text changes only
    // when the target supplies a state, so the first and last rows keep the text set up
    // beforehand.
    const struct {
        const char* what;
        bool counterHook;
        std::uint64_t count;
        std::optional<std::uint8_t> overflow;
        std::uint64_t writtenCount;
        const char* writtenOverflow;
    } cases[] = {
        {"no counter hook", false, 0, std::nullopt, 0, "overflowed"},
        {"overflowed", true, 7, 1, 7, "overflowed"},
        {"no overflow", true, 9, 0, 9, "no overflow"},
        {"overflow state unknown", true, 11, std::nullopt, 11, "overflowed"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        RecordingJobTarget target;
        if (row.counterHook) {
            target.SetCounter(row.count, row.overflow);
        }
        Held<IProperty> root = DatabaseJob("Count Event");
        // Starts from 12 and "overflowed", values that differ from what most rows write, so that
        // kept and written values can be told apart.
        EvxTrace::SetCurrentCount(root.get(), 12);
        EvxTrace::SetOverflowText(root.get(), 1);
        Unchanged([&] {
            target.UpdateJobCounter(4, root.get(), errors_.Callback());
            return 0;
        });
        // Uses at() so that a target that was never asked gives an exception instead of an access
        // past the end.
        EXPECT_EQ(target.Calls().at(0).jobId, 4);
        EXPECT_EQ(EvxTrace::GetCurrentCount(root.get()), row.writtenCount);
        EXPECT_STREQ(target.PropertyGetString(root.get(), "Overflow"), row.writtenOverflow);
    }

    // A tree without a counter is not asked about.
    target_.SetCounter(3, 1);
    Held<IProperty> breakpoint = DatabaseJob("Breakpoint");
    // The fixture's target has a count ready, so the empty call list shows that the tree was
    // examined first. A null tree is passed over silently too, unlike in GetWhatJobCausedHalt.
    target_.UpdateJobCounter(4, breakpoint.get(), errors_.Callback());
    target_.UpdateJobCounter(4, nullptr, errors_.Callback());
    EXPECT_TRUE(target_.Calls().empty());
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(JobBase, ProcessErrorReportsTheContextTheDriverTextAndTheBasedCode)
{
    // The reported code is the base plus the driver's code, as in 21000 + 17 = 21017, while the
    // text is looked up by the driver's code alone. Code 0 gives just the context, without text or
    // brackets. With base 22000, code -1 becomes 21999 and reads "Undefined Error".
    const struct {
        std::int32_t base;
        std::int32_t code;
        const char* context;
        std::optional<bool> targetHandles;
        std::optional<ErrorRecorder::Report> report;
    } cases[] = {
        {21000, 0, "Remove job failed", std::nullopt, {{21000, false, "Remove job failed"}}},
        {21000, 0, nullptr, std::nullopt, {{21000, false, ""}}},
        {21000, 17, "Add job failed", std::nullopt,
         {{21017, false, "Add job failed: NULL descriptor pointer passed to an API[21017]"}}},
        {21000, 17, nullptr, std::nullopt, {{21017, false, "NULL descriptor pointer passed to an API[21017]"}}},
        {0, 3, "Read counter failed", false, {{3, false, "Read counter failed: Hardware could not be programmed[3]"}}},
        {22000, -1, "Remove job failed", std::nullopt, {{21999, false, "Remove job failed: Undefined Error[21999]"}}},
        {21000, 17, "Add job failed", true, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.code) + (row.context != nullptr ? row.context : " without context"));
        RecordingJobTarget target;
        target.SetErrorCodeBase(row.base);
        // A target may deal with the error itself. Answering true suppresses the report, and
        // answering false leaves it to the usual path.
        if (row.targetHandles) {
            target.SetProcessErrorAnswer(*row.targetHandles);
        }
        errors_.Clear();
        target.ProcessError(row.code, row.context, errors_.Callback());
        // A missing callback has to be tolerated. The count of one report below also shows that
        // this call added none.
        target.ProcessError(row.code, row.context, nullptr);
        if (row.report) {
            ASSERT_EQ(errors_.Reports().size(), 1u);
            EXPECT_EQ(errors_.Reports()[0].code, row.report->code);
            EXPECT_FALSE(errors_.Reports()[0].flag);
            EXPECT_EQ(errors_.Reports()[0].message, row.report->message);
        } else {
            EXPECT_TRUE(errors_.Reports().empty());
        }
    }
}

TEST_F(JobBase, PcSizeComesFromTheTreeElseTheTargetDefault)
{
    // The target's default is 32, so a result of 16 can only have come from the tree. Texts such
    // as "64 Bit" or an empty one fall back to the default.
    target_.SetDefaultPcSize(32);
    const struct {
        const char* pcSize;  // null: no "PC Size"
        std::int32_t bits;
    } cases[] = {{"16 Bit", 16}, {"32 Bit", 32}, {"64 Bit", 32}, {"", 32}, {nullptr, 32}};
    for (const auto& row : cases) {
        Held<IProperty> root = NewJob("Breakpoint");
        if (row.pcSize != nullptr) {
            AddText(root.get(), "PC Size", row.pcSize);
        }
        EXPECT_EQ(Unchanged([&] { return target_.PropertyGetPcSize(root.get()); }), row.bits)
            << (row.pcSize != nullptr ? row.pcSize : "none");
    }
    Held<IProperty> database = DatabaseJob("Breakpoint");
    Choose(database.get(), "PC Size", "16 Bit");
    EXPECT_EQ(target_.PropertyGetPcSize(database.get()), 16);
    Held<IProperty> flag = NewJob("Breakpoint");
    AddChild(flag.get(), BooleanProperty::Construct(NameAndDescription("PC Size", ""), true));
    EXPECT_EQ(target_.PropertyGetPcSize(flag.get()), 32) << "not a string property";
    // Without a tree the default applies as well, and no property is read.
    EXPECT_EQ(JobBase_t("DSP").PropertyGetPcSize(nullptr), 0) << "the job base's own default";
}

// Ids are counted across kinds: the breakpoint gets 0 and the trace job gets 1 from the same
// target.
TEST_F(JobBase, ABreakpointAndAStartTraceJobGetTheirIds)
{
    Held<IProperty> breakpoint = DatabaseJob("Breakpoint");
    Held<IProperty> trace = DatabaseJob("Trace");
    Choose(trace.get(), "Actions", "Start Trace");

    EXPECT_EQ(Add(target_, breakpoint.get()), 0);
    EXPECT_EQ(Add(target_, trace.get()), 1);
    EXPECT_EQ(target_.Hooks(), (Hooks{"_JobInit", "_JobHardwareBreakpoint", "_JobInit", "_JobCoreTraceStart"}));
    // Each add records "_JobInit" and then its hook, so the hooks with their trees are at
    // positions 1 and 3.
    EXPECT_EQ(target_.Calls()[1].tree, breakpoint.get());
    EXPECT_EQ(target_.Calls()[3].tree, trace.get());
    EXPECT_TRUE(errors_.Reports().empty());
}

}  // namespace
