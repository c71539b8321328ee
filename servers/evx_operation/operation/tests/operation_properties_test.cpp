// The host hands an operation's job tree back: the job type, its name, the
// enabled tree, the counting job's signal type, the XTM functions, and what
// is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "property_tree_helpers.h"
#include "setup_services.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;

// Each test drives an operation the way the host does: it reads the operation's tree, changes a
// copy, gives the copy to SetProperties and then looks at the operation's own tree. Nothing is
// checked on the copy, so what the tests see is what the operation took over or made itself.
class OperationProperties : public OperationTest {
protected:
    // An operation of the server with the database's tree, its job type text
    // as given.
    Held<TestOperation> FromDatabase(const char* jobType)
    {
        Held<TestOperation> operation = MakeOperation();
        // The job type text is passed beside the tree and does not set the root's value. A test
        // that needs the children of another type, such as the signal type test, sets the root and
        // updates its sub-properties itself.
        operation->SetTree(GetRootProperty(database_), jobType);
        return operation;
    }

    // The host's copy of the tree with a new type and values set, handed
    // back.
    static void HandBack(Operation& operation, const char* type, const char* jobName = nullptr,
                         const char* booleanName = nullptr, bool booleanValue = false)
    {
        IProperty* current = nullptr;
        operation.GetProperties(&current);
        // Takes over the reference GetProperties gave, so that reading the tree leaves no count
        // behind when HandBack returns.
        const Held<IProperty> held(current);
        // The edits go to a clone because the operation has to see a difference between its own
        // tree and the one handed back. Editing current directly would change both at once.
        Held<IProperty> copy(dynamic_cast<Property*>(current)->Clone());
        // Only the root's value changes here. The copy still carries the children and the job name
        // of the old type, so new children seen afterwards were made by the operation.
        Held<IStringProperty>(CastIString(copy.get()))->SetValue(type);
        // Null leaves the copied job name as it was, which the operation must not take for a
        // user's edit.
        if (jobName != nullptr) {
            Held<IStringProperty>(CastIString(EvxTrace::FindProperty(copy.get(), "Job Name")))->SetValue(jobName);
        }
        if (booleanName != nullptr) {
            EvxTrace::SetBooleanValue(EvxTrace::FindProperty(copy.get(), booleanName), booleanValue);
        }
        // SetProperties takes an array of trees, here one pointer long. The copy's own reference
        // ends with this function.
        IProperty* handed = copy.get();
        operation.SetProperties(&handed, 1);
    }

    static std::string JobName(Operation& operation)
    {
        return EvxTrace::GetStringProperty(operation.RootProperty(), "Job Name");
    }
};

TEST_F(OperationProperties, TheJobNameFollowsTheTypeUntilTheUserGivesItOne)
{
    // An empty type text stands for an operation that has had no type yet, so the first hand-back
    // fills the type in and the job name stays empty.
    Held<TestOperation> fresh = FromDatabase("");
    HandBack(*fresh, "Watch Point");
    EXPECT_STREQ(fresh->GetJobTypeText(), "Watch Point");
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(fresh->RootProperty()),
                ElementsAre("Memory", "Memory Read", "Memory Write", "With Data", "Job Name"))
        << "the tree made again for the type";
    EXPECT_EQ(JobName(*fresh), "") << "the first type is no change";

    // With a type already there, each hand-back is a real change and the name follows:
    // "Breakpoint" to "Watch Point" to "Count Event".
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    HandBack(*operation, "Watch Point");
    EXPECT_EQ(JobName(*operation), "Watch Point");
    HandBack(*operation, "Count Event");
    EXPECT_EQ(JobName(*operation), "Count Event");
    EXPECT_TRUE(operation->IsCounter());
    // The type is the same as before, so the name is the only difference and it alone sets the
    // edited mark. The next change of type then leaves "Mine" in place.
    HandBack(*operation, "Count Event", "Mine");
    EXPECT_TRUE(operation->IsJobNameEdited());
    HandBack(*operation, "Breakpoint");
    EXPECT_EQ(JobName(*operation), "Mine") << "the user's name stays";
    EXPECT_FALSE(operation->IsCounter());
    EXPECT_STREQ(operation->GetLastError(), "");
}

