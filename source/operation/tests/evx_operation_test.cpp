/*
 * Drives an operation the way a host does: edit or replace its property tree, enable or disable
 * it, then read back its state, its last error and the hook calls the recording target logged.
 * Enabling keeps a snapshot of the tree beside the job id, so many tests edit the tree afterwards
 * to see which of the two a method consults. Job ids count successful adds from 0, so expected ids
 * depend on the exact order of enables and injected failures. Operations of one server also share
 * its claims on trace type and event categories, which enabling takes and disabling gives back.
 */
#include "evx_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "evx_operation_fixture.h"
#include "job_manager_internal.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::FindProperty;
using EvxTrace::OperationEvx_t;
using Hooks = std::vector<std::string>;

// StateOf compares this text exactly to learn whether a snapshot exists. If the operation's
// wording changed and this did not, every state would appear to have a snapshot.
constexpr const char* kNotEnabled = "Unable to get the counter: The operation is not enabled";

// What the host can tell of an operation's state: the job id the job manager
// is asked about (-1 for any negative id), the enabled flag and whether a
// snapshot of the enabled tree is kept.
struct State {
    std::int32_t jobId;
    bool enabled;
    bool snapshot;

    bool operator==(const State& other) const
    {
        return jobId == other.jobId && enabled == other.enabled && snapshot == other.snapshot;
    }
};

// GoogleTest finds this function by argument-dependent lookup when it prints a failed comparison,
// so it has to stay in the namespace of State. An enabled operation with job 0 prints as {job 0,
// enabled, snapshot}.
void PrintTo(const State& state, std::ostream* out)
{
    *out << "{job " << state.jobId << (state.enabled ? ", enabled" : "") << (state.snapshot ? ", snapshot" : "")
         << "}";
}

// Adds a probe that derives the state from public calls and from what reaches the target, so the
// tests need no access to private members.
class EvxOperation : public EvxOperationFixture {
protected:
    // For trees without "Current Count", whose counter reads change nothing.
    State StateOf(OperationEvx_t& operation)
    {
        // Entries from earlier steps have to go first, or an old "_IsPreciseBP" call would be
        // taken for the answer to this query.
        target.ClearCalls();
        std::uint64_t address = 0;
        operation.IsPrecisePCBreak(&address);
        // Stays -1 when the query does not reach "_IsPreciseBP", which is how an operation without
        // a job shows up here.
        std::int32_t jobId = -1;
        for (const auto& call : target.Calls()) {
            if (call.hook == "_IsPreciseBP") {
                jobId = call.jobId;
            }
        }
        std::uint64_t count = 0;
        operation.GetCounter(&count);
        // Any text other than the one expected without a snapshot counts as having one, including
        // an empty text.
        const bool snapshot = LastError(operation) != kNotEnabled;
        // Removes the probe's own calls, so a test can compare the hooks of its next step with an
        // exact list straight after asking for the state.
        target.ClearCalls();
        return {jobId, operation.IsEnabled(), snapshot};
    }
};

// Takes one operation through new, enabled, removed, failed add and failed removal. The steps
// build on each other: the first add gets id 0, the failed add uses up no id, and the next
// successful add therefore gets id 1.
TEST_F(EvxOperation, EnableAndDisableMoveThroughTheStates)
{
    Operation operation = NewOperation("Watchpoint");
    EXPECT_EQ(StateOf(*operation), (State{-1, false, false})) << "new";
    EXPECT_TRUE(operation->HaltsTarget()) << "the root is asked while not enabled";

    ASSERT_TRUE(operation->Enable(true));
    EXPECT_EQ(StateOf(*operation), (State{0, true, true})) << "enabled";
    EXPECT_EQ(LastError(*operation), "");

    ASSERT_TRUE(operation->Enable(false));
    EXPECT_EQ(StateOf(*operation), (State{-1, false, false})) << "removed";
    EXPECT_EQ(target.Hooks(), Hooks{}) << "a removed job is not removed again";
    // With no job left, a second disable answers false and does not call the target.
    EXPECT_FALSE(operation->Enable(false));
    EXPECT_EQ(target.Hooks(), Hooks{});

    // The injected failure applies to one add, so the enable further down succeeds without any
    // reset.
    target.FailNextJobWith(3);
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_EQ(LastError(*operation), "Add job failed: Hardware could not be programmed[3]");
    EXPECT_EQ(StateOf(*operation), (State{-1, false, false})) << "add failed";

    ASSERT_TRUE(operation->Enable(true));
    target.FailNextRemoveWith(3);
    // After a failed removal the operation keeps job 1 and stays enabled, but its snapshot has
    // already been given up. That is the one state here where IsEnabled is true while GetCounter
    // answers that the operation is not enabled.
    EXPECT_FALSE(operation->Enable(false));
    EXPECT_EQ(LastError(*operation), "Remove job failed: Hardware could not be programmed[3]");
    EXPECT_EQ(StateOf(*operation), (State{1, true, false})) << "removal failed";
    EXPECT_FALSE(operation->HaltsTarget()) << "the snapshot that an enabled job is asked about is gone";

    // The job is still added: the next disable removes it.
    ASSERT_TRUE(operation->Enable(false));
    EXPECT_EQ(target.Hooks(), Hooks{"_JobRemove"});
    // The same id as before the failed removal, which shows that the failure did not lose track of
    // the job.
    EXPECT_EQ(target.Calls()[0].jobId, 1);
}

