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

}  // namespace EvxPropertyKitDetail
