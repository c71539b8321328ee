// The tests of the trace operations play the session and the host: the test
// SoC hands out the capture server of "ArmCore_0", whose operations the host
// edits through copies of their trees and enables on the fake routes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture_operation_server_base.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "fake_trace_route.h"
#include "property_tree_helpers.h"
#include "test_soc_fixture.h"
#include "trace_operation.h"

namespace EvxTrace {
namespace TestSoc {

using ReferenceCounting::Held;
using TargetOperations::IProperty;

// The host's copy of an operation's tree: fetched, edited and handed back.
class HostTree {
public:
    explicit HostTree(OperationDevice_t& operation) : operation_(operation)
    {
        IProperty* tree = nullptr;
        operation.GetProperties(&tree);
        tree_.reset(tree);
    }

    IProperty* Root() const { return tree_.get(); }
    // Borrowed from the tree; null when it has none of that name.
    IProperty* Find(const char* name) const { return FindProperty(tree_.get(), name); }
    std::string Text(const char* name) const { return GetStringProperty(tree_.get(), name); }
    std::uint64_t Integer(const char* name) const
    {
        const Held<TargetOperations::IIntegerProperty> view{CastIInteger(Find(name))};
        return view ? view->GetValue() : ~0ULL;
    }
    // The names below the property of that name.
    std::vector<std::string> Below(const char* name) const
    {
        IProperty* property = Find(name);
        return property != nullptr ? EvxPropertyKitTesting::SubPropertyNames(property) : std::vector<std::string>{};
    }

    void SetText(const char* name, const char* value) { EvxFrameworkTesting::SetText(Find(name), value); }
    void SetInteger(const char* name, std::uint64_t value)
    {
        ASSERT_TRUE(SetIntegerValue(Find(name), value)) << name;
    }
    void HandBack()
    {
        IProperty* tree = tree_.get();
        operation_.SetProperties(&tree, 1);
    }

private:
    OperationDevice_t& operation_;
    Held<IProperty> tree_;
};

// A tree the host made itself: "Receiver Settings" -> "Receiver" with the
// receiver's name.
inline Held<IProperty> HostSelection(const char* receiver, const char* rootName = "Receiver Settings")
{
    using namespace TargetOperations;
    Held<IProperty> root = EvxFrameworkTesting::AdoptProperty(Property::Construct(NameAndDescription(rootName, "")));
    EvxFrameworkTesting::AddText(root.get(), "Receiver", receiver);
    return root;
}

// A capture server of "ArmCore_0" whose builders fail as a test says.
class RefusingServer : public CaptureOperationServerBase_t {
public:
    enum Refusal {
        // "Receiver Settings" cannot be made.
        kNoRoot,
        // "Receiver" cannot be made.
        kNoReceiver,
        // "Receiver" comes as a number.
        kNumericReceiver,
    };

    RefusingServer(DeviceBase_t* device, Refusal refusal)
        : CaptureOperationServerBase_t(device, "ArmCore_0"), refusal_(refusal)
    {
    }

    TargetOperations::IAttachableProperty* CreateProperty(const char* name) override
    {
        return refusal_ == kNoRoot ? nullptr : CaptureOperationServerBase_t::CreateProperty(name);
    }
    TargetOperations::IAttachableProperty* CreateStringProperty(const char* name, const char* text) override
    {
        if (refusal_ == kNumericReceiver) {
            return CreateIntegerProperty(name, 0);
        }
        return refusal_ == kNoReceiver ? nullptr : CaptureOperationServerBase_t::CreateStringProperty(name, text);
    }

private:
    const Refusal refusal_;
};

class TraceOperationFixture : public TestSocFixtureOn<EvxPropertyKitTesting::KitTest> {
protected:
    using Operation = std::unique_ptr<OperationDevice_t>;

    static constexpr const char* kCpu = "ArmCore_0";

    Operation NewOperation()
    {
        Operation operation(server ? server->CreateOperation() : nullptr);
        EXPECT_NE(operation, nullptr);
        return operation;
    }

    // The host selects the receiver through a copy of the tree.
    static void Select(OperationDevice_t& operation, const char* receiver)
    {
        HostTree host(operation);
        host.SetText("Receiver", receiver);
        host.HandBack();
    }

    // The device's route of the core to the receiver (made when it is not
    // yet).
    FakeTraceRoute_t& Route(const char* receiver)
    {
        std::string error;
        auto* route = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute(kCpu, receiver, error));
        EXPECT_NE(route, nullptr) << error;
        return *route;
    }

    // How often the route of the core to the receiver heard the call.
    int RouteCalls(const char* receiver, const std::string& call) const
    {
        return Count("route " + std::string(kCpu) + "/" + receiver + " " + call);
    }

    // A device whose core offers these receivers, with its server.
    void OfferReceivers(const std::vector<std::string>& receivers)
    {
        std::vector<ComponentRow> rows = TestSocComponents();
        for (ComponentRow& row : rows) {
            if (std::string(row.localName) == kCpu) {
                row.identity.receivers = receivers;
            }
        }
        server.reset();
        device.reset(new TestSocDevice_t("TestSoc", &platform, kDeviceId, calls, rows));
        std::string error;
        server.reset(device->GetCaptureOperationServer(kCpu, error));
        ASSERT_NE(server, nullptr) << error;
    }

    std::unique_ptr<OperationServerDevice_t> server{[this] {
        std::string error;
        return device->GetCaptureOperationServer(kCpu, error);
    }()};
};

}  // namespace TestSoc
}  // namespace EvxTrace
