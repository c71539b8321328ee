#include "property_tree_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "uString.h"

namespace EvxTrace {

using namespace TargetOperations;

namespace {

using ReferenceCounting::Held;

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Address and page (the address kind) both equal.
template <typename Location>
bool SameLocation(Location& first, Location* second)
{
    unsigned firstPage = 0;
    unsigned secondPage = 0;
    return second != nullptr && first.GetValue(&firstPage) == second->GetValue(&secondPage) &&
           firstPage == secondPage;
}

// Compares the values of two leaves by the first kind a is of, in the order
// boolean, integer, string, wide location, location.
bool SameValue(IProperty& a, IProperty& b)
{
    if (const Held<IBooleanProperty> first{CastIBoolean(&a)}) {
        const Held<IBooleanProperty> second{CastIBoolean(&b)};
        return second && first->GetValue() == second->GetValue();
    }
    if (const Held<IIntegerProperty> first{CastIInteger(&a)}) {
        const Held<IIntegerProperty> second{CastIInteger(&b)};
        return second && first->GetValue() == second->GetValue();
    }
    if (const Held<IStringProperty> first{CastIString(&a)}) {
        const Held<IStringProperty> second{CastIString(&b)};
        return second && SameText(first->GetValue(), second->GetValue());
    }
    if (const Held<ILocationProperty2> first{CastILocation2(&a)}) {
        return SameLocation(*first, Held<ILocationProperty2>(CastILocation2(&b)).get());
    }
    if (const Held<ILocationProperty> first{CastILocation(&a)}) {
        return SameLocation(*first, Held<ILocationProperty>(CastILocation(&b)).get());
    }
    return false;
}

// A new leaf of the kind, with no reference yet; null for an unknown kind.
IProperty* MakeLeaf(int kind, const NameAndDescription& nameAndDescription)
{
    switch (kind) {
    case kBooleanKind:
        return dynamic_cast<IProperty*>(BooleanProperty::Construct(nameAndDescription, false));
    case kIntegerKind:
        return dynamic_cast<IProperty*>(IntegerProperty::Construct(nameAndDescription, 0, false));
    case kLocationKind:
        return dynamic_cast<IProperty*>(LocationProperty::Construct(nameAndDescription, 0));
    case kStringKind:
        return dynamic_cast<IProperty*>(StringProperty::Construct(nameAndDescription, ""));
    case kLocation2Kind:
        return dynamic_cast<IProperty*>(LocationProperty2::Construct(nameAndDescription, 0));
    default:
        return nullptr;
    }
}

// Attaches a new property to the parent, which then holds its only reference.
// Without success the property is released and the answer is false.
bool Attach(IAttachableProperty& parent, IProperty* made)
{
    auto* attachable = dynamic_cast<IAttachableProperty*>(made);
    if (attachable == nullptr || !parent.AttachSubProperty(attachable)) {
        if (made != nullptr) {
            made->Release();
        }
        return false;
    }
    return true;
}

}  // namespace

std::vector<Held<IProperty>> SubPropertiesOf(IProperty& node)
{
    const unsigned count = node.GetNumSubProperties();
    std::vector<IProperty*> fetched(count, nullptr);
    if (count != 0) {
        node.GetSubProperties(fetched.data());
    }
    std::vector<Held<IProperty>> held;
    held.reserve(count);
    for (IProperty* subProperty : fetched) {
        held.emplace_back(subProperty);
    }
    return held;
}

std::vector<IProperty*> PointersOf(const std::vector<Held<IProperty>>& held)
{
    std::vector<IProperty*> pointers;
    pointers.reserve(held.size());
    for (const Held<IProperty>& property : held) {
        pointers.push_back(property.get());
    }
    return pointers;
}

std::vector<std::string> AllowedTexts(IStringProperty& property)
{
    std::vector<const char*> texts(property.GetNumAllowedValues(), nullptr);
    if (!texts.empty()) {
        property.GetAllowedValues(texts.data());
    }
    std::vector<std::string> copies;
    copies.reserve(texts.size());
    for (const char* text : texts) {
        copies.emplace_back(text != nullptr ? text : "");
    }
    return copies;
}

bool GetPropertyId(IProperty* property, std::int32_t& id)
{
    auto* kitProperty = dynamic_cast<Property*>(property);
    if (kitProperty == nullptr) {
        return false;
    }
    id = kitProperty->GetId();
    return true;
}

IProperty* FindFirstProperty(IProperty* root, const std::function<bool(IProperty&)>& accepts)
{
    if (root == nullptr) {
        return nullptr;
    }
    if (accepts(*root)) {
        return root;
    }
    for (const Held<IProperty>& subProperty : SubPropertiesOf(*root)) {
        if (IProperty* found = FindFirstProperty(subProperty.get(), accepts)) {
            return found;
        }
    }
    return nullptr;
}

IProperty* FindProperty(IProperty* root, const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    return FindFirstProperty(root, [name](IProperty& node) { return SameText(node.GetName(), name); });
}

const char* GetStringProperty(IProperty* root, const char* name)
{
    const Held<IStringProperty> view{CastIString(FindProperty(root, name))};
    const char* value = view ? view->GetValue() : nullptr;
    return value != nullptr ? value : "";
}

bool GetBooleanProperty(IProperty* root, const char* name)
{
    const Held<IBooleanProperty> view{CastIBoolean(FindProperty(root, name))};
    return view && view->GetValue();
}

std::uint64_t GetIntegerProperty(IProperty* root, const char* name)
{
    const Held<IIntegerProperty> view{CastIInteger(FindProperty(root, name))};
    return view ? view->GetValue() : 0;
}

bool SetBooleanValue(IProperty* property, bool value)
{
    const Held<IBooleanProperty> view{CastIBoolean(property)};
    return view && view->SetValue(value);
}

bool SetIntegerValue(IProperty* property, std::uint64_t value)
{
    const Held<IIntegerProperty> view{CastIInteger(property)};
    return view && view->SetValue(value);
}

bool PropertyKind(IProperty* property, int& kind)
{
    if (property == nullptr) {
        return false;
    }
    if (Held<IBooleanProperty>(CastIBoolean(property))) {
        kind = kBooleanKind;
    } else if (Held<IIntegerProperty>(CastIInteger(property))) {
        kind = kIntegerKind;
    } else if (Held<IStringProperty>(CastIString(property))) {
        kind = kStringKind;
    } else if (Held<ILocationProperty2>(CastILocation2(property))) {
        kind = kLocation2Kind;
    } else if (Held<ILocationProperty>(CastILocation(property))) {
        kind = kLocationKind;
    } else {
        kind = kPlainKind;
    }
    return true;
}

bool ComparePropertyTrees(IProperty* a, IProperty* b)
{
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr || !SameText(a->GetName(), b->GetName()) ||
        a->GetNumSubProperties() != b->GetNumSubProperties()) {
        return false;
    }
    const std::vector<Held<IProperty>> first = SubPropertiesOf(*a);
    const std::vector<Held<IProperty>> second = SubPropertiesOf(*b);
    if (first.size() != second.size()) {
        return false;
    }
    if (first.empty()) {
        return SameValue(*a, *b);
    }
    for (std::size_t index = 0; index < first.size(); ++index) {
        if (!ComparePropertyTrees(first[index].get(), second[index].get())) {
            return false;
        }
    }
    return true;
}