// A clone takes over the snapshot but not the job, so it starts with id -1 and a snapshot. A
// failed add has to lead back to exactly that state, while an operation that had no snapshot
// before its failed add ends without one.
TEST_F(EvxOperation, AFailedAddKeepsTheSnapshotACloneCarries)
{
    Operation source = NewOperation("Watchpoint");
    ASSERT_TRUE(source->Enable(true));
    Operation clone(static_cast<OperationEvx_t*>(source->Clone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(StateOf(*clone), (State{-1, false, true})) << "a clone of an enabled operation";

    target.FailNextJobWith(3);
    EXPECT_FALSE(clone->Enable(true));
    EXPECT_EQ(StateOf(*clone), (State{-1, false, true}));
}

// Having nothing to remove is answered with false but is not an error: the target is not called
// and no message is left for the host.
TEST_F(EvxOperation, DisablingANeverEnabledOperationAnswersFalseAndQueuesNothing)
{
    Operation operation = NewOperation("Watchpoint");
    target.ClearCalls();
    EXPECT_FALSE(operation->Enable(false));
    EXPECT_EQ(target.Hooks(), Hooks{});
    EXPECT_EQ(LastError(*operation), "");
}

// The old job is removed before the new one is added, so an operation never holds two. Here job 0
// goes and job 1 comes.
TEST_F(EvxOperation, EnablingAnEnabledOperationReplacesItsJob)
{
    Operation operation = NewOperation("Watchpoint");
    ASSERT_TRUE(operation->Enable(true));
    target.ClearCalls();
    ASSERT_TRUE(operation->Enable(true));
    EXPECT_EQ(target.Hooks(), (Hooks{"_JobRemove", "_JobInit", "_JobHardwareWatchpoint"}));
    // The first recorded call is the removal and carries the old id. The third is the add and
    // carries the new one.
    EXPECT_EQ(target.Calls()[0].jobId, 0);
    EXPECT_EQ(target.Calls()[2].jobId, 1);
    EXPECT_EQ(StateOf(*operation), (State{1, true, true}));

    // A job that cannot be removed is not joined by a second one.
    target.FailNextRemoveWith(3);
    target.ClearCalls();
    EXPECT_FALSE(operation->Enable(true));
    // The list ends with the failed removal: there is no "_JobInit", so the enable stopped before
    // it tried to add anything.
    EXPECT_EQ(target.Hooks(), Hooks{"_JobRemove"});
    EXPECT_EQ(LastError(*operation), "Remove job failed: Hardware could not be programmed[3]");

    // The operation's end removes the one job it holds.
    target.ClearCalls();
    operation.reset();
    EXPECT_EQ(target.Hooks(), Hooks{"_JobRemove"});
    // Still 1, because the refused enable in between neither dropped nor replaced the id.
    EXPECT_EQ(target.Calls()[0].jobId, 1);
}

// Enable discards older messages before it starts, so what the host reads afterwards belongs to
// the enable itself. Both outcomes are checked: a failing enable leaves its own message and a
// successful one leaves none.
TEST_F(EvxOperation, EnableStartsWithAnEmptyQueue)
{
    Operation first = NewOperation("Trace");
    // This enable claims the trace type "Standard" on the server, which is what makes the "Event"
    // operation below conflict.
    ASSERT_TRUE(first->Enable(true));
    Operation second = NewOperation("Trace");
    Edit(*second, "Trace Type", "Event");
    EXPECT_FALSE(second->SetCounter(3));
    EXPECT_FALSE(second->Enable(true));
    // Starts as true so that the false expected below must have been written by GetLastError.
    bool flag = true;
    EXPECT_STREQ(second->GetLastError(&flag), "Trace Type in conflict with enabled Trace operations.");
    EXPECT_FALSE(flag);

    EXPECT_FALSE(first->SetCounter(3));
    EXPECT_TRUE(first->Enable(true));
    EXPECT_EQ(LastError(*first), "") << "the earlier error went with the enable";
}

// The recording target doubles as the job manager. Without one, Enable fails with its own message.
TEST_F(EvxOperation, WithoutAJobManagerNothingIsEnabled)
{
    Operation operation = NewOperation();
    operation->SetJobManager(nullptr);
    EXPECT_EQ(operation->GetJobManager(), nullptr);
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_EQ(LastError(*operation), "Job Manager not available");
    // Puts the manager back before the operation is destroyed at the end of the test.
    operation->SetJobManager(&target);
}

// Reading hands out the newest message and drops the older ones: after three reports the host sees
// "third" and then an empty string. When no entry is left, the flag repeats that of the entry
// handed out last.
TEST_F(EvxOperation, GetLastErrorHandsOutTheNewestEntryOnce)
{
    Operation operation = NewOperation();
    bool flag = false;
    EXPECT_STREQ(operation->GetLastError(&flag), "");
    EXPECT_FALSE(flag) << "false until an entry was handed out";

    operation->ReportError(0, false, "first");
    operation->ReportError(7, true, "second");
    OperationEvx_t::ReportErrorCallback(operation.get(), 9, true, "third");
    // A callback without an operation is tolerated and changes nothing here, so "third" remains
    // the newest entry.
    OperationEvx_t::ReportErrorCallback(nullptr, 9, false, "nowhere");
    EXPECT_STREQ(operation->GetLastError(&flag), "third");
    EXPECT_TRUE(flag);
    // Reset to false so that the true expected next shows that the read wrote the flag again, even
    // without an entry.
    flag = false;
    EXPECT_STREQ(operation->GetLastError(&flag), "");
    EXPECT_TRUE(flag) << "the flag of the entry handed out before";

    // A null message still makes an entry, with empty text. The flag proves it: it turns false,
    // while an empty queue would have repeated the earlier true.
    operation->ReportError(0, false, nullptr);
    EXPECT_STREQ(operation->GetLastError(&flag), "");
    EXPECT_FALSE(flag);

    // Longer messages are cut, not refused: of these 2000 characters the first 1023 come back.
    const std::string longText(2000, 'x');
    operation->ReportError(0, false, longText.c_str());
    EXPECT_EQ(LastError(*operation), longText.substr(0, 1023));
}

TEST_F(EvxOperation, SetPropertiesRefusesMissingTrees)
{
    Operation operation = NewOperation();
    IProperty* none = nullptr;
    IProperty* root = Root(*operation);
    // Three ways of handing in no tree: no list at all, a usable list with a count of 0, and a
    // list whose first entry is null. Each gets the same message.
    const struct {
        IProperty** list;
        unsigned count;
    } cases[] = {{nullptr, 1}, {&root, 0}, {&none, 1}};
    for (const auto& refused : cases) {
        operation->SetProperties(refused.list, refused.count);
        EXPECT_EQ(LastError(*operation), "Invalid parameters passed into function") << refused.count;
    }
    operation->GetProperties(nullptr);
    EXPECT_EQ(LastError(*operation), "Invalid parameters passed into function");
    // The refused calls left the operation's own tree in place.
    EXPECT_EQ(operation->GetNumProperties(), 1u);
}

// A tree whose kind is an empty text is skipped without an error and the current tree stays. Of a
// longer list just the first tree is used.
TEST_F(EvxOperation, SetPropertiesTakesOnlyTheFirstTreeAndIgnoresAnEmptyKind)
{
    Operation operation = NewOperation();
    Held<IProperty> empty = NewJob("");
    AddText(empty.get(), "PC Size", "16 Bit");
    // Passes the address of the holder as a list of one pointer. This needs Held to be laid out as
    // the bare pointer it holds.
    operation->SetProperties(reinterpret_cast<IProperty**>(&empty), 1);
    EXPECT_EQ(TextOf(*operation, "PC Size"), "32 Bit");
    EXPECT_EQ(LastError(*operation), "");

    Held<IProperty> first = DatabaseJob(Database(), "Breakpoint");
    SetText(FindProperty(first.get(), "PC Size"), "16 Bit");
    Held<IProperty> second = DatabaseJob(Database(), "Watchpoint");
    // The null third entry would be refused in first place. Here it goes unnoticed, because
    // entries after the first are not looked at.
    IProperty* trees[] = {first.get(), second.get(), nullptr};
    operation->SetProperties(trees, 3);
    EXPECT_EQ(TextOf(*operation, "Type"), "Breakpoint");
    EXPECT_EQ(TextOf(*operation, "PC Size"), "16 Bit");
    EXPECT_EQ(LastError(*operation), "");
}

// While a job is enabled, returning to its kind restores the snapshot and ignores the values of
// the incoming tree, so the host sees the settings the running job was added with.
TEST_F(EvxOperation, SwitchingBackToTheEnabledKindBringsBackItsSettings)
{
    Operation operation = NewOperation("Watchpoint");
    Edit(*operation, "Memory", "Read");
    ASSERT_TRUE(operation->Enable(true));
    SetKind(*operation, "Breakpoint");
    EXPECT_EQ(TextOf(*operation, "PC Size"), "32 Bit");

    // Says "Any" on purpose: when "Read" shows up afterwards, it can have come neither from this
    // tree nor from the defaults put in by the switch to "Breakpoint", which leaves the snapshot.
    Held<IProperty> incoming = DatabaseJob(Database(), "Watchpoint");
    SetText(FindProperty(incoming.get(), "Memory"), "Any");
    // Kept for the address comparison alone, since the call below replaces the tree it points to.
    IProperty* before = Root(*operation);
    operation->SetProperties(reinterpret_cast<IProperty**>(&incoming), 1);
    IProperty* after = Root(*operation);
    EXPECT_NE(after, before) << "a copy of the snapshot";
    EXPECT_EQ(TextOf(*operation, "Type"), "Watchpoint");
    EXPECT_EQ(TextOf(*operation, "Memory"), "Read") << "the settings the job was enabled with";
    // Switching the tree to another kind and back does not touch the job.
    EXPECT_TRUE(operation->IsEnabled());
}

// The counterpart of the test above: without a snapshot of the incoming kind, the values of the
// incoming tree are taken over, here "Read" and address 0x40.
TEST_F(EvxOperation, AnotherKindHandedInAsASeparateTreeIsTaken)
{
    Operation operation = NewOperation("Breakpoint");
    Held<IProperty> incoming = DatabaseJob(Database(), "Watchpoint");
    SetText(FindProperty(incoming.get(), "Memory"), "Read");
    Held<ILocationProperty2>(CastILocation2(FindProperty(incoming.get(), "Location")))->SetValue(0x40, 0);
    operation->SetProperties(reinterpret_cast<IProperty**>(&incoming), 1);

    EXPECT_EQ(TextOf(*operation, "Type"), "Watchpoint");
    // Compares the full list of names, so properties left over from the breakpoint tree would be
    // noticed as well as missing ones.
    EXPECT_EQ(SubPropertyNames(Root(*operation)), SubPropertyNames(incoming.get()));
    EXPECT_EQ(TextOf(*operation, "Memory"), "Read");
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(FindProperty(Root(*operation), "Location")))->GetValue(nullptr),
              0x40u);
    EXPECT_EQ(LastError(*operation), "");
}

