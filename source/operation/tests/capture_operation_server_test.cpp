/*
 * Drives the capture operation server as a host does: it gets a server for a core, creates an
 * operation, selects a receiver, sets the options that receiver brings, then starts and stops. The
 * fixture shares one device, server and call log, and the tests compare the host's steps with what
 * the fake route recorded. Other tests ask the server directly for receivers and routes, give it
 * no device, or use servers that refuse part of the property tree. Failure shows as a null result
 * or a false Enable, with the reason, if any, in an error text.
 */
#include "capture_operation_server_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "evxt_framework_testing/server_builders.h"
#include "trace_operation_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using CaptureOperationServer = TraceOperationFixture;

TEST_F(CaptureOperationServer, TheHostSetsUpTraceThroughTheDevicesServer)
{
    // The session's side: the device interface and the server of a core.
    IDevicePlatform_t& session = *device;
    // The marker text shows that success leaves the error string alone and does not even clear it.
    std::string error = "untouched";
    std::unique_ptr<OperationServerDevice_t> coreServer(session.GetCaptureOperationServer("ArmCore_0", error));
    ASSERT_NE(coreServer, nullptr);
    EXPECT_EQ(error, "untouched");
    std::unique_ptr<OperationDevice_t> operation(coreServer->CreateOperation());
    ASSERT_NE(operation, nullptr);

    // The host selects "ETB", then sets one of the options it brings.
    Select(*operation, "ETB");
    HostTree host(*operation);
    host.SetInteger("Buffer Size", 16384);
    host.HandBack();

    FakeTraceRoute_t& route = Route("ETB");
    // Cleared after the setup, so that the counts of 1 below cover the start and the stop alone.
    calls->Clear();
    ASSERT_TRUE(operation->Enable(true));
    EXPECT_EQ(route.Connections(), 1);
    EXPECT_EQ(RouteCalls("ETB", "Connect"), 1);
    EXPECT_EQ(RouteCalls("ETB", "Enable 1"), 1);

    ASSERT_TRUE(operation->Enable(false));
    EXPECT_EQ(route.Connections(), 0);
    EXPECT_EQ(RouteCalls("ETB", "Disconnect"), 1);
    // The integer 16384 set through the tree reaches the route as the text "16384", and can still
    // be read there after the disconnect.
    EXPECT_EQ(route.Settings().at("Buffer Size"), "16384");
    EXPECT_EQ(operation->GetLastError(nullptr), nullptr);
    operation.reset();
    coreServer.reset();
}

TEST_F(CaptureOperationServer, OperationsAreIndependentAndSeeTheSameReceivers)
{
    Operation first = NewOperation();
    Operation second = NewOperation();
    ASSERT_NE(first, second);
    Select(*first, "Vanta Trace");

    HostTree firstTree(*first);
    HostTree secondTree(*second);
    EXPECT_EQ(firstTree.Text("Receiver"), "Vanta Trace");
    EXPECT_EQ(secondTree.Text("Receiver"), "");
    for (const HostTree* tree : {&firstTree, &secondTree}) {
        const Held<IStringProperty> receiver{CastIString(tree->Find("Receiver"))};
        // GetAllowedValues takes no length, so the array must be sized from the count before it is
        // filled.
        std::vector<const char*> allowed(receiver->GetNumAllowedValues());
        receiver->GetAllowedValues(allowed.data());
        EXPECT_THAT(allowed, ElementsAre(::testing::StrEq("ETB"), ::testing::StrEq("Vanta Trace")));
    }
    EXPECT_TRUE(first->Enable(true));
    EXPECT_FALSE(second->Enable(true)) << "no receiver of its own";
}

TEST_F(CaptureOperationServer, ReceiversAndRoutesComeFromTheDevice)
{
    auto& capture = static_cast<CaptureOperationServerBase_t&>(*server);
    EXPECT_THAT(capture.AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    std::string error;
    TraceRoutePlatform_t* route = capture.CreateRoute("ETB", error);
    EXPECT_EQ(route, &Route("ETB")) << "the device's route";
    // Asking twice gives the same object, since the route belongs to the device and is not made
    // anew for the caller.
    EXPECT_EQ(capture.CreateRoute("ETB", error), route);

    EXPECT_EQ(capture.CreateRoute("Tape", error), nullptr);
    EXPECT_EQ(error, "Trace Route not supported");
    // From here the device itself refuses, and its own text comes through in place of the server's
    // "Trace Route not supported".
    device->RefuseRoutes("Receiver not supported for ARM CPU trace");
    EXPECT_EQ(capture.CreateRoute("Vanta Trace", error), nullptr);
    EXPECT_EQ(error, "Receiver not supported for ARM CPU trace");

    // The refusal leaves the operation without a route, so without a start.
    Operation operation = NewOperation();
    Select(*operation, "Vanta Trace");
    EXPECT_EQ(HostTree(*operation).Text("Receiver"), "Vanta Trace");
    EXPECT_FALSE(operation->Enable(true));
    // The tree still shows the chosen name, yet the start reports a missing receiver and not the
    // device's refusal.
    EXPECT_STREQ(operation->GetLastError(nullptr), "No receiver selected.");
}

TEST_F(CaptureOperationServer, WithoutADeviceThereIsNothingToSelect)
{
    std::unique_ptr<CaptureOperationServerBase_t> alone(CaptureOperationServerBase_t::Construct(nullptr, "ArmCore_0"));
    ASSERT_NE(alone, nullptr);
    EXPECT_THAT(alone->AvailableReceivers(), IsEmpty());
    std::string error = "untouched";
    EXPECT_EQ(alone->CreateRoute("ETB", error), nullptr);
    EXPECT_EQ(error, "untouched");

    std::unique_ptr<OperationDevice_t> operation(alone->CreateOperation());
    ASSERT_NE(operation, nullptr);
    // With no device there is no "ETB" to choose, so the start below fails just as it does when
    // nothing was selected.
    Select(*operation, "ETB");
    EXPECT_FALSE(operation->Enable(true));
    EXPECT_STREQ(operation->GetLastError(nullptr), "No receiver selected.");
    EXPECT_EQ(OperationTrace_t::Construct(nullptr, error), nullptr);
    EXPECT_EQ(error, "untouched");
}

TEST_F(CaptureOperationServer, BuildersMakeAttachablePropertiesWithoutDescription)
{
    EvxFrameworkTesting::ExpectBuildersMakeAttachableProperties(*server);
}

TEST_F(CaptureOperationServer, AnOperationWithoutATreeIsNotHandedOut)
{
    for (const auto refusal :
         {RefusingServer::kNoRoot, RefusingServer::kNoReceiver, RefusingServer::kNumericReceiver}) {
        SCOPED_TRACE(refusal);
        RefusingServer refusing(device.get(), refusal);
        std::string error = "untouched";
        // Both ways to an operation are tried, the direct construction and the server's own
        // CreateOperation; each gives null, and the direct one leaves the error text as it was.
        EXPECT_EQ(OperationTrace_t::Construct(&refusing, error), nullptr);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(refusing.CreateOperation(), nullptr);
    }
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
