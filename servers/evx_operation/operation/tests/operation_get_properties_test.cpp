// The tree the host reads: what GetProperties refreshes before handing it
// out (a trace's event levels, "Precise Status", a system-trace module's
// tree and its locked "Trace Type"), the status of a named property, and a
// job made a precise breakpoint at an address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "EvxPropertyKitTesting.h"
#include "host_testing/test_target.h"
#include "operation_fixture.h"
#include "property_tree_helpers.h"
#include "setup_services.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;

class GetPropertiesTest : public OperationTest {
protected:
    void TearDown() override
    {
        SetupState& state = ServerSetupState();
        state.systemProfilingTarget = nullptr;
        state.functionTable.clear();
        if (!state.subOperationCache.empty()) {
            ReleaseSubOperations();
        }
        OperationTest::TearDown();
    }

    // The tree GetProperties hands out, its reference released (the
    // operation keeps its own).
    static IProperty* Read(Operation& operation)
    {
        IProperty* tree = nullptr;
        operation.GetProperties(&tree);
        if (tree != nullptr) {
            tree->Release();
        }
        return tree;
    }

    // The test function table, and a new shared sub-operation of the
    // function in the cache, which the cache's release ends.
    static TestSubOperation* ShareFunction(std::uint32_t code)
    {
        SetupState& state = ServerSetupState();
        state.functionTable = {{kFunctionRoot, "", "Functions", "", 0},
                               {0x80000006, "", "Performance Probe", "", 0},
                               {0x80000007, "", "OCP Traffic Monitoring", "", 0},
                               {0x90001000, "", "Cross Trigger", "", 0},
                               {0x4000000A, "", "Own Probe", "", 0}};
        auto* shared = new TestSubOperation();
        state.subOperationCache.emplace_back(code, shared);
        return shared;
    }

    static std::string Description(IProperty* root, const char* name)
    {
        return dynamic_cast<Property*>(EvxTrace::FindProperty(root, name))->GetDescription();
    }

    HostTesting::TestTarget systemProfiling_{std::string("vell2/Stm")};
};

TEST_F(GetPropertiesTest, AJobsTreeIsHandedOutWithItsPreciseStatusAndEventLevels)
{
    Held<TestOperation> breakpoint = FromDatabase("Breakpoint");
    Held<IStringProperty>(CastIString(EvxTrace::FindProperty(breakpoint->RootProperty(), "Precise Status")))
        ->SetValue("Precise");
    IProperty* tree = nullptr;
    breakpoint->GetProperties(&tree);
    const Held<IProperty> held(tree);
    EXPECT_EQ(tree, breakpoint->RootProperty());
    EXPECT_EQ(References(tree), 2u) << "one reference for the host";
    EXPECT_EQ(EvxTrace::GetStringProperty(tree, "Precise Status"), std::string("Imprecise"));

    Held<TestOperation> trace = FromDatabase("Trace");
    IProperty* root = Read(*trace);
    EXPECT_EQ(Description(root, "Event 2"), "Second level=x") << "Event 1 has no choice";
    EXPECT_EQ(Description(root, "Event 3"), "Third level=x");
    EvxTrace::SetBooleanValue(EvxTrace::FindProperty(root, "Level 1 Stall"), true);
    Read(*trace);
    EXPECT_EQ(Description(root, "Event 2"), "Second level");
    EXPECT_EQ(Description(root, "Event 3"), "Third level=x") << "Event 2 has none";

    Held<TestOperation> xtm = FromDatabase("XTM Function");
    EXPECT_EQ(Read(*xtm), xtm->RootProperty());
    Held<TestOperation> empty = MakeOperation();
    IProperty* none = breakpoint->RootProperty();
    empty->GetProperties(&none);
    EXPECT_EQ(none, nullptr);
    EXPECT_STREQ(breakpoint->GetLastError(), "");
}

TEST_F(GetPropertiesTest, TheStatusOfANamedPropertyIsLockedUnavailableOrNeither)
{
    Held<TestOperation> operation = FromDatabase("Count Event");
    IProperty* root = operation->RootProperty();
    dynamic_cast<Property*>(EvxTrace::FindProperty(root, "Signal Type"))->SetReadOnly(true);
    ASSERT_TRUE(DisableChildForDisabledAllowed(root, true));
    dynamic_cast<Property*>(EvxTrace::FindProperty(root, "Overflow"))->SetReadOnly(true);
    const struct {
        const char* name;
        std::int32_t status;
    } rows[] = {
        {"Missing", -1}, {"Signal Type", 1}, {"Overflow", 1}, {"CPU Cycles", 0}, {"Type", 2},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(operation->GetPropertyStatus(row.name), row.status) << row.name;
    }
    DisableChildForDisabledAllowed(root, false);
    EXPECT_EQ(operation->GetPropertyStatus("CPU Cycles"), 2);
    EXPECT_EQ(MakeOperation()->GetPropertyStatus("Type"), -1) << "no tree";
}