// Ticking "CPU Cycles" forces "Level High" and locks the signal type. Clearing the tick unlocks it
// for further edits.
TEST_F(EvxOperation, CountingCpuCyclesFixesTheSignalType)
{
    Operation operation = NewOperation("Count Event");
    // Looks the property up on each use instead of keeping a pointer, since handing a tree to the
    // operation can put other objects in its place.
    auto signal = [&] { return dynamic_cast<Property*>(FindProperty(Root(*operation), "Signal Type")); };
    // Moves away from "Level High" first, so that the forced value is visible as a change.
    Edit(*operation, "Signal Type", "Level Low");
    Tick(*operation, "CPU Cycles");
    EXPECT_EQ(TextOf(*operation, "Signal Type"), "Level High");
    EXPECT_TRUE(signal()->IsReadOnly());

    Tick(*operation, "CPU Cycles", false);
    EXPECT_FALSE(signal()->IsReadOnly());
    Edit(*operation, "Signal Type", "Edge to High");
    EXPECT_EQ(TextOf(*operation, "Signal Type"), "Edge to High");
    EXPECT_FALSE(signal()->IsReadOnly());

    // This kind has the signal type fixed from the start, with no tick needed.
    Operation profile = NewOperation("Profile Cycles");
    EXPECT_EQ(TextOf(*profile, "Signal Type"), "Level High");
    EXPECT_TRUE(dynamic_cast<Property*>(FindProperty(Root(*profile), "Signal Type"))->IsReadOnly());
}

