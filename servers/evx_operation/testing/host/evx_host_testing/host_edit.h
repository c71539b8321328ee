// The debugger host's handling of an operation of the event-triggering
// server in the tests: the operation's primary face, its one tree, and the
// host's edits of that tree. Header only, so that programs loading the server
// by name use it without linking the server's code.
#pragma once

#include <gtest/gtest.h>

#include "EvxPropertyKit.h"
#include "TargetOperationsHost.h"

namespace EvxHostTesting {

// A new operation of the server as the host holds it: its primary face with
// the maker's reference (empty when the server made none).
inline ReferenceCounting::Held<TargetOperations::IOperation6> NewOperation(TargetOperations::IOperationServer& server)
{
    ReferenceCounting::Held<TargetOperations::IOperation> made(server.CreateOperation());
    if (!made) {
        return nullptr;
    }
    return ReferenceCounting::Held<TargetOperations::IOperation6>(static_cast<TargetOperations::IOperation6*>(
        made->QueryInterface(static_cast<ReferenceCounting::_ClassID>(19))));
}

// The operation's one tree with the host's reference.
inline ReferenceCounting::Held<TargetOperations::IProperty> TreeOf(TargetOperations::IOperation6& operation)
{
    TargetOperations::IProperty* tree = nullptr;
    operation.GetProperties(&tree);
    return ReferenceCounting::Held<TargetOperations::IProperty>(tree);
}

// The host's edit in place: the operation's tree read, the edit made on it
// and the tree handed back.
template <typename Edit>
void EditTree(TargetOperations::IOperation6& operation, Edit edit)
{
    const ReferenceCounting::Held<TargetOperations::IProperty> tree = TreeOf(operation);
    ASSERT_TRUE(tree);
    edit(tree.get());
    TargetOperations::IProperty* handed = tree.get();
    operation.SetProperties(&handed, 1);
}

// The host's edit of a copy: a clone of the operation's tree, edited and
// handed back.
template <typename Edit>
void EditCopy(TargetOperations::IOperation6& operation, Edit edit)
{
    const ReferenceCounting::Held<TargetOperations::IProperty> tree = TreeOf(operation);
    ASSERT_TRUE(tree);
    ReferenceCounting::Held<TargetOperations::Property> copy(
        dynamic_cast<TargetOperations::Property*>(tree.get())->Clone());
    ASSERT_TRUE(copy);
    edit(copy.get());
    TargetOperations::IProperty* handed = copy.get();
    operation.SetProperties(&handed, 1);
}

}  // namespace EvxHostTesting
