/*
 * Checks how a device hands out event-triggering servers, how a server hands out operations, and
 * what is returned or reported when a step fails. The cases drive the recording device as a
 * session would, from server to operation to edited tree to enabled job, and then read the
 * target's recorded hooks. Operations share claims kept in their server, so the order of
 * destruction matters: tree references and operations go before the server. One case exercises the
 * claim object by itself, without a device.
 */
#include "evx_operation_server_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device_platform.h"
#include "evx_operation_fixture.h"
#include "evxt_framework_testing/server_builders.h"

namespace {

using namespace TargetOperations;
using namespace EvxPropertyKitTesting;
using namespace EvxFrameworkTesting;
using EvxTrace::EvxOperationServerBase_t;
using EvxTrace::FindProperty;
using EvxTrace::OperationDevice_t;
using EvxTrace::OperationEvx_t;
using EvxTrace::OperationServerDevice_t;
using Hooks = std::vector<std::string>;

using EvxOperationServer = EvxOperationFixture;

TEST_F(EvxOperationServer, TheDeviceHandsOutAWorkingServerForADebugCapableCpu)
{
    // The session's side: the device interface, a server per CPU, the
    // operations of the host.
    EvxTrace::IDevicePlatform_t& session = device;
    // The preset text shows that a successful request does not write to the error.
    std::string error = "untouched";
    std::unique_ptr<OperationServerDevice_t> cpuServer(session.GetEvxOperationServer("Core 1", error));
    ASSERT_NE(cpuServer, nullptr);
    EXPECT_EQ(error, "untouched");
    RecordingJobTarget& core = device.Target("Core 1");

    std::unique_ptr<OperationDevice_t> operation(cpuServer->CreateOperation());
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(operation->GetNumProperties(), 1u);
    IProperty* root = nullptr;
    operation->GetProperties(&root);
    ASSERT_NE(root, nullptr);
    SetText(root, "Breakpoint");
    // The kind is handed over before the location is edited, so that the edit lands in the tree
    // belonging to that kind. The same root stays in use after the call.
    operation->SetProperties(&root, 1);
    Held<ILocationProperty2>(CastILocation2(FindProperty(root, "Location")))->SetValue(0x80001000, 0);
    operation->SetProperties(&root, 1);

    core.ClearCalls();
    ASSERT_TRUE(operation->Enable(true));
    // The breakpoint's precise status is asked for on the way.
    EXPECT_EQ(core.Hooks(), (Hooks{"_JobInit", "_JobHardwareBreakpoint", "_IsPreciseBP"}));
    // Index 1 is the breakpoint call, the second of the three hooks checked above. Its tree is
    // compared by address, which proves that the target works on the operation's own tree and not
    // on a copy.
    const auto& added = core.Calls().at(1);
    EXPECT_EQ(added.tree, root) << "the operation's tree";
    EXPECT_EQ(Held<ILocationProperty2>(CastILocation2(FindProperty(added.tree, "Location")))->GetValue(nullptr),
              0x80001000u);
    EXPECT_TRUE(operation->HaltsTarget());

    ASSERT_TRUE(operation->Enable(false));
    EXPECT_EQ(core.Hooks().back(), "_JobRemove");
    // Starting from true shows that the call writes the flag.
    bool flag = true;
    EXPECT_STREQ(operation->GetLastError(&flag), "");
    EXPECT_FALSE(flag);
    // The host's reference to the tree is given up first, then the operation, then the server it
    // came from.
    root->Release();
    operation.reset();
    cpuServer.reset();
}

TEST_F(EvxOperationServer, ACpuWithoutEventTriggeringGetsNoServer)
{
    std::string error;
    EXPECT_EQ(device.GetEvxOperationServer("SOC", error), nullptr) << "no debug support";
    EXPECT_EQ(error, "Evx Not Supported");
    // The text is emptied before each further request, so a message left by the one before cannot
    // satisfy the next check.
    error.clear();
    EXPECT_EQ(device.GetEvxOperationServer("No Such Cpu", error), nullptr);
    EXPECT_EQ(error, "Evx Not Supported");

    error.clear();
    // The file name is changed before this case first asks for a server of Core 1, because the
    // database is loaded when the server is made.
    device.Target("Core 1").SetDatabaseFile("EVXT_property_missing.xml");
    EXPECT_EQ(device.GetEvxOperationServer("Core 1", error), nullptr) << "no property database";
    EXPECT_EQ(error, "Evx Not Supported");
    EXPECT_EQ(EvxOperationServerBase_t::Construct(nullptr, "Core 0"), nullptr);
}

TEST_F(EvxOperationServer, TheDatabaseIdIsAskedUntilItIsKnown)
{
    ASSERT_NE(server, nullptr);
    // The fixture's server has loaded the database once already. Making two operations and listing
    // counter types must work with the id found then.
    const int loads = target.DatabaseLoads();
    EXPECT_EQ(loads, 1);
    EXPECT_GE(server->GetDatabaseId(), 0);
    Operation first = NewOperation();
    Operation second = NewOperation();
    second->NumAvailableCounterTypes();
    EXPECT_EQ(target.DatabaseLoads(), loads);

    EvxPropertyKitTest_RefuseDatabase("EVXT_property_test.xml", true);
    RecordingJobTarget& refused = device.Target("Core 1");
    EXPECT_EQ(EvxOperationServerBase_t::Construct(&device, "Core 1"), nullptr);
    EXPECT_EQ(EvxOperationServerBase_t::Construct(&device, "Core 1"), nullptr);
    // A failed load is not remembered: both attempts reach the target, which makes two loads.
    EXPECT_EQ(refused.DatabaseLoads(), 2);
}

TEST_F(EvxOperationServer, OperationsNeedAJobManagerAndARoot)
{
    std::string error;
    // A missing server is answered with null and no message, unlike the two failures below.
    EXPECT_EQ(EvxOperationServerBase_t::TryCreateOperation(nullptr, error), nullptr);
    EXPECT_EQ(error, "");

    target.OfferJobManager(false);
    EXPECT_EQ(EvxOperationServerBase_t::TryCreateOperation(server.get(), error), nullptr);
    EXPECT_EQ(error, "Error creating operation, no job manager available. ");
    EXPECT_EQ(server->CreateOperation(), nullptr);
    // The job manager has to be back before the root is refused, or the creation would stop at the
    // earlier check with the other message.
    target.OfferJobManager(true);

    EvxPropertyKitTest_RefuseRoot(server->GetDatabaseId(), true);
    EXPECT_EQ(EvxOperationServerBase_t::TryCreateOperation(server.get(), error), nullptr);
    EXPECT_EQ(error, "Could not create root property from database");
    EXPECT_EQ(server->CreateOperation(), nullptr);
}

TEST_F(EvxOperationServer, BuildersMakeAttachablePropertiesWithoutDescription)
{
    ExpectBuildersMakeAttachableProperties(*server);
}

TEST_F(EvxOperationServer, AConversionEndsAPropertyThatCannotBeAttached)
{
    EXPECT_EQ(EvxTrace::ToAttachableProperty(nullptr), nullptr);
    EXPECT_EQ(EvxTrace::ToBooleanAttachable(nullptr), nullptr);
    EXPECT_EQ(EvxTrace::ToIntegerAttachable(nullptr), nullptr);
    EXPECT_EQ(EvxTrace::ToStringAttachable(nullptr), nullptr);
    EXPECT_EQ(EvxTrace::ToLocation2Attachable(nullptr), nullptr);

    // A property of another library offers no attachable face; it is
    // released, which its count shows.
    ForeignProperty foreign("Foreign");
    // The extra reference is the one the conversion takes over. It is released when the conversion
    // fails, so the count returns to 1 and the local object keeps its own reference.
    foreign.AddRef();
    EXPECT_EQ(EvxTrace::ToAttachableProperty(&foreign), nullptr);
    EXPECT_EQ(References(&foreign), 1u);
}

TEST(SettingClaim, HoldersOfOneTextShareItUntilTheLastReleases)
{
    EvxTrace::SettingClaim_t claim;
    EXPECT_TRUE(claim.Claim("")) << "the empty text claims nothing";
    EXPECT_EQ(claim.Holders(), 0u);
    EXPECT_TRUE(claim.Claim("Standard"));
    EXPECT_TRUE(claim.Claim("Standard"));
    EXPECT_EQ(claim.Holders(), 2u);
    // Allows asks without claiming: the two holders are still two after both questions and the
    // refused claim.
    EXPECT_TRUE(claim.Allows(""));
    EXPECT_FALSE(claim.Allows("Event"));
    EXPECT_FALSE(claim.Claim("Event"));
    EXPECT_EQ(claim.Holders(), 2u);

    claim.Release("Event");
    claim.Release("");
    EXPECT_EQ(claim.Holders(), 2u) << "texts that hold nothing release nothing";
    claim.Release("Standard");
    EXPECT_EQ(claim.Text(), "Standard");
    EXPECT_FALSE(claim.Claim("Event")) << "one holder is left";
    claim.Release("Standard");
    EXPECT_EQ(claim.Text(), "");
    EXPECT_EQ(claim.Holders(), 0u);
    // A release after the last holder has gone changes nothing. The count is unsigned, so taking
    // one from zero would wrap round to a huge number of holders.
    claim.Release("Standard");
    EXPECT_EQ(claim.Holders(), 0u);
    EXPECT_TRUE(claim.Claim("Event"));
    EXPECT_EQ(claim.Text(), "Event");
}

TEST_F(EvxOperationServer, AServerNeedsThePropertyDatabaseOfItsCpu)
{
    try {
        // The constructor throws where Construct returns null for the same missing device, so code
        // that builds a server directly has to catch.
        EvxOperationServerBase_t unloaded(nullptr, "Core 0");
        FAIL() << "made without a device";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Failed to load EVX database");
    }
}

TEST_F(EvxOperationServer, OperationsGoBeforeTheirServer)
{
    // Enabled operations hold claims in their server; deleting them first
    // releases the claims in a server that still exists.
    std::unique_ptr<EvxOperationServerBase_t> cpuServer(EvxOperationServerBase_t::Construct(&device, "Core 1"));
    ASSERT_NE(cpuServer, nullptr);
    // Declared after the server, the vector is also destroyed before it when an assertion leaves
    // the test early.
    std::vector<std::unique_ptr<OperationDevice_t>> operations;
    for (const char* kind : {"Trace", "Count Event", "Watchpoint"}) {
        operations.emplace_back(cpuServer->CreateOperation());
        IProperty* root = nullptr;
        operations.back()->GetProperties(&root);
        SetText(root, kind);
        operations.back()->SetProperties(&root, 1);
        // The tree reference is returned at once, so that the operation can be deleted later
        // without the test still holding its tree.
        root->Release();
        ASSERT_TRUE(operations.back()->Enable(true)) << kind;
    }
    // Both claims stand while the three operations are enabled. They must be empty again once the
    // operations are deleted, without any of them having been disabled first.
    EXPECT_STREQ(cpuServer->TraceTypeClaim().Text().c_str(), "Standard");
    EXPECT_STREQ(cpuServer->EventCategoryClaim().Text().c_str(), "Memory");
    operations.clear();
    EXPECT_STREQ(cpuServer->TraceTypeClaim().Text().c_str(), "");
    EXPECT_STREQ(cpuServer->EventCategoryClaim().Text().c_str(), "");
    // The callback must be gone while the server still exists, so it belongs to the operations'
    // clean-up and does not wait for the server's end.
    EXPECT_EQ(device.Target("Core 1").RegisteredCallBack(), nullptr);
    cpuServer.reset();
}

}  // namespace