// The claim belongs to the server and is shared by operations that want the same trace type. It
// falls free when the last of them is disabled, and a different type is refused until then.
TEST_F(EvxOperation, OperationsOfOneTraceTypeHoldTheClaimUntilTheLastReleases)
{
    Operation first = NewOperation("Trace");
    Operation second = NewOperation("Trace");
    ASSERT_TRUE(first->Enable(true));
    ASSERT_TRUE(second->Enable(true));
    EXPECT_STREQ(server->TraceTypeClaim().Text().c_str(), "Standard");

    Operation other = NewOperation("Trace");
    Edit(*other, "Trace Type", "Event");
    EXPECT_FALSE(other->Enable(true));

    // The second operation still holds its job, and with it the claim.
    ASSERT_TRUE(first->Enable(false));
    EXPECT_STREQ(server->TraceTypeClaim().Text().c_str(), "Standard");
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_FALSE(other->Enable(true));
    EXPECT_EQ(LastError(*other), "Trace Type in conflict with enabled Trace operations.");

    // The last holder goes, the claim becomes empty, and the operation refused twice above can now
    // claim "Event".
    ASSERT_TRUE(second->Enable(false));
    EXPECT_STREQ(server->TraceTypeClaim().Text().c_str(), "");
    EXPECT_TRUE(other->Enable(true));
    EXPECT_STREQ(server->TraceTypeClaim().Text().c_str(), "Event");
}

// An enabled operation releases what it claimed, whatever its tree says by
// the time it is disabled.
TEST_F(EvxOperation, ADisabledOperationReleasesWhatItClaimed)
{
    Operation memory = NewOperation("Count Event");
    Edit(*memory, "Event Category", "Memory");
    ASSERT_TRUE(memory->Enable(true));
    // Changes the tree but not the claim made at enable time. A release that went by the current
    // text would look for "Stall" and leave "Memory" claimed.
    Edit(*memory, "Event Category", "Stall");
    ASSERT_TRUE(memory->Enable(false));
    EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "");
    // The number of holders is checked besides the text, so a claim that lost its name but kept a
    // holder would not pass.
    EXPECT_EQ(server->EventCategoryClaim().Holders(), 0u);
}