TEST_F(OperationProperties, AChangedJobTypeRebuildsTheJobFromItsOwnTree)
{
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    // Kept for its address only. The root must survive the change, since the tree is refilled in
    // place and not replaced.
    IProperty* before = operation->RootProperty();
    operation->ChangeJobType("Count Event");
    EXPECT_EQ(operation->RootProperty(), before) << "the same tree, made again";
    EXPECT_STREQ(operation->GetJobTypeText(), "Count Event");
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(operation->RootProperty()),
                ElementsAre("Event to Count", "Event Category", "CPU Cycles", "Signal Type", "Current Count", "Overflow",
                            "Skip Count", "Job Name"));
    EXPECT_EQ(JobName(*operation), "Count Event");
    EXPECT_TRUE(operation->IsCounter());
    // An operation without a tree has nothing to rebuild from, so the call leaves its type text at
    // "Breakpoint".
    Held<TestOperation> empty = MakeOperation(nullptr, "Breakpoint");
    empty->ChangeJobType("Count Event");
    EXPECT_STREQ(empty->GetJobTypeText(), "Breakpoint");
}

TEST_F(OperationProperties, BackToTheEnabledTypeTheEnabledTreeReturns)
{
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    // From here on the operation has an enabled snapshot, taken while its type is "Breakpoint".
    // Going back to that type later brings this tree back and does not build a new one.
    operation->MarkEnabled(3);
    HandBack(*operation, "Watch Point");
    ASSERT_STREQ(operation->GetJobTypeText(), "Watch Point");
    HandBack(*operation, "Breakpoint", nullptr, "Halt CPU", false);
    EXPECT_STREQ(operation->GetJobTypeText(), "Breakpoint");
    // Different pointers with equal content: the operation works on a copy, and the snapshot stays
    // a separate tree.
    EXPECT_NE(operation->RootProperty(), operation->EnabledSnapshot());
    EXPECT_TRUE(PropertyTreesEqual(operation->RootProperty(), operation->EnabledSnapshot()));
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(operation->RootProperty(), "Halt CPU")) << "the values handed back not taken";
}

TEST_F(OperationProperties, CountingCyclesShowsTheSignalTypeLevelHighLocked)
{
    Held<TestOperation> operation = FromDatabase("Count Event");
    // FromDatabase gave only the type text. The root needs the value too before
    // UpdateSubProperties can put the counting job's children, "CPU Cycles" and "Signal Type"
    // among them, below it.
    Held<IStringProperty>(CastIString(operation->RootProperty()))->SetValue("Count Event");
    ASSERT_TRUE(UpdateSubProperties(database_, operation->RootProperty()));
    // Looks the property up again at each call, because a hand-back may put other property objects
    // into the tree. The caller holds the reference it returns.
    const auto signalType = [&] { return CastString(EvxTrace::FindProperty(operation->RootProperty(), "Signal Type")); };

    HandBack(*operation, "Count Event", nullptr, "CPU Cycles", true);
    {
        // Held inside a block of its own, so this reference is gone before the next hand-back
        // changes the tree.
        const Held<StringProperty> shown(signalType());
        EXPECT_STREQ(shown->GetValue(), "Level High");
        EXPECT_TRUE(shown->IsReadOnly());
    }
    HandBack(*operation, "Count Event", nullptr, "CPU Cycles", false);
    const Held<StringProperty> shown(signalType());
    // Clearing "CPU Cycles" takes away only the lock. The value is not put back to what it was
    // before the cycles were chosen.
    EXPECT_STREQ(shown->GetValue(), "Level High") << "the value last shown kept";
    EXPECT_FALSE(shown->IsReadOnly());
}

