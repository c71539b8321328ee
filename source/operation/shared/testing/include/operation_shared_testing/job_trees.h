// Job trees for the tests of both job managers: made by hand from the kit's
// constructors, or from a property database with the settings the database
// shows for a value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "EvxPropertyKit.h"
#include "evx_property_kit_testing/kit_test.h"
#include "property_tree_helpers.h"

namespace OperationSharedTesting {

using ReferenceCounting::Held;
using TargetOperations::IProperty;

// Takes the first reference of a new kit property.
template <typename Interface>
Held<IProperty> AdoptProperty(Interface* made)
{
    return EvxPropertyKitTesting::Adopt(dynamic_cast<IProperty*>(made));
}

// A root "Type" of the kind, with nothing below it.
inline Held<IProperty> NewJob(const char* kind)
{
    using TargetOperations::NameAndDescription;
    return AdoptProperty(TargetOperations::StringProperty::Construct(NameAndDescription("Type", ""), kind));
}

inline IProperty* AddText(IProperty* parent, const char* name, const char* value)
{
    return EvxPropertyKitTesting::AddChild(
        parent, TargetOperations::StringProperty::Construct(TargetOperations::NameAndDescription(name, ""), value));
}

inline IProperty* AddBoolean(IProperty* parent, const char* name, bool value)
{
    return EvxPropertyKitTesting::AddChild(
        parent, TargetOperations::BooleanProperty::Construct(TargetOperations::NameAndDescription(name, ""), value));
}

inline IProperty* AddInteger(IProperty* parent, const char* name, std::uint64_t value)
{
    return EvxPropertyKitTesting::AddChild(
        parent,
        TargetOperations::IntegerProperty::Construct(TargetOperations::NameAndDescription(name, ""), value, false));
}

// A 64-bit location.
inline IProperty* AddLocation(IProperty* parent, const char* name, std::uint64_t address)
{
    return EvxPropertyKitTesting::AddChild(
        parent, TargetOperations::LocationProperty2::Construct(TargetOperations::NameAndDescription(name, ""), address));
}

// A plain property that groups what is added below it.
inline IProperty* AddNode(IProperty* parent, const char* name)
{
    return EvxPropertyKitTesting::AddChild(
        parent, TargetOperations::Property::Construct(TargetOperations::NameAndDescription(name, "")));
}

// A copy of the database's property of that name, with its id, attached
// below the parent.
inline IProperty* AddFromDatabase(int database, IProperty* parent, const char* name)
{
    const Held<IProperty> copy{GetPropertyFromDB(database, name)};
    EXPECT_NE(copy, nullptr) << name;
    if (!copy) {
        return nullptr;
    }
    IProperty* const attached = copy.get();
    dynamic_cast<TargetOperations::Property*>(parent)->AttachSubProperty(
        dynamic_cast<TargetOperations::IAttachableProperty*>(attached));
    // The parent keeps its own reference to what it attached.
    return attached;
}

// Ticks a boolean of the kit.
inline void Tick(IProperty* property, bool value = true)
{
    ASSERT_NE(property, nullptr);
    ASSERT_TRUE(Held<TargetOperations::IBooleanProperty>(CastIBoolean(property))->SetValue(value));
}

inline void SetText(IProperty* property, const char* value)
{
    ASSERT_NE(property, nullptr) << value;
    ASSERT_TRUE(Held<TargetOperations::IStringProperty>(CastIString(property))->SetValue(value)) << value;
}

// Sets the string of that name in the tree and rebuilds what it shows.
inline void Choose(int database, IProperty* root, const char* name, const char* value)
{
    IProperty* property = EvxTrace::FindProperty(root, name);
    ASSERT_NE(property, nullptr) << name;
    SetText(property, value);
    ASSERT_TRUE(UpdateSubProperties(database, property)) << name;
}

// The database's root set to the kind, with the settings it shows for it.
inline Held<IProperty> DatabaseJob(int database, const char* kind)
{
    Held<IProperty> root = EvxPropertyKitTesting::Adopt(GetRootProperty(database));
    EXPECT_NE(root, nullptr);
    if (root) {
        SetText(root.get(), kind);
        dynamic_cast<TargetOperations::Property*>(root.get())->RemoveAllSubProperties();
        EXPECT_TRUE(UpdateSubProperties(database, root.get()));
    }
    return root;
}

}  // namespace OperationSharedTesting
