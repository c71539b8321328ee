// Searching, reading, writing, comparing and extending trees of the property
// kit's typed properties.
//
// The functions hold no state and take no lock. Every kit reference they take
// for their own use (casts, sub-property lists) they release before
// returning. A property a search answers is borrowed from its tree: it holds
// no reference of its own and stays valid while the tree holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "attachable_property.h"

namespace EvxTrace {

// The node's sub-properties in order, each holding the reference the kit
// handed out with it.
std::vector<ReferenceCounting::Held<TargetOperations::IProperty>> SubPropertiesOf(TargetOperations::IProperty& node);

// The properties of a held list, borrowed from it, for the functions that take
// a plain list.
std::vector<TargetOperations::IProperty*> PointersOf(
    const std::vector<ReferenceCounting::Held<TargetOperations::IProperty>>& held);

// The allowed texts of a string property, in order, copied.
std::vector<std::string> AllowedTexts(TargetOperations::IStringProperty& property);

// The database id of a property of the kit (0 for one made without a
// database); false for null or a property of another library.
bool GetPropertyId(TargetOperations::IProperty* property, std::int32_t& id);

// The first property the test accepts in a depth-first, pre-order walk that
// starts with the root itself; null for a null root or when none is accepted.
TargetOperations::IProperty* FindFirstProperty(TargetOperations::IProperty* root,
                                               const std::function<bool(TargetOperations::IProperty&)>& accepts);

// The first property of that name in a depth-first, pre-order walk that
// starts with the root itself; null for a null root or when none matches.
TargetOperations::IProperty* FindProperty(TargetOperations::IProperty* root, const char* name);

// The string value of the first property of that name; "" when there is none
// or it is not a string property. The text belongs to the property.
const char* GetStringProperty(TargetOperations::IProperty* root, const char* name);

// The boolean value of the first property of that name; false when there is
// none or it is not a boolean property.
bool GetBooleanProperty(TargetOperations::IProperty* root, const char* name);

// The integer value of the first property of that name; 0 when there is none
// or it is not an integer property.
std::uint64_t GetIntegerProperty(TargetOperations::IProperty* root, const char* name);

// Set the value through the kit's typed view; false when the property is null,
// not of that kind, or refuses the value.
bool SetBooleanValue(TargetOperations::IProperty* property, bool value);
bool SetIntegerValue(TargetOperations::IProperty* property, std::uint64_t value);

// True for the same object, or for trees of equal names and equal numbers of
// sub-properties whose sub-properties compare equal pair by pair, and whose
// leaves hold equal values of one kind. Leaves without a value never compare
// equal.
bool ComparePropertyTrees(TargetOperations::IProperty* a, TargetOperations::IProperty* b);

// Kinds of AddPropertyPath's leaf: the kit's interface ids.
constexpr int kBooleanKind = ReferenceCounting::ClassID_IBooleanProperty;
constexpr int kIntegerKind = ReferenceCounting::ClassID_IIntegerProperty;
constexpr int kLocationKind = ReferenceCounting::ClassID_ILocationProperty;
constexpr int kStringKind = ReferenceCounting::ClassID_IStringProperty;
constexpr int kLocation2Kind = ReferenceCounting::ClassID_ILocationProperty2;
// A property without a typed value.
constexpr int kPlainKind = 6;

// The kind of the property's value: the first typed view it offers in the
// order boolean, integer, string, wide location, location; kPlainKind when it
// offers none. False, with the output left alone, for null.
bool PropertyKind(TargetOperations::IProperty* property, int& kind);

// Walks the '/'-separated path below the root, each segment the first
// property of that name in the subtree (the root included) or, when absent, a
// new plain property attached below and marked with its flag cleared. Then
// answers the property of that name below the last one, or makes and attaches
// a leaf of the kind with the name and description (boolean false, integer 0,
// locations 0, string ""). Null for an unknown kind (after the path was made)
// or a null root. A root the kit cannot attach to gets nothing new and null.
TargetOperations::IProperty* AddPropertyPath(TargetOperations::IProperty* root, const char* path, const char* name,
                                             const char* description, int kind);

}  // namespace EvxTrace