// Follows one counter of system events through one and then two selected events. With one it can
// run beside a claimed "Memory" category, with two it needs the category for itself.
TEST_F(EvxOperation, ASystemCategoryClaimsOnlyWithTwoSelectedEvents)
{
    Operation memory = NewOperation("Count Event");
    Edit(*memory, "Event Category", "Memory");
    Operation system = NewOperation("Count Event");
    Edit(*system, "System Event", "Peripheral");
    Tick(*system, "Interrupt");

    ASSERT_TRUE(memory->Enable(true));
    EXPECT_TRUE(system->Enable(true)) << "one selected event neither conflicts";
    EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "Memory") << "nor claims";
    // This operation claimed nothing when it was enabled, so disabling it must leave the claim of
    // the other one alone.
    ASSERT_TRUE(system->Enable(false));
    EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "Memory");

    // The second selected event makes the category count. The enable is refused while "Memory" is
    // claimed and takes the claim as "System" once that is released.
    Tick(*system, "Timer");
    EXPECT_FALSE(system->Enable(true));
    EXPECT_EQ(LastError(*system),
              "Event Category in confilict with the global or event category selected by other enabled operations.");
    ASSERT_TRUE(memory->Enable(false));
    EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "");
    ASSERT_TRUE(system->Enable(true));
    EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "System");
}

// "Predication" and "External(8)" as global categories can run beside a counter's "Stall" claim,
// whereas "Memory" as a global category has to respect both the global and the event claim.
TEST_F(EvxOperation, GlobalOnlyCategoriesAreCheckedAgainstTheGlobalClaimAlone)
{
    for (const char* category : {"Predication", "External(8)"}) {
        SCOPED_TRACE(category);
        Operation stall = NewOperation("Count Event");
        Edit(*stall, "Event Category", "Stall");
        ASSERT_TRUE(stall->Enable(true));

        Operation global = NewOperation("Trace");
        Edit(*global, "Global Category", category);
        ASSERT_TRUE(global->Enable(true)) << "the event category of others is not looked at";
        EXPECT_STREQ(server->GlobalCategoryClaim().Text().c_str(), category);
        EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "Stall");

        Operation memory = NewOperation("Trace");
        Edit(*memory, "Global Category", "Memory");
        EXPECT_FALSE(memory->Enable(true));
        // The two refusals of this operation carry different messages, which tells the claims
        // apart: first the global one blocks it, and after that is released the counter's event
        // claim does.
        EXPECT_EQ(LastError(*memory), "Global Category in confilict with other enabled event trace operations.");

        ASSERT_TRUE(global->Enable(false));
        EXPECT_STREQ(server->GlobalCategoryClaim().Text().c_str(), "");
        EXPECT_STREQ(server->EventCategoryClaim().Text().c_str(), "Stall");
        EXPECT_FALSE(memory->Enable(true)) << "the event claim of the counter";
        EXPECT_EQ(LastError(*memory),
                  "Global Category in confilict with the global or event category selected by other enabled "
                  "operations.");
        // Gives back the "Stall" claim, so the second category starts with no claims held.
        ASSERT_TRUE(stall->Enable(false));
    }
}

TEST_F(EvxOperation, HaltsTargetFollowsTheKindAndHaltCpu)
{
    // The answer depends on the kind and, where the tree has it, on "Halt CPU". The chained
    // breakpoint row clears "Halt CPU" and still halts, while the same step stops the watchpoint
    // from halting.
    const struct {
        const char* kind;
        bool clearHaltCpu;
        bool halts;
    } cases[] = {
        {"DWT Data Variable Trace", false, true},  // a watchpoint without "Halt CPU"
        {"Watchpoint", true, false},               // "Halt CPU" decides
        {"Breakpoint", false, true},               // "Halt CPU" true by default
        {"Count Event", false, false},             // no "Halt CPU"
        {"Chained Breakpoint", true, true},        // always halts
        {"Watchdog Timer", false, true},           // always halts
    };
    for (const auto& row : cases) {
        Operation operation = NewOperation(row.kind);
        if (row.clearHaltCpu) {
            Tick(*operation, "Halt CPU", false);
        }
        EXPECT_EQ(operation->HaltsTarget(), row.halts) << row.kind;
        ASSERT_TRUE(operation->Enable(true)) << row.kind;
        // Asked a second time because the source changes: before the enable the answer comes from
        // the current tree, afterwards from the snapshot.
        EXPECT_EQ(operation->HaltsTarget(), row.halts) << row.kind << " enabled";
    }
}

// The running job is still the counter after the tree was switched to a breakpoint, so HaltsTarget
// says no. CanDetectHalt follows the edited tree and says yes.
TEST_F(EvxOperation, HaltsTargetAsksTheTreeAsItWasEnabled)
{
    Operation operation = NewOperation("Count Event");
    ASSERT_TRUE(operation->Enable(true));
    SetKind(*operation, "Breakpoint");
    EXPECT_FALSE(operation->HaltsTarget());
    EXPECT_TRUE(operation->CanDetectHalt()) << "asks the edited tree";
}

