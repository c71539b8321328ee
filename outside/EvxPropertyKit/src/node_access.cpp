#include "node_access.h"

#include <utility>

namespace EvxPropertyKitDetail {

using namespace TargetOperations;

ReferenceCounting::Held<Property> Hold(Property* property)
{
    property->AddRef();
    return ReferenceCounting::Held<Property>(property);
}

Property* NodeAccess::MakeNode(const PropertyTemplate& from)
{
    const NameAndDescription nameAndDescription(from.name.c_str(), from.description.c_str());
    Property* node = nullptr;
    switch (from.kind) {
    case PropertyKind::Plain:
        node = new Property(nameAndDescription);
        break;
    case PropertyKind::Boolean:
        node = new BooleanProperty(nameAndDescription, from.numberDefault != 0);
        break;
    case PropertyKind::Integer:
        node = new IntegerProperty(nameAndDescription, from.numberDefault);
        break;
    case PropertyKind::String:
        node = new StringProperty(nameAndDescription, from.textDefault.c_str());
        break;
    case PropertyKind::Location: {
        auto* location = new LocationProperty(nameAndDescription, static_cast<std::uint32_t>(from.numberDefault));
        location->page_ = from.pageDefault;
        node = location;
        break;
    }
    case PropertyKind::Location2: {
        auto* location = new LocationProperty2(nameAndDescription, from.numberDefault);
        location->page_ = from.pageDefault;
        node = location;
        break;
    }
    }
    try {
        node->id_ = from.id;
        ApplyChoices(*node, from);
        if (auto* integer = dynamic_cast<IntegerProperty*>(node)) {
            integer->hasRange_ = from.hasRange;
            integer->minimum_ = from.minimum;
            integer->maximum_ = from.maximum;
        }
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

Property* NodeAccess::CopyNode(const Property& node)
{
    if (const auto* boolean = dynamic_cast<const BooleanProperty*>(&node)) {
        return new BooleanProperty(*boolean);
    }
    if (const auto* integer = dynamic_cast<const IntegerProperty*>(&node)) {
        return new IntegerProperty(*integer);
    }
    if (const auto* string = dynamic_cast<const StringProperty*>(&node)) {
        return new StringProperty(*string);
    }
    if (const auto* location = dynamic_cast<const LocationProperty*>(&node)) {
        return new LocationProperty(*location);
    }
    if (const auto* location2 = dynamic_cast<const LocationProperty2*>(&node)) {
        return new LocationProperty2(*location2);
    }
    return new Property(node);
}

std::vector<Property*>& NodeAccess::SubProperties(Property& node)
{
    return node.subProperties_;
}

const std::shared_ptr<const PropertyTemplate>& NodeAccess::Template(const Property& node)
{
    return node.template_;
}

void NodeAccess::SetTemplate(Property& node, std::shared_ptr<const PropertyTemplate> from)
{
    node.template_ = std::move(from);
}

void NodeAccess::SetUnavailable(Property& node, bool unavailable)
{
    node.unavailable_ = unavailable;
}

void NodeAccess::ApplyChoices(Property& node, const PropertyTemplate& from)
{
    if (auto* string = dynamic_cast<StringProperty*>(&node)) {
        string->allowedValues_.clear();
        for (const Choice& choice : from.choices) {
            string->allowedValues_.push_back(choice.text);
        }
        if (!from.choices.empty() && from.FindChoice(string->value_, 0) == nullptr) {
            string->value_ = from.textDefault;
        }
    } else if (auto* integer = dynamic_cast<IntegerProperty*>(&node)) {
        integer->allowedValues_.clear();
        for (const Choice& choice : from.choices) {
            integer->allowedValues_.push_back(choice.number);
        }
        if (!from.choices.empty() && from.FindChoice(std::string(), integer->value_) == nullptr) {
            integer->value_ = from.numberDefault;
        }
    }
}

std::int32_t NodeAccess::IdOfValue(const StringProperty& node)
{
    if (node.template_ != nullptr) {
        const Choice* choice = node.template_->FindChoice(node.value_, 0);
        if (choice != nullptr && choice->id) {
            return *choice->id;
        }
    }
    return node.id_;
}

void NodeAccess::SelectorOf(Property& node, std::string& text, std::uint64_t& number)
{
    text.clear();
    number = 0;
    if (auto* string = dynamic_cast<StringProperty*>(&node)) {
        text = string->value_;
    } else if (auto* boolean = dynamic_cast<BooleanProperty*>(&node)) {
        number = boolean->value_ ? 1 : 0;
    } else if (auto* integer = dynamic_cast<IntegerProperty*>(&node)) {
        number = integer->value_;
    }
}

}  // namespace EvxPropertyKitDetail