IProperty* AddPropertyPath(IProperty* root, const char* path, const char* name, const char* description, int kind)
{
    if (root == nullptr) {
        return nullptr;
    }
    std::string head;
    std::string rest;
    QX_KEL::uString::SplitFirst(path != nullptr ? path : "", head, rest, "/");
    auto* attachableRoot = dynamic_cast<IAttachableProperty*>(root);

    if (!head.empty()) {
        IProperty* node = FindProperty(root, head.c_str());
        if (node == nullptr) {
            node = attachableRoot != nullptr ? Property::Construct(NameAndDescription(head.c_str(), "")) : nullptr;
            if (node == nullptr || !Attach(*attachableRoot, node)) {
                return nullptr;
            }
            if (auto* plain = dynamic_cast<Property*>(node)) {
                plain->SetFlag(false);
            }
        }
        return AddPropertyPath(node, rest.c_str(), name, description, kind);
    }

    if (IProperty* found = FindProperty(root, name)) {
        return found;
    }
    IProperty* leaf = attachableRoot != nullptr ? MakeLeaf(kind, NameAndDescription(name, description)) : nullptr;
    if (leaf == nullptr) {
        return nullptr;
    }
    if (auto* property = dynamic_cast<Property*>(leaf)) {
        property->SetDescription(description);
    }
    return Attach(*attachableRoot, leaf) ? leaf : nullptr;
}

}  // namespace EvxTrace