TEST_F(GetPropertiesTest, ASharedModuleEnabledForAnotherLocksTheTraceType)
{
    TestSubOperation* shared = ShareFunction(0x80000006);
    Held<TestOperation> operation = FromDatabase("Performance Probe");
    Child(operation->RootProperty(), StringProperty::Construct(NameAndDescription("Trace Type", ""), "Event"));
    IProperty* traceType = EvxTrace::FindProperty(operation->RootProperty(), "Trace Type");
    Child(traceType, BooleanProperty::Construct(NameAndDescription("Cycles", ""), false));

    Read(*operation);
    EXPECT_EQ(operation->GetPropertyStatus("Trace Type"), 2) << "not enabled: free";

    shared->enabled = true;
    Read(*operation);
    EXPECT_EQ(operation->GetPropertyStatus("Trace Type"), 1) << "enabled and no enabled tree of the operation";
    EXPECT_EQ(operation->GetPropertyStatus("Cycles"), 0) << "its choices unavailable";
    EXPECT_EQ(EvxTrace::GetStringProperty(operation->RootProperty(), "Trace Type"), std::string("Event"));

    operation->MarkEnabled(3);
    Read(*operation);
    EXPECT_EQ(operation->GetPropertyStatus("Trace Type"), 2) << "enabled for the operation's own module";
    EXPECT_EQ(operation->GetPropertyStatus("Cycles"), 2);

    shared->enabled = false;
    EvxPropertyKitTest_ThrowNext("LockValue", "lock refused");
    EXPECT_EQ(Read(*operation), operation->RootProperty()) << "handed out before the lock";
    EXPECT_STREQ(operation->GetLastError(), "lock refused");
}

TEST_F(GetPropertiesTest, WithTheSystemProfilingTargetTheTypeTakesTheSystemTraceChoicesOnce)
{
    Held<TestOperation> operation = FromDatabase("Breakpoint");
    Read(*operation);
    EXPECT_FALSE(operation->IsSystemTraceTypeRefreshed()) << "no system-profiling target";
    ServerSetupState().systemProfilingTarget = &systemProfiling_;
    IProperty* root = Read(*operation);
    EXPECT_TRUE(operation->IsSystemTraceTypeRefreshed());
    Held<IStringProperty> type(CastIString(root));
    ASSERT_TRUE(type->SetValue("System Trace")) << "the system-trace variant's choice";
    ASSERT_TRUE(UpdateSubProperties(database_, root));
    EXPECT_EQ(EvxTrace::GetStringProperty(root, "STM Trace Type"), std::string("Performance Probe"));
}

TEST_F(GetPropertiesTest, APreciseBreakIsMadeFromAWatchPointAtTheAddress)
{
    Held<TestOperation> narrow = FromDatabase("Watch Point");
    EXPECT_TRUE(narrow->SetPrecisePCBreak(std::uint32_t{0x1000}));
    IProperty* root = narrow->RootProperty();
    EXPECT_STREQ(Held<IStringProperty>(CastIString(root))->GetValue(), "Breakpoint");
    EXPECT_STREQ(narrow->GetJobTypeText(), "Breakpoint");
    EXPECT_EQ(dynamic_cast<Property*>(root)->GetChangeCount(), 1u);
    EXPECT_NE(EvxTrace::FindProperty(root, "Halt CPU"), nullptr) << "sub-properties made for a breakpoint";
    std::uint32_t address = 0;
    EXPECT_EQ(Held<ILocationProperty>(CastILocation(EvxTrace::FindProperty(root, "Location")))->GetValue(nullptr),
              0x1000u);
    EXPECT_EQ(narrow->PreciseBreakAddress(), 0x1000u);
    EXPECT_TRUE(narrow->IsPrecisePCBreak(&address)) << "halts, drives no pin, makes no trigger";
    EXPECT_EQ(address, 0x1000u);

    Held<TestOperation> wide = FromDatabase("Watch Point");
    EXPECT_TRUE(wide->SetPrecisePCBreak(std::uint64_t{0x123456789}));
    EXPECT_EQ(wide->PreciseBreakAddress(), 0x123456789u) << "the full address";
    EXPECT_EQ(Held<ILocationProperty>(CastILocation(EvxTrace::FindProperty(wide->RootProperty(), "Location")))
                  ->GetValue(nullptr),
              0x23456789u)
        << "the 32-bit locations the low half";

    Held<TestOperation> breakpoint = FromDatabase("Breakpoint");
    EXPECT_FALSE(breakpoint->SetPrecisePCBreak(std::uint32_t{0x2000})) << "a breakpoint the target calls unprecise";
    EXPECT_EQ(breakpoint->PreciseBreakAddress(), 0u);
    EXPECT_FALSE(MakeOperation()->SetPrecisePCBreak(std::uint64_t{4})) << "no tree";

    Held<TestOperation> refused = FromDatabase("Watch Point");
    EvxPropertyKitTest_ThrowNext("GetPropertyFromDB", "no template");
    EXPECT_FALSE(refused->SetPrecisePCBreak(std::uint32_t{0x3000}));
    EXPECT_STREQ(refused->GetJobTypeText(), "Watch Point") << "nothing changed";
    EXPECT_STREQ(refused->GetLastError(), "no template");
}

