// The breakpoint, chained-breakpoint, global-breakpoint and cross-trigger
// jobs: what reaches lumen, their refusals, a failure of each kind's
// submission, a missing job manager, and a breakpoint from the host's tree
// to its removal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "job_kinds_fixture.h"

namespace {

using namespace EvxJobsTesting;
using TargetOperations::kJobManagerFailureText;
using TargetOperations::kNoActionsText;
using TargetOperations::kNoEventText;
using TargetOperations::kNoJobManagerText;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds one tree builder to the shared job fixture. The tests call the job interface through jobs_
// and then read what arrived at lumen through the LumenTest functions.
class BreakpointJobs : public JobKindTest {
protected:
    // A job of the type with the cross-trigger property of the name.
    Held<IProperty> CrossTriggerJob(const char* jobType, const char* crossTrigger)
    {
        Held<IProperty> root = NewJob(jobType);
        // A null name leaves the root without a "Triggers" node at all, which is the tree the
        // refused row of the cross-trigger test needs.
        if (crossTrigger != nullptr) {
            AddFromDatabase(database_, AddNode(root.get(), "Triggers"), crossTrigger);
        }
        return root;
    }
};

// Runs the same tree through CreateBreakpointJob and CreateWatchpointJob and compares every part
// of the two outcomes, so the expectations hold whether the tree is accepted or refused.
TEST_F(BreakpointJobs, ADataMemoryTriggerIsTheWatchpointJobsWhole)
{
    // The three trees take different paths: one has no action, and "Yes" and "No" make a
    // watchpoint use SetDataWatchpoint and SetWatchpoint respectively, as the table of failing
    // submissions below shows.
    const std::function<Held<IProperty>()> trees[] = {
        [&] { return ActionlessJob("Breakpoint", "Data Memory"); },
        [&] { return DataJob("Breakpoint", "Data Memory", "Yes"); },
        [&] { return DataJob("Breakpoint", "Data Memory", "No"); },
    };
    for (const auto& tree : trees) {
        // One tree serves both calls, so a difference in outcome can only come from the method
        // called.
        Held<IProperty> root = tree();
        const Outcome breakpoint =
            Attempt([&](DisabledItem** item, const char** error) { return jobs_->CreateBreakpointJob(root.get(), item, error); });
        const Outcome watchpoint =
            Attempt([&](DisabledItem** item, const char** error) { return jobs_->CreateWatchpointJob(root.get(), item, error); });
        // The breakpoint is submitted first and so gets the job number just before the
        // watchpoint's: a watchpoint result of 2 expects 1 here. A negative result is no job
        // number and must be the same on both sides.
        EXPECT_EQ(breakpoint.result, watchpoint.result < 0 ? watchpoint.result : watchpoint.result - 1);
        EXPECT_EQ(breakpoint.error, watchpoint.error);
        EXPECT_EQ(breakpoint.item, watchpoint.item);
        EXPECT_EQ(breakpoint.operation, watchpoint.operation);
        EXPECT_EQ(breakpoint.jobName, watchpoint.jobName);
    }
    // The breakpoint call runs first in each round, so the first job lumen holds came through
    // CreateBreakpointJob and still bears the watchpoint's name.
    EXPECT_EQ(LumenTesting::Job(0).jobName, "Watch Point");
}

TEST_F(BreakpointJobs, WithoutATriggerTypeItIsAProgramAddressBreakpoint)
{
    // "Yes" selects the data watchpoint when the trigger is "Data Memory". Here, with no trigger
    // type, it must have no effect: the operation is SetActions and the data value stays 0.
    Held<IProperty> root = DataJob("Breakpoint", nullptr, "Yes");
    AddText(root.get(), "Compare Mode", "Greater than");
    // The descriptor carries the skip count plus one: skipping 2 hits is expected to arrive as a
    // countValue of 3.
    AddInteger(root.get(), "Skip Count", 2);
    DisabledItem* item = nullptr;
    const char* error = nullptr;
    // The last two arguments show up in the submitted job: false gives job type 1 for this kind,
    // and 4 is passed on as requestedJob. The result is the job number, which starts at 1, while
    // LumenTesting::Job counts from 0.
    EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, false, 4), 1);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(item, nullptr);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "SetActions");
    EXPECT_EQ(job.jobName, "Breakoint");
    EXPECT_EQ(job.jobType, 1);
    EXPECT_EQ(job.requestedJob, 4);
    EXPECT_EQ(job.descriptor.startAddress, 0x1000u);
    // A breakpoint on a single location is sent as a range whose end equals its start.
    EXPECT_EQ(job.descriptor.endAddress, 0x1000u);
    EXPECT_EQ(job.descriptor.compareMode, 3u);
    EXPECT_EQ(job.descriptor.countValue, 3u);
    EXPECT_THAT(job.descriptor.actions, ElementsAre(21u));
    EXPECT_EQ(job.descriptor.dataValue, 0u) << "a breakpoint reads no data";
    EXPECT_EQ(job.descriptor.dataSize, 32u);
}