TEST_F(EvxOperation, CausedHaltComparesTheHaltingJobWithItsOwn)
{
    Operation operation = NewOperation("Breakpoint");
    // Uses 0, the id the first add will get. The false before the enable therefore comes from
    // having no job, and the empty hook list shows that the target was not even asked.
    target.SetHaltingJob(0);
    target.ClearCalls();
    EXPECT_FALSE(operation->CausedHalt()) << "no job yet";
    EXPECT_EQ(target.Hooks(), Hooks{});

    ASSERT_TRUE(operation->Enable(true));
    EXPECT_TRUE(operation->CausedHalt());
    // Job 4 is not the operation's own job 0, so the halt belongs to something else.
    target.SetHaltingJob(4);
    EXPECT_FALSE(operation->CausedHalt());
}

// The outputs are set to true where they apply and otherwise left alone, so a caller has to start
// them at false. The last check of each row passes both as true and finds them unchanged.
TEST_F(EvxOperation, IsWatchpointOnlyEverSetsItsOutputs)
{
    // "Any" reports a write and no read. A watchpoint without "Memory" answers true but sets
    // neither output.
    const struct {
        const char* kind;
        const char* memory;
        bool answer;
        bool read;
        bool write;
    } cases[] = {
        {"Breakpoint", nullptr, false, false, false},
        {"Watchpoint", "Read", true, true, false},
        {"Watchpoint", "Write", true, false, true},
        {"Watchpoint", "Any", true, false, true},
        {"DWT Data Variable Trace", nullptr, true, false, false},  // no "Memory", no access booleans
    };
    for (const auto& row : cases) {
        Operation operation = NewOperation(row.kind);
        if (row.memory != nullptr) {
            Edit(*operation, "Memory", row.memory);
        }
        bool read = false;
        bool write = false;
        EXPECT_EQ(operation->IsWatchpoint(&read, &write), row.answer) << row.kind;
        EXPECT_EQ(read, row.read) << row.kind << " " << (row.memory ? row.memory : "");
        EXPECT_EQ(write, row.write) << row.kind << " " << (row.memory ? row.memory : "");
        read = true;
        write = true;
        operation->IsWatchpoint(&read, &write);
        EXPECT_TRUE(read && write) << "never cleared";
    }
}

// A breakpoint that has no job yet is judged by its tree, an added job by its id. The two
// arguments of SetPreciseAnswers set the target's answer for the id first and for the tree second.
TEST_F(EvxOperation, IsPrecisePCBreakReadsWideAndNarrowLocations)
{
    Operation wide = NewOperation("Breakpoint");
    IProperty* root = Root(*wide);
    // This address needs more than 32 bits, so it would not survive a path through the narrow
    // location interface.
    Held<ILocationProperty2>(CastILocation2(FindProperty(root, "Location")))->SetValue(0x123456789AULL, 0);
    std::uint64_t address = 0;
    EXPECT_FALSE(wide->IsPrecisePCBreak(&address)) << "the target cannot make it precise";
    target.SetPreciseAnswers(false, true);
    ASSERT_TRUE(wide->IsPrecisePCBreak(&address));
    EXPECT_EQ(address, 0x123456789AULL);
    // A successful query also writes its result into the tree.
    EXPECT_EQ(TextOf(*wide, "Precise Status"), "Precise");

    Operation narrow = NewOperation("Chained Breakpoint");
    root = Root(*narrow);
    Held<ILocationProperty>(CastILocation(FindProperty(root, "Location")))->SetValue(0xFFFF0000u, 3);
    // The target would still say yes to a tree at this point, so the false comes from the kind of
    // the operation.
    EXPECT_FALSE(narrow->IsPrecisePCBreak(&address)) << "only breakpoints are asked before they are added";
    ASSERT_TRUE(narrow->Enable(true));
    target.SetPreciseAnswers(true, false);
    // The narrow location was set to address 0xFFFF0000 on page 3, and the result carries the
    // address without the page.
    ASSERT_TRUE(narrow->IsPrecisePCBreak(&address));
    EXPECT_EQ(address, 0xFFFF0000u);
}

// Writes the address into each location of the tree and, as the operation is enabled, swaps the
// old job for a new one so that the target runs with the new address.
TEST_F(EvxOperation, SetPrecisePCBreakSetsEveryLocationAndAddsTheJobAnew)
{
    target.SetPreciseAnswers(true, true);
    Operation operation = NewOperation("Breakpoint");
    ASSERT_TRUE(operation->Enable(true));
    target.ClearCalls();
    ASSERT_TRUE(operation->SetPrecisePCBreak(0x100002000ULL));
    IProperty* root = Root(*operation);
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(FindProperty(root, "Location")))->GetValue(nullptr),
              0x100002000ULL);
    // Starts at 9 so that the 0 below shows that the page was written too.
    unsigned page = 9;
    // The narrow location receives the low 32 bits: 0x100002000 becomes 0x2000.
    EXPECT_EQ(Held<ILocationProperty>(CastILocation(FindProperty(root, "Range End")))->GetValue(&page), 0x2000u);
    EXPECT_EQ(page, 0u);
    // Counted instead of compared as a list, since this test is concerned with one removal and one
    // add, not with other calls in between.
    const Hooks hooks = target.Hooks();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "_JobRemove"), 1);
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "_JobHardwareBreakpoint"), 1);

    // Another kind becomes a breakpoint first.
    Operation counter = NewOperation("Count Event");
    ASSERT_TRUE(counter->SetPrecisePCBreak(0x3000));
    EXPECT_EQ(TextOf(*counter, "Type"), "Breakpoint");
    // Becoming a breakpoint does not enable an operation that was not enabled before.
    EXPECT_FALSE(counter->IsEnabled());
}

