// What an operation reads from its job tree: the system-trace module it
// names, the system choices of a system-trace root and the marks of the
// trace event levels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "property_tree_helpers.h"
#include "setup_services.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;

// Sets up a small function table and gives the tests trees from two sources: the database's own
// trees for a job type, and trees built by hand where a case needs an odd shape. The operation is
// mostly there to run the lookup on a tree passed to it.
class OperationTree : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // A table of another form than the cross-trigger function's is kept
        // as it is.
        SetupState& state = ServerSetupState();
        // The state keeps only this pointer to the fixture's member, so TearDown has to clear it
        // before the member is destroyed.
        state.systemProfilingTarget = &systemProfiling_;
        state.functionTable = {{kFunctionRoot, "", "Functions", "", 0},
                               {0x80000006, "", "Performance Probe", "", 0},
                               {0xC000000A, "", "OCP Traffic Monitoring", "", 0}};
    }

    void TearDown() override
    {
        ServerSetupState().systemProfilingTarget = nullptr;
        ServerSetupState().functionTable.clear();
        OperationTest::TearDown();
    }

    // The database's tree of that job type, with one reference.
    Held<IProperty> DatabaseTree(const char* jobType)
    {
        Held<IProperty> tree(GetPropertyFromDB(database_, "Type"));
        // The type has to be set before the update, since UpdateSubProperties chooses the children
        // by the root's value. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(Held<IStringProperty>(CastIString(tree.get()))->SetValue(jobType));
        EXPECT_TRUE(UpdateSubProperties(database_, tree.get()));
        return tree;
    }

    HostTesting::TestTarget systemProfiling_{std::string("vell2/Stm")};
};

TEST_F(OperationTree, ATreeNamesTheModuleOfTheFirstRecordItCarriesButTheRoot)
{
    Held<TestOperation> operation = OperationOfType("Performance Probe");
    Held<IProperty> probe = DatabaseTree("Performance Probe");
    Held<IProperty> breakpoint = DatabaseTree("Breakpoint");
    // The tree matches the record "Performance Probe" and gives that record's number. The root
    // record "Functions" is in the table too but is never the answer.
    EXPECT_EQ(operation->FindSystemTraceModule(probe.get()), 0x80000006u);
    // Here 0 means that no module was found, both for a tree that matches no record and for a null
    // tree.
    EXPECT_EQ(operation->FindSystemTraceModule(breakpoint.get()), 0u);
    EXPECT_EQ(operation->FindSystemTraceModule(nullptr), 0u);
    // The same tree that gave 0x80000006 above now gives 0, so the answer comes from the table and
    // not from the tree alone.
    ServerSetupState().functionTable.clear();
    ServerSetupState().systemProfilingTarget = nullptr;
    EXPECT_EQ(operation->FindSystemTraceModule(probe.get()), 0u) << "no table";
}

TEST_F(OperationTree, TheFunctionNameOfTheTreeGivesItsModuleCode)
{
    Held<TestOperation> operation = OperationOfType("Performance Probe");
    // Each row builds a tree with or without the two naming properties. In the second row both
    // names are in the table, and "STM Trace Type" wins: the code is 0xC000000A, not the
    // 0x80000006 of "Type".
    const struct {
        const char* what;
        const char* type;  // null: none
        const char* stmTraceType;  // null: none
        bool typeIsText;
        // Codes with the top bit set are negative as signed numbers: 0x80000006 is -2147483642. A
        // caller has to compare with -1 to see a failure; a test for below zero would refuse good
        // codes.
        std::int32_t code;
    } rows[] = {
        {"the type", "Performance Probe", nullptr, true, static_cast<std::int32_t>(0x80000006)},
        {"the system-trace type first", "Performance Probe", "OCP Traffic Monitoring", true,
         static_cast<std::int32_t>(0xC000000A)},
        {"a function the table lacks", "Breakpoint", nullptr, true, -1},
        {"neither", nullptr, nullptr, true, -1},
        {"a type that is no text", "Performance Probe", nullptr, false, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Held<IProperty> tree = Adopt(dynamic_cast<IProperty*>(Property::Construct(NameAndDescription("Job", ""))));
        if (row.type != nullptr) {
            if (row.typeIsText) {
                Child(tree.get(), StringProperty::Construct(NameAndDescription("Type", ""), row.type));
            } else {
                // A property of the right name but of another kind. The lookup must answer -1 and
                // not read it as text; the row's type string is not used here.
                Child(tree.get(), BooleanProperty::Construct(NameAndDescription("Type", ""), true));
            }
        }
        if (row.stmTraceType != nullptr) {
            Child(tree.get(), StringProperty::Construct(NameAndDescription("STM Trace Type", ""), row.stmTraceType));
        }
        EXPECT_EQ(operation->GetSystemTraceModuleCode(tree.get()), row.code);
    }
    // Null gives -1 here, while FindSystemTraceModule answers 0 for it. The two lookups have
    // different values for "none".
    EXPECT_EQ(operation->GetSystemTraceModuleCode(nullptr), -1);
}

TEST_F(OperationTree, OnlyTheSystemChoicesOfASystemTraceRootStay)
{
    // Makes a system-trace root and lets each case add its own children.
    const auto root = [](const std::function<void(IProperty*)>& fill) {
        Held<IProperty> made = Adopt(JobTree("Performance Probe"));
        fill(made.get());
        return made;
    };
    // A and D hold the text "System" and stay. B goes for its other text, and C goes because a
    // boolean has no such text. The order of those that stay is kept.
    Held<IProperty> several = root([](IProperty* tree) {
        Child(tree, StringProperty::Construct(NameAndDescription("A", ""), "System"));
        Child(tree, StringProperty::Construct(NameAndDescription("B", ""), "Other"));
        Child(tree, BooleanProperty::Construct(NameAndDescription("C", ""), true));
        Child(tree, StringProperty::Construct(NameAndDescription("D", ""), "System"));
    });
    Operation::KeepSystemChoicesOnly(several.get());
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(several.get()), ElementsAre("A", "D"));

    // A single child stays although its value is "Other", because a root with fewer than two
    // children is not thinned out.
    Held<IProperty> one = root(
        [](IProperty* tree) { Child(tree, StringProperty::Construct(NameAndDescription("B", ""), "Other")); });
    Operation::KeepSystemChoicesOnly(one.get());
    EXPECT_THAT(EvxPropertyKitTesting::SubPropertyNames(one.get()), ElementsAre("B")) << "fewer than two";
    EvxPropertyKitTesting::ForeignProperty foreign("Type");
    // A root of a foreign class and a null root only have to be passed over; returning from the
    // two calls is all that is asked.
    Operation::KeepSystemChoicesOnly(&foreign);
    Operation::KeepSystemChoicesOnly(nullptr);
}

