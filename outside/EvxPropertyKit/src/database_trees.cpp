#include "database_trees.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "node_access.h"

namespace EvxPropertyKitDetail {

using namespace TargetOperations;

namespace {

using ReferenceCounting::Held;

template <typename Interface>
Held<Interface> ViewOf(IProperty& property, ReferenceCounting::_ClassID id)
{
    return Held<Interface>(static_cast<Interface*>(property.QueryInterface(id)));
}

// The templates of the sub-properties the node's current value calls for.
TemplateList WantedSubProperties(Property& node, const PropertyTemplate& from)
{
    TemplateList wanted = from.subProperties;
    std::string text;
    std::uint64_t number = 0;
    NodeAccess::SelectorOf(node, text, number);
    if (const Choice* choice = from.FindChoice(text, number)) {
        wanted.insert(wanted.end(), choice->subProperties.begin(), choice->subProperties.end());
    }
    return wanted;
}

// A location's address and page, taken when either differs.
template <typename Theirs, typename Mine>
bool TakeLocation(Theirs* theirs, Mine& mine)
{
    if (theirs == nullptr) {
        return false;
    }
    unsigned theirPage = 0;
    unsigned myPage = 0;
    const auto value = theirs->GetValue(&theirPage);
    return (value != mine.GetValue(&myPage) || theirPage != myPage) && mine.SetValue(value, theirPage);
}

// Takes the incoming value when both are of one kind and it differs; true
// when the own value changed.
bool TakeValue(IProperty& incoming, Property& own)
{
    using namespace ReferenceCounting;
    if (auto* mine = dynamic_cast<BooleanProperty*>(&own)) {
        const auto theirs = ViewOf<IBooleanProperty>(incoming, ClassID_IBooleanProperty);
        return theirs && theirs->GetValue() != mine->GetValue() && mine->SetValue(theirs->GetValue());
    }
    if (auto* mine = dynamic_cast<IntegerProperty*>(&own)) {
        const auto theirs = ViewOf<IIntegerProperty>(incoming, ClassID_IIntegerProperty);
        return theirs && theirs->GetValue() != mine->GetValue() && mine->SetValue(theirs->GetValue());
    }
    if (auto* mine = dynamic_cast<StringProperty*>(&own)) {
        const auto theirs = ViewOf<IStringProperty>(incoming, ClassID_IStringProperty);
        const char* value = theirs ? theirs->GetValue() : nullptr;
        return value != nullptr && std::strcmp(value, mine->GetValue()) != 0 && mine->SetValue(value);
    }
    if (auto* mine = dynamic_cast<LocationProperty*>(&own)) {
        return TakeLocation(ViewOf<ILocationProperty>(incoming, ClassID_ILocationProperty).get(), *mine);
    }
    if (auto* mine = dynamic_cast<LocationProperty2*>(&own)) {
        return TakeLocation(ViewOf<ILocationProperty2>(incoming, ClassID_ILocationProperty2).get(), *mine);
    }
    return false;
}

bool SameName(IProperty& a, IProperty& b)
{
    const char* nameA = a.GetName();
    const char* nameB = b.GetName();
    return std::strcmp(nameA != nullptr ? nameA : "", nameB != nullptr ? nameB : "") == 0;
}

}  // namespace

Property* MakeProperty(const TemplatePointer& from)
{
    Property* node = NodeAccess::MakeNode(*from);
    try {
        NodeAccess::SetTemplate(*node, from);
        RebuildSubProperties(*node);
    } catch (...) {
        node->Release();
        throw;
    }
    return node;
}

bool RebuildSubProperties(Property& node)
{
    const TemplatePointer& from = NodeAccess::Template(node);
    if (!from) {
        return false;
    }
    const TemplateList wanted = WantedSubProperties(node, *from);
    std::vector<Property*>& current = NodeAccess::SubProperties(node);
    std::vector<Property*> rebuilt;
    rebuilt.reserve(wanted.size() + current.size());
    std::vector<bool> kept(current.size(), false);
    try {
        for (const PropertyTemplate* want : wanted) {
            std::size_t index = 0;
            while (index < current.size() && (kept[index] || NodeAccess::Template(*current[index]).get() != want)) {
                ++index;
            }
            if (index < current.size()) {
                kept[index] = true;
                rebuilt.push_back(current[index]);
                RebuildSubProperties(*current[index]);
            } else {
                Property* made = MakeProperty(TemplatePointer(from, want));
                made->AddRef();
                rebuilt.push_back(made);
            }
        }
    } catch (...) {
        for (Property* subProperty : rebuilt) {
            if (std::find(current.begin(), current.end(), subProperty) == current.end()) {
                subProperty->Release();
            }
        }
        throw;
    }
    // Sub-properties the database did not make stay, after the others.
    std::vector<Property*> dropped;
    for (std::size_t index = 0; index < current.size(); ++index) {
        if (kept[index]) {
            continue;
        }
        if (NodeAccess::Template(*current[index])) {
            dropped.push_back(current[index]);
        } else {
            rebuilt.push_back(current[index]);
        }
    }
    current.swap(rebuilt);
    for (Property* subProperty : dropped) {
        subProperty->Release();
    }
    return true;
}

void SwitchTemplate(Property& node, const TemplatePointer& to)
{
    NodeAccess::SetTemplate(node, to);
    NodeAccess::ApplyChoices(node, *to);
    RebuildSubProperties(node);
}

void TakeValues(IProperty& incoming, Property& own)
{
    if (TakeValue(incoming, own)) {
        RebuildSubProperties(own);
    }
    TakeSubPropertyValues(incoming, own);
}

void TakeSubPropertyValues(IProperty& incoming, Property& own)
{
    const unsigned count = incoming.GetNumSubProperties();
    std::vector<IProperty*> fetched(count, nullptr);
    incoming.GetSubProperties(fetched.data());
    std::vector<Held<IProperty>> theirs;
    theirs.reserve(count);
    for (IProperty* subProperty : fetched) {
        theirs.emplace_back(subProperty);
    }

    std::vector<Held<Property>> mine;
    for (Property* subProperty : NodeAccess::SubProperties(own)) {
        mine.push_back(Hold(subProperty));
    }

    std::vector<bool> matched(theirs.size(), false);
    for (const Held<Property>& myProperty : mine) {
        for (std::size_t index = 0; index < theirs.size(); ++index) {
            if (!matched[index] && theirs[index] && SameName(*theirs[index], *myProperty)) {
                matched[index] = true;
                TakeValues(*theirs[index], *myProperty);
                break;
            }
        }
    }
}

}  // namespace EvxPropertyKitDetail