// Two reasons for a refusal: the target cannot make the breakpoint precise, or the CPU has no
// breakpoint kind. In both cases the tree must look as it did before.
TEST_F(EvxOperation, SetPrecisePCBreakRefusesWhatCannotBePrecise)
{
    Operation imprecise = NewOperation("Breakpoint");
    // The target's precise answers are no until a test sets them, so this is refused and the
    // location stays 0.
    EXPECT_FALSE(imprecise->SetPrecisePCBreak(0x3000));
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(FindProperty(Root(*imprecise), "Location")))->GetValue(nullptr),
              0u);

    // A CPU whose database offers no breakpoint.
    RecordingDevice counterDevice;
    counterDevice.Target("Core 0").SetDatabaseFile("EVXT_property_test_counters.xml");
    // Both answers are yes, which leaves the missing breakpoint kind as the reason for the
    // refusal.
    counterDevice.Target("Core 0").SetPreciseAnswers(true, true);
    std::unique_ptr<EvxTrace::EvxOperationServerBase_t> counterServer(
        EvxTrace::EvxOperationServerBase_t::Construct(&counterDevice, "Core 0"));
    ASSERT_NE(counterServer, nullptr);
    Operation counter(static_cast<OperationEvx_t*>(counterServer->CreateOperation()));
    ASSERT_NE(counter, nullptr);
    const std::vector<std::string> before = SubPropertyNames(Root(*counter));
    EXPECT_FALSE(counter->SetPrecisePCBreak(0x3000));
    EXPECT_EQ(TextOf(*counter, "Type"), "Count Event");
    EXPECT_EQ(SubPropertyNames(Root(*counter)), before);
}

TEST_F(EvxOperation, EachTraceEventIsAvailableOnceTheEventsBeforeItSelectSomething)
{
    Operation operation = NewOperation("Trace");
    // Collects the attributes of the four events in order. An empty text marks an available event
    // and "=x" one that is not.
    auto attributes = [&] {
        IProperty* category = FindProperty(Root(*operation), "Global Category");
        std::vector<std::string> texts;
        for (const char* name : {"Event 1", "Event 2", "Event 3", "Event 4"}) {
            texts.push_back(dynamic_cast<Property*>(FindProperty(category, name))->GetAttribute());
        }
        return texts;
    };
    EXPECT_EQ(attributes(), (std::vector<std::string>{"", "=x", "=x", "=x"}));

    IProperty* root = Root(*operation);
    // Sets the value straight in the tree, which does not update the other events by itself.
    // Handing the operation its own root afterwards makes it work out the attributes again.
    ASSERT_TRUE(EvxTrace::SetBooleanValue(FindProperty(FindProperty(root, "Event 1"), "Load"), true));
    operation->SetProperties(&root, 1);
    // "Event 3" stays unavailable because "Event 2" is now available but selects nothing yet.
    EXPECT_EQ(attributes(), (std::vector<std::string>{"", "", "=x", "=x"}));
}

TEST_F(EvxOperation, IsEqualComparesWithTheOthersSingleTree)
{
    Operation operation = NewOperation("Watchpoint");
    Operation same = NewOperation("Watchpoint");
    Operation other = NewOperation("Breakpoint");
    // HostOperation stands between the two operations, so a test can change what the other side
    // answers without changing its tree.
    HostOperation sameFace(*same);
    HostOperation otherFace(*other);
    EXPECT_TRUE(operation->IsEqual(&sameFace));
    EXPECT_FALSE(operation->IsEqual(&otherFace));
    EXPECT_FALSE(operation->IsEqual(nullptr));
    // The tree is still equal, so the count of 2 alone makes the comparison fail.
    sameFace.SetNumProperties(2);
    EXPECT_FALSE(operation->IsEqual(&sameFace));
    // Back to 1, so that the next refusal comes from the missing tree and not from the count.
    sameFace.SetNumProperties(1);
    sameFace.HandOutNothing();
    EXPECT_FALSE(operation->IsEqual(&sameFace)) << "an own tree against none";
}

