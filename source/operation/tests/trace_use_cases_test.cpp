/*
 * Drives the job manager's DoTrace with small property trees and checks four results: the returned
 * job id, the operations and descriptors that reach a recording driver, the reported messages, and
 * the DisabledItem handed back as a claim. "Trace Type", "Actions" and "Trigger Type" steer a tree
 * to a driver operation, to a claim on a "Global Category", or to a refusal. Most event traces
 * return -1 even when they are accepted, so the messages and the claim tell acceptance from
 * refusal there. Driver, manager and error recorder are shared within one test, so loops clear the
 * recorders before each row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "disabled_item.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_driver.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "lumenToolsError.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using Codes = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;

// Compared with both the reported messages and LastErrorText, so it has to match the manager's
// text exactly.
constexpr const char* kNoTraceData = "No trace data has been selected";

// Member order matters here: manager_ keeps a pointer to driver_, so driver_ is declared first and
// destroyed after it. In the same way emptyFolder_ outlives environment_, whose variable holds its
// path.
class TraceUseCases : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // No configuration-manager library: event traces save nothing here.
        environment_.Set("LUMEN_BIN", emptyFolder_.Path().string());
    }

    // A "Trace" job of the trace type and action.
    static Held<IProperty> TraceJob(const char* traceType, const char* actions)
    {
        Held<IProperty> root = NewJob("Trace");
        AddText(root.get(), "Trace Type", traceType);
        AddText(root.get(), "Actions", actions);
        return root;
    }

    // DoTrace's result; the claim it handed back goes to claim_.
    std::int32_t Trace(JobManagerInterface& manager, IProperty* root)
    {
        // Starts as null, so a DoTrace that hands nothing back leaves claim_ empty instead of
        // holding an indeterminate pointer.
        DisabledItem* item = nullptr;
        const std::int32_t result =
            Unchanged([&] { return manager.DoTrace(root, &item, errors_.Callback()); });
        // Takes ownership of the new claim and deletes the one from the previous call. After each
        // Trace, claim_ therefore describes that call alone, and a null item empties it.
        claim_.reset(item);
        return result;
    }

    QxTesting::TemporaryFolder emptyFolder_;
    QxTesting::ScopedEnvironment environment_;
    int database_ = TestDatabase();
    RecordingJobDriver driver_;
    JobManagerWithDriver manager_{&driver_};
    ErrorRecorder errors_;
    std::unique_ptr<DisabledItem> claim_;
};

// Each row adds properties to a bare trace job and states the expected outcome. Rows that share
// type and actions differ only in what the tree supplies, which shows when a missing selection
// turns an operation into a refusal.
TEST_F(TraceUseCases, TraceTypeAndActionsChooseTheUseCase)
{
    using Tree = std::function<void(IProperty*)>;
    const struct {
        const char* traceType;
        const char* actions;
        Tree tree;
        std::int32_t result;
        const char* operation;  // null: the driver is not called
        Texts messages;
        // Looks at the descriptor of the single driver call. It is null in the rows without an
        // operation, so it may only be called once a call is known to exist.
        std::function<void(const JobDescriptor&)> check;
    } cases[] = {
        {"Event", "End Trace", [](IProperty*) {}, 0, "AddTraceByProgramAddress", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.actions, Codes{3});
             // No data is ticked in this tree, yet two items arrive: 60 is the code "Program
             // Address" gives in the range row, and 59 the one "Time Stamp" gives for a start
             // trigger. A start trigger without data is refused instead.
             EXPECT_EQ(d.traceItems, (Codes{60, 59})) << "an end trigger records at least this";
             EXPECT_EQ(d.qualifier, 1u);
         }},
        {"Standard", "Start Trace", [](IProperty*) {}, -1, nullptr, {kNoTraceData}, nullptr},
        {"Standard", "Start Trace",
         [](IProperty* r) {
             AddText(r, "Trigger Type", "PC");
             AddBoolean(r, "Time Stamp", true);
             AddLocation(r, "Location", 0x700);
             AddText(r, "PC Size", "32 Bit");
             AddInteger(r, "Skip Count", 2);
         },
         0, "AddTraceByProgramAddress", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.actions, Codes{2});
             EXPECT_EQ(d.traceItems, Codes{59});
             EXPECT_EQ(d.startAddress, 0x700u);
             EXPECT_EQ(d.size, 32u);
             // The count is one more than the number of skips: "Skip Count" 2 becomes 3.
             EXPECT_EQ(d.countSelection, 3u);
             EXPECT_EQ(d.qualifier, 1u);
         }},
        {"Standard", "Store Sample",
         [](IProperty* r) {
             AddText(r, "Trigger Type", "");
             AddBoolean(r, "Data", true);
         },
         0, "AddTraceByProgramAddress", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.actions, Codes{5});
             EXPECT_EQ(d.traceItems, Codes{69});
             EXPECT_EQ(d.qualifier, 1u) << "an empty trigger type is a program address";
         }},
        {"Event", "Don't Store Sample",
         [](IProperty* r) {
             // This trigger type moves the job from AddTraceByProgramAddress to
             // AddTraceByDataAccess.
             AddText(r, "Trigger Type", "Data Memory");
             AddBoolean(r, "Write Data", true);
             AddText(r, "Memory", "Any");
         },
         0, "AddTraceByDataAccess", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.actions, Codes{6});
             EXPECT_EQ(d.traceItems, Codes{65});
             // For data accesses the qualifier follows "Memory": "Any" gives 2 here, while "Read"
             // gives 1 in the "Trace Variable" row.
             EXPECT_EQ(d.qualifier, 2u);
         }},
        {"Standard", "Trace On", [](IProperty* r) { AddBoolean(r, "All Data", true); }, 0, "AddTraceOn", {},
         [](const JobDescriptor& d) { EXPECT_EQ(d.traceItems, Codes{11}); }},
        {"Standard", "Trace On",
         [](IProperty* r) {
             AddBoolean(r, "Read Address", true);
             AddBoolean(r, "Memory Read", true);
             // An unticked box adds no item. The two ticked ones both map to 66, and the duplicate
             // is kept, so the list is {66, 66} and not {66}.
             AddBoolean(r, "Program Address", false);
         },
         0, "AddTraceOn", {}, [](const JobDescriptor& d) { EXPECT_EQ(d.traceItems, (Codes{66, 66})); }},
        {"Standard", "Trace On", [](IProperty*) {}, -1, nullptr, {kNoTraceData}, nullptr},
        {"Standard", "Trace in Range",
         [](IProperty* r) {
             AddBoolean(r, "Program Address", true);
             AddLocation(r, "Start Location", 0x10);
             AddLocation(r, "End Location", 0x90);
         },
         0, "AddTraceInRange", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.startAddress, 0x10u);
             EXPECT_EQ(d.endAddress, 0x90u);
             EXPECT_EQ(d.traceItems, Codes{60});
         }},
        {"Standard", "Don't Trace in Range", [](IProperty* r) { AddBoolean(r, "Read Data", true); }, 0,
         "AddTraceOutsideRange", {}, [](const JobDescriptor& d) { EXPECT_EQ(d.traceItems, Codes{67}); }},
        {"Event", "Trace Variable",
         [](IProperty* r) {
             AddBoolean(r, "PC with Data", true);
             AddLocation(r, "Location", 0x44);
             AddText(r, "Memory", "Read");
         },
         0, "AddTraceVariable", {},
         [](const JobDescriptor& d) {
             EXPECT_EQ(d.traceItems, Codes{74});
             // A variable's "Location" goes to startAddress, the same field a program-address
             // trigger uses.
             EXPECT_EQ(d.startAddress, 0x44u);
             EXPECT_EQ(d.qualifier, 1u);
         }},
        {"Standard", "Trace Variable", [](IProperty*) {}, -1, nullptr, {kNoTraceData}, nullptr},
        {"Standard", "Insert Trace Marker", [](IProperty*) {}, -1, nullptr, {}, nullptr},
        {"Event", "End All Trace", [](IProperty*) {}, -1, nullptr, {}, nullptr},
        {"Standard", "Import File", [](IProperty*) {}, -1, nullptr, {}, nullptr},
        {"Standard", "Trace Everything", [](IProperty*) {}, -1, nullptr, {}, nullptr},
        {"Standard", "User Script", [](IProperty* r) { AddText(r, "Script Type", "Statistical Profile"); }, -1,
         nullptr, {}, nullptr},
        {"Event", "User Script", [](IProperty* r) { AddText(r, "Script Type", "Worst Case Interrupt Latency"); }, -1,
         nullptr, {}, nullptr},
        {"Standard", "User Script", [](IProperty* r) { AddText(r, "Script Type", "Event Analysis"); }, -1, nullptr,
         {kNoEventSelected}, nullptr},
        {"Standard", "User Script", [](IProperty* r) { AddText(r, "Script Type", "Doodle"); }, -1, nullptr, {},
         nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.traceType) + " / " + row.actions);
        driver_.Clear();
        // A successful DoTrace returns the driver's id, so accepted rows expect this 0 and refused
        // rows -1.
        driver_.ScriptJobIds({0});
        errors_.Clear();
        Held<IProperty> root = TraceJob(row.traceType, row.actions);
        row.tree(root.get());
        EXPECT_EQ(Trace(manager_, root.get()), row.result);
        EXPECT_EQ(errors_.Messages(), row.messages);
        EXPECT_EQ(claim_, nullptr);
        // Leaves before row.check, which is an empty std::function in these rows and would throw
        // std::bad_function_call if invoked.
        if (row.operation == nullptr) {
            EXPECT_TRUE(driver_.Calls().empty());
            continue;
        }
        // Has to be an ASSERT: the next line indexes the first call, which exists only if exactly
        // this operation was recorded.
        ASSERT_EQ(driver_.Operations(), Texts{row.operation});
        row.check(driver_.Calls()[0].descriptor);
    }
}

TEST_F(TraceUseCases, NoTraceDataIsKeptAsTheLastErrorUnlessAddJobAcceptedNone)
{
    Held<IProperty> root = TraceJob("Standard", "Start Trace");
    EXPECT_EQ(Trace(manager_, root.get()), -1);
    EXPECT_EQ(manager_.LastErrorText(), kNoTraceData);

    // From here on, missing trace data no longer refuses the four actions in the loop below; the
    // job goes to the driver with an empty item list.
    manager_.AcceptWithoutActions(true);
    errors_.Clear();
    // No ids are scripted in this test, and the recording driver counts up from 0, so the four
    // accepted jobs get 0, 1, 2 and 3.
    std::int32_t nextId = 0;
    for (const char* actions : {"Start Trace", "Trace in Range", "Don't Trace in Range", "Trace Variable"}) {
        Held<IProperty> accepted = TraceJob("Standard", actions);
        EXPECT_EQ(Trace(manager_, accepted.get()), nextId++) << actions;
    }
    EXPECT_TRUE(errors_.Reports().empty());
    EXPECT_TRUE(driver_.Calls()[0].descriptor.traceItems.empty());

    // Tracing everything needs data all the same.
    Held<IProperty> traceOn = TraceJob("Standard", "Trace On");
    // "Trace On" is the exception: it is refused even while jobs without data are accepted.
    EXPECT_EQ(Trace(manager_, traceOn.get()), -1);
    EXPECT_EQ(errors_.Messages(), Texts{kNoTraceData});
}

TEST_F(TraceUseCases, AnEventTriggeredTraceClaimsTheCategoryOfItsEvents)
{
    // Starts from a database job so that the tree has event categories and tickable events, then
    // adds the trace properties which turn it into a trace job.
    Held<IProperty> root = DatabaseJob(database_, "Count Event");
    AddText(root.get(), "Trace Type", "Standard");
    AddText(root.get(), "Actions", "Start Trace");
    AddText(root.get(), "Trigger Type", "Event");
    AddBoolean(root.get(), "Program Address", true);
    Choose(database_, root.get(), "Event Category", "Stall");
    Tick(manager_.PropertyFind(root.get(), "Fetch"));
    driver_.ScriptJobIds({5});
    EXPECT_EQ(Trace(manager_, root.get()), 5);
    ASSERT_EQ(driver_.Operations(), Texts{"AddTraceByEvents"});
    // One event packs three values into a word: 1 in the lowest bits, 2 from bit 20 and 5 from bit
    // 28, together 0x50200001.
    EXPECT_EQ(driver_.Calls()[0].descriptor.events, Codes{1 | 2u << 20 | 5u << 28});
    ASSERT_NE(claim_, nullptr);
    EXPECT_STREQ(claim_->GetPropertyName(), "Global Category");
    EXPECT_STREQ(claim_->GetPropertyValue(), "Stall");
    // The claim carries the id the driver returned, which ties the category to the job that uses
    // it.
    EXPECT_EQ(claim_->GetJob(0), 5);

    // Unticking the only event leaves the category chosen but selects nothing, so the job is
    // refused and no claim comes back.
    Tick(manager_.PropertyFind(root.get(), "Fetch"), false);
    EXPECT_EQ(Trace(manager_, root.get()), -1);
    EXPECT_EQ(errors_.Messages(), Texts{kNoEventSelected});
    EXPECT_EQ(claim_, nullptr);
}

// An accepted event trace still returns -1, since no driver job exists. Acceptance shows as a
// claim with no message; an unknown or absent category, or a trigger without an event, gives a
// message and no claim.
TEST_F(TraceUseCases, EventTracesHandBackTheirGlobalCategoryWithoutAJob)
{
    const struct {
        const char* name;
        const char* traceType;
        const char* actions;
        const char* category;  // null: no "Global Category"
        Texts messages;
    } cases[] = {
        {"trace on", "Event", "Trace On", "Memory", {}},
        {"in range", "Event", "Trace in Range", "Predication", {}},
        {"outside a range", "Event", "Don't Trace in Range", "External(8)", {}},
        {"an unknown category", "Event", "Trace On", "Bus", {"Unknown Event Category"}},
        {"no category", "Event", "Trace On", nullptr, {"Unknown Event Category"}},
        {"a start trigger", "Event", "Start Trace", "System", {kNoEventSelected}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        errors_.Clear();
        Held<IProperty> root = TraceJob(row.traceType, row.actions);
        // With a null category the property is left out altogether, which is reported just like an
        // unknown name.
        if (row.category != nullptr) {
            AddText(root.get(), "Global Category", row.category);
        }
        // Without a driver too: event traces never reach one.
        JobManagerWithDriver withoutDriver(nullptr);
        EXPECT_EQ(Trace(withoutDriver, root.get()), -1);
        EXPECT_EQ(errors_.Messages(), row.messages);
        const bool claimed = row.messages.empty();
        ASSERT_EQ(claim_ != nullptr, claimed);
        if (claimed) {
            EXPECT_STREQ(claim_->GetPropertyName(), "Global Category");
            EXPECT_STREQ(claim_->GetPropertyValue(), row.category);
            EXPECT_EQ(claim_->GetNumJobs(), 1);
            // The claim lists one job even though none was made, and its id is the -1 that DoTrace
            // returned.
            EXPECT_EQ(claim_->GetJob(0), -1);
        }
    }
    EXPECT_TRUE(driver_.Calls().empty());
}

TEST_F(TraceUseCases, EventTriggersOfAnEventTrace)
{
    Held<IProperty> root = TraceJob("Event", "Start Trace");
    AddText(root.get(), "Global Category", "Memory");
    // The pointer is kept so that later steps can change this trigger in place instead of adding a
    // second property of the same name.
    IProperty* trigger = AddText(root.get(), "Trigger Type", "PC");
    EXPECT_EQ(Trace(manager_, root.get()), -1);
    EXPECT_TRUE(errors_.Reports().empty());
    ASSERT_NE(claim_, nullptr) << "a program-address trigger needs no event";

    SetText(trigger, "Data Memory");
    EXPECT_EQ(Trace(manager_, root.get()), -1);
    EXPECT_TRUE(errors_.Reports().empty());
    EXPECT_NE(claim_, nullptr);

    // Any other trigger takes the single system event; a store-sample
    // trigger the events of "Event Category".
    SetText(trigger, "Event");
    AddText(root.get(), "Event Type", "Timer");
    EXPECT_EQ(Trace(manager_, root.get()), -1);
    EXPECT_TRUE(errors_.Reports().empty());
    EXPECT_NE(claim_, nullptr);

    Held<IProperty> storeSample = TraceJob("Event", "Store Sample");
    AddText(storeSample.get(), "Global Category", "Memory");
    AddText(storeSample.get(), "Trigger Type", "Event");
    AddText(storeSample.get(), "Event Type", "Timer");
    // Naming a category is not enough for a store-sample trigger. No event is ticked under it, so
    // the request is refused although the same "Event Type" satisfied the start trigger above.
    AddText(storeSample.get(), "Event Category", "Memory");
    EXPECT_EQ(Trace(manager_, storeSample.get()), -1);
    EXPECT_EQ(errors_.Messages(), Texts{kNoEventSelected});
    EXPECT_EQ(claim_, nullptr);
    EXPECT_TRUE(driver_.Calls().empty());
}

// A job manager whose trigger location cannot be read.
class FailingTriggerLocation : public JobManagerWithDriver {
public:
    explicit FailingTriggerLocation(std::function<void()> fail) : JobManagerWithDriver(nullptr), fail_(fail) {}
    // Stands in for the step in which DoTrace reads the trigger, and throws whatever the row
    // supplies before the descriptor is filled.
    void PropertyGetTriggerLocation(IProperty*, JobDescriptor&) override { fail_(); }

private:
    std::function<void()> fail_;
};

// No exception escapes DoTrace. A lumenToolsError keeps its own text, while any other exception is
// replaced by a fixed message, so "lost" does not show up. The category is claimed in both cases,
// unlike after a missing event.
TEST_F(TraceUseCases, AnEventTriggerThatThrowsIsReportedAndStillClaims)
{
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {"the package's error",
         [] { throw Qx::Kel::Lumen::lumenToolsError("Trigger unreadable", Qx::Kel::Lumen::lumenToolsError::Error); },
         "Trigger unreadable"},
        {"anything else", [] { throw std::runtime_error("lost"); }, "Exception error from JobMgr member function call"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        errors_.Clear();
        FailingTriggerLocation manager(row.fail);
        Held<IProperty> root = TraceJob("Event", "Start Trace");
        AddText(root.get(), "Global Category", "Memory");
        EXPECT_EQ(Trace(manager, root.get()), -1);
        EXPECT_EQ(errors_.Messages(), Texts{row.message});
        EXPECT_EQ(manager.LastErrorText(), row.message);
        ASSERT_NE(claim_, nullptr);
        EXPECT_STREQ(claim_->GetPropertyValue(), "Memory");
    }
}

TEST_F(TraceUseCases, TraceSourcesMakeEventTracesAndDataTriggers)
{
    Held<IProperty> eventUnit = DatabaseJob(database_, "Trace");
    Choose(database_, eventUnit.get(), "Trace Source", "Event Trace Unit");
    EXPECT_EQ(Trace(manager_, eventUnit.get()), -1);
    ASSERT_NE(claim_, nullptr);
    // The test sets no category for this job, so "Memory" comes with the tree built from the
    // database.
    EXPECT_STREQ(claim_->GetPropertyValue(), "Memory");

    Held<IProperty> dataTrigger = DatabaseJob(database_, "Trace");
    Choose(database_, dataTrigger.get(), "Trace Source", "Data Trace Trigger");
    driver_.ScriptJobIds({8});
    EXPECT_EQ(Trace(manager_, dataTrigger.get()), 8);
    EXPECT_EQ(driver_.Operations(), Texts{"AddWatchpoint"});

    // AddJob hands a trace job to the dispatcher.
    EXPECT_EQ(manager_.AddJob(dataTrigger.get(), nullptr, false, -1, errors_.Callback()), 0);
    // The recorder was not cleared, so the second entry is the call made through AddJob.
    EXPECT_EQ(driver_.Operations(), (Texts{"AddWatchpoint", "AddWatchpoint"}));
    EXPECT_TRUE(errors_.Reports().empty());
}

TEST_F(TraceUseCases, ScriptsReadTheirTriggerAddress)
{
    const struct {
        // Names are listed with the lowest priority first. The winning address is thus the last
        // one added, which rules out a search that just takes the first property in the tree.
        std::vector<const char*> present;
        std::uint64_t address;
    } cases[] = {
        {{"Memory Write Address", "Address of ISR", "PC Address"}, 0x10},
        {{"Memory Write Address", "Address of ISR", "PC to Start Profile"}, 0x30},
        {{"Memory Write Address", "Address of ISR"}, 0x40},
        {{"Memory Write Address"}, 0x50},
        {{}, 0},
    };
    const std::map<std::string, std::uint64_t> addresses = {{"PC Address", 0x10},
                                                            {"Interrupt Vector Address", 0x20},
                                                            {"PC to Start Profile", 0x30},
                                                            {"Address of ISR", 0x40},
                                                            {"Memory Write Address", 0x50}};
    for (const auto& row : cases) {
        Held<IProperty> root = NewJob("Trace");
        for (const char* name : row.present) {
            AddLocation(root.get(), name, addresses.at(name));
        }
        JobDescriptor descriptor;
        manager_.PropertyGetTriggerAddress(root.get(), descriptor);
        EXPECT_EQ(descriptor.startAddress, row.address);
        // A trigger is a single address, so both ends of the range get the same value; with no
        // address property both are 0.
        EXPECT_EQ(descriptor.endAddress, row.address);
    }
    EXPECT_EQ(JobManagerInterface::GetScriptKind("Dynamic Thread Aware Call Graph"), kThreadAwareCallGraph);
    EXPECT_EQ(JobManagerInterface::GetScriptKind("Thread Aware Profiling"), kThreadAwareProfile);
    // Names match by exact case: "Event Analysis" is recognised in the table of use cases, but its
    // lower-case form is no script.
    EXPECT_EQ(JobManagerInterface::GetScriptKind("event analysis"), kNoScript);
    EXPECT_EQ(JobManagerInterface::GetTraceActionKind("Don't Store Sample"), kDontStoreSample);
}

}  // namespace