TEST_F(OperationTree, ALevelBelowOneWithoutAChoiceIsMarkedClosed)
{
    IProperty* tree = JobTree("Trace");
    IProperty* category = Child(tree, StringProperty::Construct(NameAndDescription("Global Category", ""), "Memory"));
    // Plain pointers into the tree, so that the loop below can tick choices and read descriptions
    // without searching for them by name.
    IProperty* levels[4] = {};
    IProperty* choices[4] = {};
    for (int index = 0; index < 4; ++index) {
        const std::string name = "Event " + std::to_string(index + 1);
        levels[index] = Child(category, Property::Construct(NameAndDescription(name.c_str(), "Level")));
        choices[index] = Child(levels[index], BooleanProperty::Construct(NameAndDescription("Read", ""), false));
    }
    Held<TestOperation> operation = MakeOperation(tree, "Trace");
    // Reads all four descriptions anew, so one comparison shows a missing mark as well as one too
    // many.
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (IProperty* level : levels) {
            texts.push_back(dynamic_cast<Property*>(level)->GetDescription());
        }
        return texts;
    };
    // A level is open when every level above it has a choice ticked, whatever its own choice is.
    // With the second cleared, Event 2 is open because Event 1 is ticked, Event 3 is closed by
    // Event 2, and Event 4 stays closed although Event 3 is ticked. Event 1 has no level above it
    // and is never marked.
    const struct {
        const char* what;
        bool ticked[4];
        std::vector<std::string> marked;
    } rows[] = {
        {"nothing ticked", {false, false, false, false}, {"Level", "Level=x", "Level=x", "Level=x"}},
        {"the first ticked", {true, false, false, false}, {"Level", "Level", "Level=x", "Level=x"}},
        {"three ticked", {true, true, true, false}, {"Level", "Level", "Level", "Level"}},
        {"the second cleared", {true, false, true, true}, {"Level", "Level", "Level=x", "Level=x"}},
        {"only the first cleared", {false, true, true, true}, {"Level", "Level=x", "Level=x", "Level=x"}},
    };
    // The rows work on the same tree one after another, so marks must also go away again: Event 3
    // is "Level=x" after the second row and plain "Level" after the third.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (int index = 0; index < 4; ++index) {
            EvxTrace::SetBooleanValue(choices[index], row.ticked[index]);
        }
        // Runs once after all four choices are set, since each level depends on the ones above it.
        operation->UpdateEventLevels();
        EXPECT_EQ(descriptions(), row.marked);
    }

    // A description with a mark of its own is left alone while closed.
    Held<IProperty> marked = Adopt(dynamic_cast<IProperty*>(Property::Construct(NameAndDescription("L", "a=b"))));
    Operation::MarkEventLevel(marked.get(), false);
    EXPECT_STREQ(dynamic_cast<Property*>(marked.get())->GetDescription(), "a=b");
    // Opening cuts the description from the "=" on, whoever put it there, so "a=b" becomes "a" and
    // its own mark is lost.
    Operation::MarkEventLevel(marked.get(), true);
    EXPECT_STREQ(dynamic_cast<Property*>(marked.get())->GetDescription(), "a");
}

}  // namespace
