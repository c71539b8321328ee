// The tests of the event-triggering operation play the session and the host:
// a recording device hands out the server of "Core 0", whose operations are
// edited through the tree GetProperties hands out and enabled on the
// recording target.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "TargetOperationsHost.h"
#include "evx_operation.h"
#include "evx_operation_server_base.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "property_tree_helpers.h"

namespace EvxFrameworkTesting {

using EmuTgtLinkTesting::SimulateProcessor;

// The session's face of an operation, as the host hands it to IsEqual.
class HostOperation : public TargetOperations::IPropertyDescribed {
public:
    explicit HostOperation(EvxTrace::OperationEvx_t& operation) : operation_(operation) {}

    // Made on the stack: the count never ends it.
    unsigned AddRef() override { return 1; }
    unsigned Release() override { return 1; }
    void* QueryInterface(ReferenceCounting::_ClassID) override { return nullptr; }

    unsigned GetNumProperties() override { return numProperties_; }
    void GetProperties(IProperty** properties) override
    {
        if (handsOut_) {
            operation_.GetProperties(properties);
        } else {
            properties[0] = nullptr;
        }
    }
    void SetProperties(IProperty** properties, int count) override
    {
        operation_.SetProperties(properties, static_cast<unsigned>(count));
    }
    bool IsEqual(IPropertyDescribed* other) override { return operation_.IsEqual(other); }

    void SetNumProperties(unsigned count) { numProperties_ = count; }
    void HandOutNothing() { handsOut_ = false; }

private:
    EvxTrace::OperationEvx_t& operation_;
    unsigned numProperties_ = 1;
    bool handsOut_ = true;
};

class EvxOperationFixture : public EvxPropertyKitTesting::KitTest {
protected:
    using Operation = std::unique_ptr<EvxTrace::OperationEvx_t>;

    // A new operation of the server with the root set to the kind.
    Operation NewOperation(const char* kind = "Breakpoint")
    {
        Operation operation(static_cast<EvxTrace::OperationEvx_t*>(server->CreateOperation()));
        EXPECT_NE(operation, nullptr);
        if (operation) {
            SetKind(*operation, kind);
        }
        return operation;
    }

    // The operation's own tree, borrowed from it.
    static IProperty* Root(EvxTrace::OperationEvx_t& operation)
    {
        IProperty* root = nullptr;
        operation.GetProperties(&root);
        if (root != nullptr) {
            root->Release();
        }
        return root;
    }

    // The host's edit of one value in the operation's tree, handed back.
    static void SetKind(EvxTrace::OperationEvx_t& operation, const char* kind)
    {
        IProperty* root = Root(operation);
        SetText(root, kind);
        operation.SetProperties(&root, 1);
    }
    static void Edit(EvxTrace::OperationEvx_t& operation, const char* name, const char* value)
    {
        IProperty* root = Root(operation);
        SetText(EvxTrace::FindProperty(root, name), value);
        operation.SetProperties(&root, 1);
    }
    static void Tick(EvxTrace::OperationEvx_t& operation, const char* name, bool ticked = true)
    {
        IProperty* root = Root(operation);
        ASSERT_TRUE(EvxTrace::SetBooleanValue(EvxTrace::FindProperty(root, name), ticked)) << name;
        operation.SetProperties(&root, 1);
    }

    static std::string LastError(EvxTrace::OperationEvx_t& operation)
    {
        return operation.GetLastError(nullptr);
    }

    // The text of the named string in the operation's tree.
    static std::string TextOf(EvxTrace::OperationEvx_t& operation, const char* name)
    {
        return EvxTrace::GetStringProperty(Root(operation), name);
    }

    int Database() { return server->GetDatabaseId(); }

    RecordingDevice device;
    RecordingJobTarget& target = device.Target("Core 0");
    std::unique_ptr<EvxTrace::EvxOperationServerBase_t> server{
        EvxTrace::EvxOperationServerBase_t::Construct(&device, "Core 0")};
};

}  // namespace EvxFrameworkTesting
