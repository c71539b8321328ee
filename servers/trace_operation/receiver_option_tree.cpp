/*
 * Builds option properties through the owner's property server and reads their values back by
 * path. The attaching functions hold the creator's reference only until the parent has taken its
 * own, so the pointers they return are borrowed and last as long as the tree keeps the property.
 * Reading goes the other way: the walk reports classified values by option id, and OptionFileText
 * turns such a value into its text for an options file.
 */
#include "receiver_option_tree.h"

#include <cstring>

#include "capture_operation_server.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

void Walk(IProperty& parent, const std::string& parentPath, const std::map<std::string, int>& pathToId,
          const std::function<void(int id, const PropertyValue& value)>& take)
{
    for (const Held<IProperty>& child : EvxTrace::SubPropertiesOf(parent)) {
        // The starting node's own name is not part of the path: a child "A" with a child "B" below
        // it gives "A" and then "A/B".
        const std::string path = parentPath.empty() ? child->GetName() : parentPath + "/" + child->GetName();
        const auto found = pathToId.find(path);
        if (found != pathToId.end()) {
            take(found->second, TraceOperation::QueryPropertyValue(child.get()));
        }
        // Descends whether or not the path was known, because a mere group may hold options. A
        // property is reported before those below it.
        Walk(*child, path, pathToId, take);
    }
}

// The made property's description, then the parent takes it over.
void Finish(Held<IAttachableProperty> made, IAttachableProperty& parent, const char* description)
{
    if (auto* property = dynamic_cast<Property*>(made.get())) {
        property->SetDescription(description);
    }
    parent.AttachSubProperty(made.get());
}

}  // namespace

void ForEachOptionValue(IProperty& node, const std::map<std::string, int>& pathToId,
                        const std::function<void(int id, const PropertyValue& value)>& take)
{
    Walk(node, "", pathToId, take);
}

void RemoveOptionProperties(IProperty& node)
{
    if (auto* property = dynamic_cast<Property*>(&node)) {
        property->RemoveAllSubProperties();
    }
}

void AttachBooleanOption(TraceOperation& owner, IAttachableProperty& parent, const char* name,
                         const char* description, bool value)
{
    Held<IAttachableProperty> made(owner.GetPropertyServer()->CreateBooleanProperty(name, value));
    if (made) {
        Finish(std::move(made), parent, description);
    }
}

StringProperty* AttachStringOption(TraceOperation& owner, IAttachableProperty& parent, const char* name,
                                   const char* description, const std::vector<std::string>& choices,
                                   const std::string& value)
{
    Held<IAttachableProperty> made(owner.GetPropertyServer()->CreateStringProperty(name, ""));
    // The cast also gives null for a null pointer, so one test covers both a refused creation and
    // a property of another class; the latter is released on return.
    auto* text = dynamic_cast<StringProperty*>(made.get());
    if (text == nullptr) {
        return nullptr;
    }
    for (const std::string& choice : choices) {
        text->AddAllowedValue(choice.c_str());
        text->AddValueAttribute(ValueAttribute(choice.c_str(), 0, 0, false, ""));
    }
    // Set after the choices have been added, so the value meets the complete list.
    text->SetValue(value.c_str());
    Finish(std::move(made), parent, description);
    // The parent's reference keeps it once ours goes.
    return text;
}

IAttachableProperty* AttachOptionGroup(TraceOperation& owner, IAttachableProperty& parent, const char* name)
{
    const Held<IAttachableProperty> made(owner.GetPropertyServer()->CreateProperty(name));
    // If the parent does not accept the group, the reference held here is the last one and the
    // group goes with it.
    if (!made || !parent.AttachSubProperty(made.get())) {
        return nullptr;
    }
    // The parent's reference keeps it once ours goes.
    return made.get();
}

IAttachableProperty* FindOrAttachOptionGroup(TraceOperation& owner, IAttachableProperty& parent, const char* name)
{
    // A parent that cannot be read as a property cannot be searched, and gets a new group each
    // time.
    if (auto* node = dynamic_cast<IProperty*>(&parent)) {
        for (const Held<IProperty>& child : EvxTrace::SubPropertiesOf(*node)) {
            // Names are compared exactly, case included. A child of that name that cannot take
            // sub-properties gives null; no second child of the same name is made.
            if (std::strcmp(child->GetName(), name) == 0) {
                // Borrowed: the parent's reference keeps it.
                return dynamic_cast<IAttachableProperty*>(child.get());
            }
        }
    }
    return AttachOptionGroup(owner, parent, name);
}

bool OptionFileText(const PropertyValue& value, std::string& text)
{
    switch (value.kind) {
    case PropertyValue::kBoolean:
        text = value.boolean->GetValue() ? "1" : "0";
        return true;
    case PropertyValue::kInteger:
        text = std::to_string(static_cast<unsigned long long>(value.integer->GetValue()));
        return true;
    case PropertyValue::kString:
        text = value.string->GetValue();
        return true;
    default:
        // The text is left as it was, so the caller must look at the answer before using it.
        return false;
    }
}

}  // namespace TargetOperations