TEST_F(EvxOperation, TheSystemTraceMacrocellAddsItsKindsOnce)
{
    ASSERT_TRUE(SimulateProcessor("Board/SystemStm", false, true));
    // The trace macrocell is named and registered before the operation is created, as the list of
    // kinds is read from the new operation.
    device.SetSystemStmName("SystemStm");
    device.RegisterGlobalComponent("Board/SystemStm", 0x1234, 0, 0, 0);
    Operation operation = NewOperation("Breakpoint");
    const Held<IStringProperty> type{CastIString(Root(*operation))};
    // GetAllowedValues fills an array supplied by the caller, so the array has to be sized from
    // the count first.
    std::vector<const char*> kinds(type->GetNumAllowedValues());
    type->GetAllowedValues(kinds.data());
    EXPECT_STREQ(kinds.back(), "System Trace");
    SetKind(*operation, "System Trace");
    EXPECT_EQ(SubPropertyNames(Root(*operation)), (std::vector<std::string>{"STM Channel", "Halt CPU"}));
    // Cloning has to work for an added kind as well, and the copy must keep it selected.
    Operation clone(static_cast<OperationEvx_t*>(operation->Clone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(TextOf(*clone, "Type"), "System Trace");
}

// The copy has its own tree with the same values and no job, although its source is enabled.
TEST_F(EvxOperation, CloneCopiesTheTreeForTheSameServer)
{
    Operation operation = NewOperation("Watchpoint");
    Edit(*operation, "Memory", "Read");
    ASSERT_TRUE(operation->Enable(true));
    Operation clone(static_cast<OperationEvx_t*>(operation->Clone()));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(Root(*clone), Root(*operation));
    EXPECT_EQ(TextOf(*clone, "Memory"), "Read");
    EXPECT_FALSE(clone->IsEnabled());
    EXPECT_TRUE(clone->IsStillPresent());
    EXPECT_FALSE(clone->SupportsFunction(1));
    EXPECT_EQ(clone->FunctionType(), 0);

    // Without a job manager no copy is made; the reason stays with the source.
    target.OfferJobManager(false);
    // The null result leaves no object to ask for a message, so it is read from the source
    // operation.
    EXPECT_EQ(operation->Clone(), nullptr);
    EXPECT_EQ(LastError(*operation), "Error creating operation, no job manager available. ");
    target.OfferJobManager(true);
}

TEST_F(EvxOperation, TheHaltNotificationRefreshesTheCount)
{
    Operation operation = NewOperation("Count Event");
    ASSERT_TRUE(operation->Enable(true));
    // Enabling a counter registers the operation itself with the target, which calls it back when
    // it halts.
    ASSERT_EQ(target.RegisteredCallBack(), operation.get());
    target.SetCounter(21, 1);
    EXPECT_EQ(target.RegisteredCallBack()->HaltUpdate(), 0);
    // The count of 21 and the overflow state were set on the target after the enable. HaltUpdate
    // is what brought them into the tree.
    EXPECT_EQ(EvxTrace::GetCurrentCount(Root(*operation)), 21u);
    EXPECT_EQ(TextOf(*operation, "Overflow"), "overflowed");
    ASSERT_TRUE(operation->Enable(false));
    // Disabling withdraws the registration, so the target is not left with a pointer to an
    // operation that may be gone.
    EXPECT_EQ(target.RegisteredCallBack(), nullptr);
}

TEST_F(EvxOperation, CapabilitiesComeFromTheTarget)
{
    Operation operation = NewOperation();
    EXPECT_FALSE(operation->IsModifiableWhileRunning());
    EXPECT_FALSE(operation->IsModifiableRegardlessOfExecution());
    target.SetModifiable(true, true);
    EXPECT_TRUE(operation->IsModifiableWhileRunning());
    EXPECT_TRUE(operation->IsModifiableRegardlessOfExecution());
    // With no server there is no target to ask, and the answer falls back to false. The server is
    // put back before the operation ends.
    operation->SetServer(nullptr);
    EXPECT_FALSE(operation->IsModifiableWhileRunning());
    operation->SetServer(server.get());
}

// Runs the calls that fetch properties and then compares the number of live objects with the
// number before. Return values are mostly ignored, since several of these calls do not apply to
// each kind and a refused call has to give back its properties too.
TEST_F(EvxOperation, AnOperationGivesBackEveryPropertyItTook)
{
    // Taken before the first operation exists, so objects already alive at that point do not
    // disturb the comparison.
    const unsigned baseline = EvxPropertyKitTest_LiveObjects();
    for (const char* kind : {"Breakpoint", "Watchpoint", "Count Event", "Trace", "L3 Profile Counters"}) {
        Operation operation = NewOperation(kind);
        target.SetPreciseAnswers(true, true);
        ASSERT_TRUE(operation->Enable(true)) << kind;
        std::uint64_t count = 0;
        operation->GetCounter(&count);
        operation->HaltsTarget();
        operation->CausedHalt();
        operation->IsPrecisePCBreak(&count);
        operation->NumAvailableCounterTypes();
        operation->SetCounterType("Snoop");
        Operation clone(static_cast<OperationEvx_t*>(operation->Clone()));
        HostOperation cloneFace(*clone);
        operation->IsEqual(&cloneFace);
        // Comes after the other queries because it turns the operation into a breakpoint, which
        // would take the listed kind away from them.
        operation->SetPrecisePCBreak(0x1000);
        // Both operations have to be gone before counting, as each owns a tree of its own.
        operation.reset();
        clone.reset();
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), baseline) << kind;
    }
}

}  // namespace