// An event trigger goes to lumen as SetEventTrigger instead of SetActions, and unlike the program
// address breakpoint it hands an item back to the caller.
TEST_F(BreakpointJobs, AnEventTriggeredBreakpointHandsOutItsCategoryAlsoWhenEmpty)
{
    Held<IProperty> root = EventJob("Halt CPU");
    const Outcome memory =
        Attempt([&](DisabledItem** item, const char** error) { return jobs_->CreateJob(root.get(), item, error, false, -1); });
    EXPECT_EQ(memory.result, 1);
    EXPECT_EQ(memory.operation, "SetEventTrigger");
    EXPECT_EQ(memory.jobName, "Breakpoint");
    EXPECT_TRUE(memory.item);
    EXPECT_EQ(memory.itemValue, "Memory");
    // Job type 0 belongs to the event trigger in the normal case, where the program address
    // breakpoint has 1. With the alternate flag both become 6.
    EXPECT_EQ(LumenTesting::Job(0).jobType, 0);
    EXPECT_THAT(LumenTesting::Job(0).descriptor.events, ElementsAre(kMemoryEventCode));

    // Without a category setting the job's one system event triggers it.
    Held<IProperty> system = NewJob("Breakpoint");
    AddText(system.get(), "Trigger Type", "Event");
    AddFromDatabase(database_, system.get(), "Event Type");
    const Outcome uncategorised =
        Attempt([&](DisabledItem** item, const char** error) { return jobs_->CreateJob(system.get(), item, error, true, -1); });
    EXPECT_EQ(uncategorised.result, 2);
    // An item is returned even though the tree has no category to put in it, so a caller can't
    // take a non-null item as proof that a category was set.
    EXPECT_TRUE(uncategorised.item);
    EXPECT_EQ(uncategorised.itemValue, "");
    EXPECT_EQ(LumenTesting::Job(1).jobType, 6);
    EXPECT_THAT(LumenTesting::Job(1).descriptor.events, ElementsAre(0x321u));
}

// Covers two refusals, no action and no event, and then shows that the first one depends on the
// alternate flag.
TEST_F(BreakpointJobs, TheRefusalsOfABreakpoint)
{
    // The capture has to exist before the first call, or a record written by that call would
    // escape the check below.
    const QxTesting::TraceLogCapture log;
    Held<IProperty> actionless = ActionlessJob("Breakpoint", nullptr);
    const Outcome noAction = Attempt(
        [&](DisabledItem** item, const char** error) { return jobs_->CreateJob(actionless.get(), item, error, false, -1); });
    EXPECT_EQ(noAction.result, -1);
    EXPECT_EQ(noAction.error, kNoActionsText);
    EXPECT_THAT(ErrorTexts(log), IsEmpty()) << "the breakpoint does not log it";

    Held<IProperty> unselected = EventJob("Breakpoint");
    // Clearing the tick keeps the event in the tree but leaves none selected, which is what leads
    // to kNoEventText.
    Tick(EvxTrace::FindProperty(unselected.get(), "L1D miss"), false);
    const Outcome noEvent = Attempt(
        [&](DisabledItem** item, const char** error) { return jobs_->CreateJob(unselected.get(), item, error, false, -1); });
    EXPECT_EQ(noEvent.result, -1);
    EXPECT_EQ(noEvent.error, kNoEventText);
    EXPECT_FALSE(noEvent.item);
    // Both refusals come before anything is submitted. The count has to be checked here, because
    // the next call does create a job.
    EXPECT_EQ(LumenTest_JobCount(), 0);

    // The tree is the one refused above, and only the alternate flag differs. The job gets number
    // 1, so the refused attempts used up no number.
    const Outcome alternate = Attempt(
        [&](DisabledItem** item, const char** error) { return jobs_->CreateJob(actionless.get(), item, error, true, -1); });
    EXPECT_EQ(alternate.result, 1) << "the alternate job type sends it all the same";
    EXPECT_EQ(LumenTesting::Job(0).jobType, 6);
}