// An XTM module's sub-operation that counts its marks.
class TestXtm : public ReferenceCount, public IXtmOperation {
public:
    // Keeps the root of each call, so the test can check both how often the marking ran and on
    // which tree.
    void MarkUnavailableFunctions(IProperty* root) override { marked.push_back(root); }
    std::int32_t XTMEnable(IProperty*, std::string&) override { return -1; }
    bool XTMDisable(IProperty*, std::string&, std::int32_t&) override { return false; }
    void UpdateCounterValue(IProperty*, std::int32_t) override {}

    // Static because the set-up state takes a plain function pointer, which can carry no object.
    // The made object is therefore reached through last.
    static IXtmOperation* Make(OperationServer*, JobManagerInterface*, bool flag)
    {
        EXPECT_TRUE(flag);
        last = new TestXtm;
        // This second reference keeps the object alive after the operation has let go of its own,
        // so marked can still be read and the final Release can be seen to reach 0.
        last->AddRef();  // kept by the test
        return last;
    }

    std::vector<IProperty*> marked;
    static TestXtm* last;
};

TestXtm* TestXtm::last = nullptr;

TEST_F(OperationProperties, AnXtmFunctionMarksItsUnavailableFunctionsOnce)
{
    ServerSetupState().xtmOperationMaker = &TestXtm::Make;
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    HandBack(*operation, "XTM Function");
    // Taken out before the first ASSERT, which would leave the test at once and let the maker stay
    // set for the tests that follow.
    ServerSetupState().xtmOperationMaker = nullptr;
    ASSERT_NE(TestXtm::last, nullptr);
    // One element means exactly one marking, and it was made on the tree the operation now has,
    // not on the copy handed in.
    EXPECT_THAT(TestXtm::last->marked, ElementsAre(operation->RootProperty()));
    EXPECT_EQ(TestXtm::last->Release(), 0u) << "the operation released its reference";
}

TEST_F(OperationProperties, ATreeWithoutRootOrAnotherCountChangesNothing)
{
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    IProperty* root = operation->RootProperty();
    // Both entries are the operation's own valid root, so the count is the only thing that can be
    // refused. Counts of 2 and 0 are passed over without an error text.
    IProperty* handed[2] = {root, root};
    operation->SetProperties(handed, 2);
    operation->SetProperties(handed, 0);
    EXPECT_STREQ(operation->GetLastError(), "");
    EXPECT_EQ(operation->RootProperty(), root);

    Held<TestOperation> empty = MakeOperation(nullptr, "Breakpoint");
    // A count of 1 gets past the count check, and only then does the missing tree of this
    // operation give the error.
    empty->SetProperties(handed, 1);
    EXPECT_STREQ(empty->GetLastError(), "Internal error: null property pointer");
}

// The sub-operations the test factory made, and the targets it was given.
struct Factory {
    static SubOperation* Make(std::uint32_t number, IHostTarget* target, OperationServer* server)
    {
        // Written down on every call, so the list shows the order of the calls and how many
        // sub-operations were really made.
        targets.push_back(target);
        auto* made = new TestSubOperation(server);
        made->SetModuleId(number);
        return made;
    }
    static std::vector<IHostTarget*> targets;
};

std::vector<IHostTarget*> Factory::targets;

// Adds a function table and a sub-operation factory to the hand-back tests. The three functions
// stand for three cases: 0x80000006 is shared through the cache, 0x4000000A belongs to one
// operation, and 0x90001000 is of the cross-trigger family.
class SystemTraceProperties : public OperationProperties {
protected:
    void SetUp() override
    {
        OperationProperties::SetUp();
        SetupState& state = ServerSetupState();
        state.systemProfilingTarget = &systemProfiling_;
        state.functionTable = {{kFunctionRoot, "", "Functions", "", 0},
                               {0x80000006, "", "Performance Probe", "", 0},
                               {0x4000000A, "", "Own Probe", "", 0},
                               {0x90001000, "", "Cross Trigger", "", 0}};
        state.subOperationFactory = &Factory::Make;
        // The list is static and outlives a test, so entries of an earlier one would spoil the
        // comparison of targets.
        Factory::targets.clear();
    }

