#include "property_template.h"

namespace EvxPropertyKitDetail {

const Choice* PropertyTemplate::FindChoice(const std::string& text, std::uint64_t number) const
{
    for (const Choice& choice : choices) {
        if (kind == PropertyKind::String ? choice.text == text : choice.number == number) {
            return &choice;
        }
    }
    return nullptr;
}

const PropertyTemplate* PropertyDatabase::Find(const std::string& name) const
{
    const auto top = topLevel.find(name);
    if (top != topLevel.end()) {
        return top->second;
    }
    for (const PropertyTemplate* candidate : inFileOrder) {
        if (candidate->name == name) {
            return candidate;
        }
    }
    return nullptr;
}

const PropertyTemplate* PropertyDatabase::FindById(std::int32_t id) const
{
    const PropertyTemplate* first = nullptr;
    for (const PropertyTemplate* candidate : inFileOrder) {
        if (candidate->id != id) {
            continue;
        }
        const auto top = topLevel.find(candidate->name);
        if (top != topLevel.end() && top->second == candidate) {
            return candidate;
        }
        if (first == nullptr) {
            first = candidate;
        }
    }
    return first;
}

}  // namespace EvxPropertyKitDetail