// The two addresses and the size travel as plain scalars without a descriptor. The size is the
// number in the "PC Size" text, except that "8 Bit" is sent as 0.
TEST_F(BreakpointJobs, AChainedBreakpointSendsItsTwoLocationsAndPcSize)
{
    const struct {
        const char* pcSize;
        bool alternate;
        std::uint64_t size;
        int jobType;
    } rows[] = {
        {"8 Bit", false, 0, 1},
        {"16 Bit", false, 16, 1},
        {"32 Bit", true, 32, 6},
    };
    // Runs across the rows because the jobs pile up in lumen during the test: the second row
    // expects job number 2 and reads Job(1).
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pcSize);
        Held<IProperty> root = NewJob("Chained Breakpoint");
        AddLocation(root.get(), "First Location", 0x1000);
        AddLocation(root.get(), "Second Location", 0x2000);
        AddText(root.get(), "PC Size", row.pcSize);
        DisabledItem* item = nullptr;
        // Starts as a non-null text to prove that a successful call resets the error itself and
        // does not merely leave it alone.
        const char* error = "stale";
        EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, row.alternate, -1), index + 1);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(item, nullptr);
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index++);
        EXPECT_EQ(job.operation, "SetChainedBreakpoint");
        EXPECT_EQ(job.jobName, "ChainedBreakpoint");
        EXPECT_EQ(job.jobType, row.jobType);
        EXPECT_FALSE(job.hasDescriptor);
        // The order matters: the first location comes before the second and the size is last, so
        // the "16 Bit" row gives 1, 0x1000, 0x2000, 16.
        EXPECT_THAT(job.scalars, ElementsAre(1u, 0x1000u, 0x2000u, row.size));
    }
}

TEST_F(BreakpointJobs, ACrossTriggerIsAGlobalBreakpointOfJobType0)
{
    // The rows depend on their order, since results 1 and 2 are consecutive job numbers. The last
    // row has no trigger and is refused.
    const struct {
        const char* jobType;
        const char* crossTrigger;
        std::int32_t result;
    } rows[] = {
        {"Cross Trigger", "Global Breakpoint", 1},
        {"Cross Trigger(XTRIG)", "XTRIG", 2},
        {"Cross Trigger", nullptr, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.crossTrigger != nullptr ? row.crossTrigger : "none");
        Held<IProperty> root = CrossTriggerJob(row.jobType, row.crossTrigger);
        DisabledItem* item = nullptr;
        const char* error = "stale";
        EXPECT_EQ(jobs_->CreateJob(root.get(), &item, &error, true, 3), row.result);
        // Holds for the refused row too: it returns -1 with a null error, so the caller must go by
        // the result and not by the text.
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(item, nullptr);
    }
    // Stops the test if a job is missing, because the loop below reads both by index. The refused
    // third row must not have added one.
    ASSERT_EQ(LumenTest_JobCount(), 2);
    for (int index = 0; index < 2; ++index) {
        const LumenTesting::SubmittedJob job = LumenTesting::Job(index);
        EXPECT_EQ(job.operation, "SetGlobalBreakpoint");
        EXPECT_EQ(job.jobName, "Global Breakpoint");
        EXPECT_EQ(job.group, "EVX");
        EXPECT_EQ(job.jobType, 0) << "also under the alternate job type";
        EXPECT_EQ(job.requestedJob, 3);
    }
    EXPECT_EQ(jobs_->SpareJobKind(), 0);
}