    void TearDown() override
    {
        SetupState& state = ServerSetupState();
        state.subOperationFactory = nullptr;
        // ReleaseSubOperations does nothing while the shared cache is empty. This placeholder
        // makes it run, so that uncached sub-operations are released as well.
        state.subOperationCache.emplace_back(0, new SubOperation());
        ReleaseSubOperations();
        // The state points at a member of this fixture and must not keep the pointer once the
        // fixture is gone.
        state.systemProfilingTarget = nullptr;
        state.functionTable.clear();
        OperationProperties::TearDown();
    }

    // A handed-back tree naming the function, with a "System" choice and
    // another.
    static void HandBackFunction(Operation& operation, const char* function)
    {
        // The root's value is the function's name, which decides whether the tree goes to a
        // sub-operation or is taken as a job's tree.
        Held<IProperty> tree = Adopt(JobTree(function));
        Child(tree.get(), StringProperty::Construct(NameAndDescription("Source", ""), "System"));
        Child(tree.get(), StringProperty::Construct(NameAndDescription("Other", ""), "User"));
        IProperty* handed = tree.get();
        operation.SetProperties(&handed, 1);
    }

    HostTesting::TestTarget systemProfiling_{std::string("vell2/Stm")};
};

TEST_F(SystemTraceProperties, AFunctionsTreeGoesToItsSubOperation)
{
    Held<TestOperation> own = FromDatabase("Breakpoint");
    HandBackFunction(*own, "Own Probe");
    ASSERT_EQ(own->SubOperations().size(), 1u) << "an own sub-operation joins the list";
    SubOperation* first = own->SubOperations()[0];
    EXPECT_EQ(References(first), 2u) << "the list's and the cache's";
    HandBackFunction(*own, "Own Probe");
    EXPECT_THAT(own->SubOperations(), ElementsAre(first)) << "found again";
    // The handed tree had a "System" choice, yet the operation's root has none. The handed
    // children went to the sub-operation, and the root lost its own breakpoint choices.
    EXPECT_TRUE(EvxPropertyKitTesting::SubPropertyNames(own->RootProperty()).empty())
        << "only the System choices of the root stay";
    EXPECT_STREQ(own->GetJobTypeText(), "Breakpoint") << "the root's type";

    Held<TestOperation> shared = FromDatabase("Breakpoint");
    HandBackFunction(*shared, "Performance Probe");
    // The second hand-back finds the object in the cache. It neither calls the factory again nor
    // puts a shared sub-operation into the operation's own list.
    HandBackFunction(*shared, "Performance Probe");
    EXPECT_TRUE(shared->SubOperations().empty());
    EXPECT_NE(FindSubOperation(0x80000006), nullptr);

    Held<TestOperation> crossTrigger = FromDatabase("Breakpoint");
    HandBackFunction(*crossTrigger, "Cross Trigger");
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(crossTrigger->RootProperty()),
                ElementsAre("Location", "Halt CPU", "Drive EMU Pin", "Generate Output Trigger", "Precise Status",
                            "Job Name"))
        << "the cross-trigger family keeps every choice";
    // Five hand-backs lead to three factory calls, one for each function, because the repeated
    // ones found their sub-operation again.
    EXPECT_THAT(Factory::targets, ElementsAre(&systemProfiling_, &systemProfiling_, nullptr))
        << "the system-profiling target, the server's own (none here) for the cross-trigger family";
}

TEST_F(SystemTraceProperties, WithoutASubOperationTheTreeIsAJobsTree)
{
    // With no factory no sub-operation can be had, so the function's name is taken as a new job
    // type and the children come from the database, not from the handed "Source" and "Other".
    ServerSetupState().subOperationFactory = nullptr;
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    HandBackFunction(*operation, "Performance Probe");
    EXPECT_STREQ(operation->GetJobTypeText(), "Performance Probe");
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(operation->RootProperty()),
                ElementsAre("Root Setting", "Probe Setting"));
}

}  // namespace
