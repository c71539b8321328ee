// Helpers for tests that use the property kit: a fixture that fails a test
// which leaves property objects behind, tree and reference helpers, a
// property of another library, and the test database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"

namespace EvxPropertyKitTesting {

using ReferenceCounting::Held;

// Takes the first reference of a new kit object (Construct, GetRootProperty).
template <typename Interface>
Held<Interface> Adopt(Interface* made)
{
    if (made != nullptr) {
        made->AddRef();
    }
    return Held<Interface>(made);
}

// Attaches a new kit property below a kit parent, which then holds its only
// reference; answers it as a property, borrowed from the tree.
template <typename Interface>
TargetOperations::IProperty* AddChild(TargetOperations::IProperty* parent, Interface* made)
{
    dynamic_cast<TargetOperations::Property*>(parent)->AttachSubProperty(
        dynamic_cast<TargetOperations::IAttachableProperty*>(made));
    return dynamic_cast<TargetOperations::IProperty*>(made);
}

// Runs a call and checks that it left the kit's object count as it was.
template <typename Call>
auto Unchanged(Call call)
{
    const unsigned before = EvxPropertyKitTest_LiveObjects();
    auto result = call();
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), before) << "the call kept or lost a reference";
    return result;
}

// The object's reference count, read without changing it.
inline unsigned References(ReferenceCounting::IReferenceCount* object)
{
    object->AddRef();
    return object->Release();
}

// The names of the node's sub-properties, in order.
inline std::vector<std::string> SubPropertyNames(TargetOperations::IProperty* node)
{
    std::vector<TargetOperations::IProperty*> fetched(node->GetNumSubProperties(), nullptr);
    node->GetSubProperties(fetched.data());
    std::vector<std::string> names;
    for (TargetOperations::IProperty* subProperty : fetched) {
        names.push_back(subProperty->GetName());
        subProperty->Release();
    }
    return names;
}

// The first property of that name in the tree, the node included, depth
// first, through the host's faces alone; null for none. Borrowed from the
// tree.
inline TargetOperations::IProperty* FindNamed(TargetOperations::IProperty* node, const std::string& name)
{
    if (node->GetName() == name) {
        return node;
    }
    std::vector<TargetOperations::IProperty*> children(node->GetNumSubProperties(), nullptr);
    node->GetSubProperties(children.data());
    TargetOperations::IProperty* found = nullptr;
    for (TargetOperations::IProperty* child : children) {
        if (found == nullptr) {
            found = FindNamed(child, name);
        }
        child->Release();
    }
    return found;
}

// A property of another library: a name and no sub-properties, no value, no
// attachable face. Made on the stack; its count is never taken to zero.
class ForeignProperty : public TargetOperations::IProperty {
public:
    explicit ForeignProperty(const char* name) : name_(name) {}
    ~ForeignProperty() override = default;

    unsigned AddRef() override { return ++references_; }
    unsigned Release() override { return --references_; }
    void* QueryInterface(ReferenceCounting::_ClassID) override { return nullptr; }
    const char* GetName() override { return name_.c_str(); }
    unsigned GetNumSubProperties() override { return 0; }
    void GetSubProperties(TargetOperations::IProperty**) override {}

private:
    std::string name_;
    unsigned references_ = 1;
};

constexpr const char* kTestDatabase = "EVXT_property_test.xml";

// Every kit object a test makes must be gone when it ends; refusals set by a
// test are cleared.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore_ = EvxPropertyKitTest_LiveObjects(); }
    void TearDown() override
    {
        EvxPropertyKitTest_Reset();
        EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), liveBefore_) << "property objects left behind";
    }

    // The id of the test database, found beside the kit.
    static int TestDatabase()
    {
        const int id = CreatePropertyDBByName(kTestDatabase, 0);
        EXPECT_GE(id, 0) << EvxPropertyKitTest_LastDatabaseError();
        return id;
    }

private:
    unsigned liveBefore_ = 0;
};

}  // namespace EvxPropertyKitTesting
