#include "receiver_option_tree.h"

#include "capture_operation_server.h"
#include "property_tree_helpers.h"

namespace TargetOperations {

namespace {

using ReferenceCounting::Held;

void Walk(IProperty& parent, const std::string& parentPath, const std::map<std::string, int>& pathToId,
          const std::function<void(int id, const PropertyValue& value)>& take)
{
    for (const Held<IProperty>& child : EvxTrace::SubPropertiesOf(parent)) {
        const std::string path = parentPath.empty() ? child->GetName() : parentPath + "/" + child->GetName();
        const auto found = pathToId.find(path);
        if (found != pathToId.end()) {
            take(found->second, TraceOperation::QueryPropertyValue(child.get()));
        }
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

void AttachStringOption(TraceOperation& owner, IAttachableProperty& parent, const char* name,
                        const char* description, const std::vector<std::string>& choices, const std::string& value)
{
    Held<IAttachableProperty> made(owner.GetPropertyServer()->CreateStringProperty(name, ""));
    auto* text = dynamic_cast<StringProperty*>(made.get());
    if (text == nullptr) {
        return;
    }
    for (const std::string& choice : choices) {
        text->AddAllowedValue(choice.c_str());
        text->AddValueAttribute(ValueAttribute(choice.c_str(), 0, 0, false, ""));
    }
    text->SetValue(value.c_str());
    Finish(std::move(made), parent, description);
}

IAttachableProperty* AttachOptionGroup(TraceOperation& owner, IAttachableProperty& parent, const char* name)
{
    const Held<IAttachableProperty> made(owner.GetPropertyServer()->CreateProperty(name));
    if (!made || !parent.AttachSubProperty(made.get())) {
        return nullptr;
    }
    // The parent's reference keeps it once ours goes.
    return made.get();
}

}  // namespace TargetOperations