TEST_F(GetPropertiesTest, ResettingAnEnabledCounterRemovesAndRemakesItsJobWithLumen)
{
    Held<Operation> operation(new Operation(server_.get()));
    ASSERT_TRUE(operation->ConstructRootProperty());
    operation->ChangeJobType("Count Event");
    ASSERT_TRUE(operation->SubmitJob(true, false, -1)) << operation->GetLastError();
    const std::int32_t job = operation->JobNumber();
    ASSERT_GE(job, 0);
    EvxTrace::SetIntegerValue(EvxTrace::FindProperty(operation->RootProperty(), "Current Count"), 42);
    LumenTest_ClearCallLog();

    EXPECT_TRUE(operation->SetCounter(0));
    EXPECT_THAT(std::string(LumenTest_CallLog()),
                ::testing::StartsWith("RemoveJob(" + std::to_string(job) + ")\nProfileEvents(Event Profile"))
        << "the job removed, then made again";
    ASSERT_EQ(LumenTest_JobCount(), 2);
    LumenTesting::SubmittedJob remade;
    ASSERT_TRUE(LumenTest_Job(1, &remade));
    EXPECT_EQ(remade.requestedJob, job) << "the remembered number passed on";
    EXPECT_EQ(operation->JobNumber(), remade.jobNumber);
    std::uint64_t count = 1;
    EXPECT_TRUE(operation->GetCounter(&count));
    EXPECT_EQ(count, 0u);
}

TEST_F(GetPropertiesTest, AnEnabledJobShowsLumensCounter)
{
    Held<TestOperation> operation = FromDatabase("Count Event");
    LumenTest_SetCounter(7, 1234, true);
    Read(*operation);
    EXPECT_EQ(EvxTrace::GetIntegerProperty(operation->RootProperty(), "Current Count"), 0u) << "not enabled";
    operation->MarkEnabled(7);
    IProperty* root = Read(*operation);
    EXPECT_EQ(EvxTrace::GetIntegerProperty(root, "Current Count"), 1234u);
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(root, "Overflow"));
}

TEST_F(GetPropertiesTest, ASystemTraceTreeComesFromTheEnabledCrossTriggerAndTheOwnSubOperation)
{
    TestSubOperation* crossTrigger = ShareFunction(0x90001000);
    Held<TestOperation> enabledTree = FromDatabase("Cross Trigger");
    EvxTrace::SetBooleanValue(EvxTrace::FindProperty(enabledTree->RootProperty(), "Trigger Setting"), true);
    crossTrigger->SetRootProperty(enabledTree->RootProperty());

    Held<TestOperation> operation = FromDatabase("Cross Trigger");
    IProperty* before = operation->RootProperty();
    EXPECT_EQ(Read(*operation), before) << "the module is not enabled";
    crossTrigger->SetActive(true);
    IProperty* enabled = Read(*operation);
    EXPECT_NE(enabled, before);
    EXPECT_NE(enabled, crossTrigger->RootProperty()) << "a copy";
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(enabled, "Trigger Setting")) << "the enabled tree";

    Held<TestOperation> ownTree = FromDatabase("Own Probe");
    EvxTrace::SetBooleanValue(EvxTrace::FindProperty(ownTree->RootProperty(), "Own Setting"), true);
    auto* own = new TestSubOperation();
    own->SetModuleId(0x4000000A);
    own->SetRootProperty(ownTree->RootProperty());
    Held<TestOperation> probe = FromDatabase("Own Probe");
    probe->AddSubOperation(own);
    IProperty* copy = Read(*probe);
    EXPECT_NE(copy, own->RootProperty());
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(copy, "Own Setting")) << "a copy of the own sub-operation's tree";
    EXPECT_STREQ(probe->GetLastError(), "");
}

}  // namespace