// Each kind's submission failing in each way: lumen's text or the shared one
// with the kind's record, or lumen's negative answer handed on alone.
TEST_F(BreakpointJobs, AFailedSubmissionOfEachKind)
{
    // Each row names the lumen operation to make fail, the wording of its log record, a tree that
    // leads to that operation and the call that submits it. Kinds may share an operation yet
    // differ in the record: SetEventTrigger is logged as "setting event watchpoint" or "setting
    // event breakpoint" depending on the method.
    const struct {
        const char* what;
        const char* operation;
        const char* record;  // what follows "EVXOperationServer: Exception in "
        std::function<Held<IProperty>()> tree;
        // One signature for all kinds. Those whose method takes no item ignore that parameter, so
        // for them the null item check below holds by itself.
        std::function<std::int32_t(JobManagerInterface&, IProperty*, DisabledItem**, const char**)> kind;
    } kinds[] = {
        {"a watchpoint", "SetWatchpoint", "setting watchpoint", [&] { return DataJob("Watchpoint", "Data Memory", "No"); },
         [](auto& jobs, auto* root, auto** item, auto** error) { return jobs.CreateWatchpointJob(root, item, error); }},
        {"a data watchpoint", "SetDataWatchpoint", "setting watchpoint",
         [&] { return DataJob("Watchpoint", "Data Memory", "Yes"); },
         [](auto& jobs, auto* root, auto** item, auto** error) { return jobs.CreateWatchpointJob(root, item, error); }},
        {"an event watchpoint", "SetEventTrigger", "setting event watchpoint", [&] { return EventJob("Watchpoint"); },
         [](auto& jobs, auto* root, auto** item, auto** error) { return jobs.CreateWatchpointJob(root, item, error); }},
        {"an event breakpoint", "SetEventTrigger", "setting event breakpoint", [&] { return EventJob("Breakpoint"); },
         [](auto& jobs, auto* root, auto** item, auto** error) { return jobs.CreateBreakpointJob(root, item, error); }},
        {"a PC breakpoint", "SetActions", "setting PC breakpoint", [&] { return DataJob("Breakpoint", "PC", "No"); },
         [](auto& jobs, auto* root, auto** item, auto** error) { return jobs.CreateBreakpointJob(root, item, error); }},
        {"a chained breakpoint", "SetChainedBreakpoint", "setting chain breakpoint",
         [&] { return NewJob("Chained Breakpoint"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateChainedBreakpointJob(root, error); }},
        {"a global breakpoint", "SetGlobalBreakpoint", "setting global breakpoint",
         [&] { return CrossTriggerJob("Cross Trigger", "Global Breakpoint"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateCrossTriggerJob(root, error); }},
        {"a single counted event", "CountSingleEvent", "event profiling", [&] { return SingleCountJob(); },
         [](auto& jobs, auto* root, auto** item, auto** error) {
             // CreateEventProfileJob appears in three rows because the tree decides the operation:
             // CountSingleEvent, ProfileEventInRange or ProfileEvents.
             return jobs.CreateEventProfileJob(root, item, error);
         }},
        {"an event profile in a range", "ProfileEventInRange", "event profiling",
         [&] { return SystemEventJob("Count Event"); },
         [](auto& jobs, auto* root, auto** item, auto** error) {
             return jobs.CreateEventProfileJob(root, item, error);
         }},
        {"an event profile", "ProfileEvents", "event profiling", [&] { return EventJob("Count Event"); },
         [](auto& jobs, auto* root, auto** item, auto** error) {
             return jobs.CreateEventProfileJob(root, item, error);
         }},
        {"a data count", "CountData", "counting data", [&] { return NewJob("Data Access Count"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateDataCountJob(root, error); }},
        {"a cycle profile", "ProfileCycles", "profiling cycles", [&] { return NewJob("Profile Cycles"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateProfileCyclesJob(root, error); }},
        {"a watchdog timer", "SetWatchdogTimer", "setting watchdog timer", [&] { return NewJob("Watchdog Timer"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateWatchdogJob(root, error); }},
        {"the event generator's events", "SetXegEvents", "setting XEG event",
         [&] { return NewJob("Set XEGEVT/External(8)"); },
         [](auto& jobs, auto* root, auto**, auto** error) { return jobs.CreateXegEventJob(root, error); }},
    };
    // The two exceptions both become -1 with a text and a record. A negative answer is no
    // exception: its -2 reaches the caller unchanged, without text or record.
    const struct {
        const char* what;
        int failure;
        std::int32_t result;
        const char* error;  // null: none
        bool logged;
    } failures[] = {
        {"a lumen error", LumenTesting::kLumenError, -1, "no comparator left", true},
        {"another exception", LumenTesting::kOtherError, -1, kJobManagerFailureText, true},
        {"a negative answer", LumenTesting::kNegativeAnswer, -2, nullptr, false},
    };
    for (const auto& kind : kinds) {
        Held<IProperty> root = kind.tree();
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(kind.what) + ", " + failure.what);
            // The text is supplied for each failure, but only the lumen error may show it. For the
            // other exception the shared text is expected in its place.
            LumenTest_Fail(kind.operation, failure.failure, "no comparator left");
            // A new capture for each round keeps the records of earlier failures out of the exact
            // match below.
            const QxTesting::TraceLogCapture log;
            DisabledItem* item = nullptr;
            const char* error = nullptr;
            EXPECT_EQ(kind.kind(*jobs_, root.get(), &item, &error), failure.result);
            EXPECT_EQ(item, nullptr);
            // A null error is turned into an empty text first, since a std::string must not be
            // built from a null pointer.
            EXPECT_EQ(error != nullptr ? std::string(error) : "", failure.error != nullptr ? failure.error : "");
            if (failure.logged) {
                EXPECT_EQ(jobs_->GetLastError(), failure.error);
                // Exactly one record is allowed, for example "EVXOperationServer: Exception in
                // setting watchpoint: no comparator left".
                EXPECT_THAT(ErrorTexts(log), ElementsAre(std::string("EVXOperationServer: Exception in ") +
                                                         kind.record + ": " + failure.error));
            } else {
                EXPECT_THAT(ErrorTexts(log), IsEmpty());
            }
            // Lifts the failure at the end of the round, so that it can't carry over to another
            // kind that uses the same operation.
            LumenTest_Fail(kind.operation, LumenTesting::kNoFailure, nullptr);
        }
    }
    EXPECT_EQ(LumenTest_JobCount(), 0);
}

TEST_F(BreakpointJobs, WithoutAJobManagerEveryKindFailsWithItsText)
{
    // The order counts: the fixture's interface is released and the binding reset, then lumen is
    // told to give out no job manager, and only then is a new interface made that meets this
    // state.
    jobs_ = nullptr;
    TargetOperations::ResetJobManagerBinding();
    LumenTest_SetNullJobManager(true);
    jobs_ = MakeInterface();
    // Drops whatever making the interface logged, so that the check at the end sees only calls
    // caused by the jobs.
    LumenTest_ClearCallLog();
    Held<IProperty> event = EventJob("Breakpoint");
    Held<IProperty> data = DataJob("Watchpoint", "Data Memory", "Yes");
    Held<IProperty> crossTrigger = CrossTriggerJob("Cross Trigger", "Global Breakpoint");
    // Several calls get a tree built for another kind, such as the watchpoint tree for the
    // watchdog. That is enough here, because the same answer is expected from each of them
    // whatever the tree holds.
    const std::function<std::int32_t(DisabledItem**, const char**)> calls[] = {
        [&](auto** item, auto** error) { return jobs_->CreateBreakpointJob(event.get(), item, error); },
        [&](auto** item, auto** error) { return jobs_->CreateWatchpointJob(event.get(), item, error); },
        [&](auto** item, auto** error) { return jobs_->CreateWatchpointJob(data.get(), item, error); },
        [&](auto** item, auto** error) { return jobs_->CreateBreakpointJob(data.get(), item, error); },
        [&](auto**, auto** error) { return jobs_->CreateChainedBreakpointJob(data.get(), error); },
        [&](auto**, auto** error) { return jobs_->CreateCrossTriggerJob(crossTrigger.get(), error); },
        [&](auto** item, auto** error) { return jobs_->CreateEventProfileJob(event.get(), item, error); },
        [&](auto**, auto** error) { return jobs_->CreateDataCountJob(data.get(), error); },
        [&](auto**, auto** error) { return jobs_->CreateProfileCyclesJob(data.get(), error); },
        [&](auto**, auto** error) { return jobs_->CreateWatchdogJob(data.get(), error); },
        [&](auto**, auto** error) { return jobs_->CreateXegEventJob(data.get(), error); },
    };
    for (const auto& call : calls) {
        const Outcome outcome = Attempt(call);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.error, kNoJobManagerText);
        EXPECT_FALSE(outcome.item);
    }
    Held<IProperty> counter = NewJob("Count Event");
    AddInteger(counter.get(), "Current Count", 3);
    const char* error = nullptr;
    // Updating a counter reports nothing in this state: no error is set and the count in the tree
    // keeps its old value of 3.
    jobs_->UpdateCounter(1, counter.get(), &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(EvxTrace::GetIntegerProperty(counter.get(), "Current Count"), 3u);
    EXPECT_THAT(LumenTesting::CallLog(), IsEmpty());
}

// The host's "Breakpoint" tree: enabling makes lumen's job, disabling
// removes it.
TEST_F(BreakpointJobs, ABreakpointFromTheHostsTreeToItsRemoval)
{
    Held<IProperty> root = EvxPropertyKitTesting::Adopt(GetRootProperty(database_));
    ASSERT_NE(root, nullptr);
    // The sub-properties are brought up to date before "Location" and "Action Type" are looked up
    // in the tree.
    ASSERT_TRUE(UpdateSubProperties(database_, root.get()));
    IProperty* location = EvxTrace::FindProperty(root.get(), "Location");
    ASSERT_TRUE(Held<TargetOperations::ILocationProperty2>(CastILocation2(location))->SetValue(0x1000, 0));
    // Nothing in this test sets the action, so the tree must already bring "Halt CPU". The action
    // code expected in the descriptor below relies on it.
    ASSERT_STREQ(EvxTrace::GetStringProperty(root.get(), "Action Type"), "Halt CPU");

    DisabledItem* item = nullptr;
    const char* error = nullptr;
    const std::int32_t job = jobs_->CreateJob(root.get(), &item, &error, false, -1);
    ASSERT_EQ(LumenTest_JobCount(), 1);
    const LumenTesting::SubmittedJob made = LumenTesting::Job(0);
    // The caller receives lumen's own job number, and it is this number that KillJob needs
    // afterwards.
    EXPECT_EQ(job, made.jobNumber);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(made.jobName, "Breakoint");
    EXPECT_EQ(made.jobType, 1);
    EXPECT_EQ(made.cpuId, kCpuId);
    EXPECT_EQ(made.descriptor.startAddress, 0x1000u);
    EXPECT_EQ(made.descriptor.endAddress, 0x1000u);
    EXPECT_THAT(made.descriptor.actions, ElementsAre(21u));

    // Forgets the calls made while creating the job, so the log then shows what KillJob alone
    // does: a single removal, "RemoveJob(1)" for job number 1.
    LumenTest_ClearCallLog();
    jobs_->KillJob(job, &error, true);
    EXPECT_EQ(error, nullptr);
    EXPECT_THAT(LumenTesting::CallLog(), ElementsAre("RemoveJob(" + std::to_string(job) + ")"));
}

}  // namespace
