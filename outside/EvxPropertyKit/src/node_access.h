// The kit's own access to the inside of its property objects: making a
// property of a template's kind, copying one node, and the fields that only
// the kit's databases set.
#pragma once

#include <memory>
#include <vector>

#include "TargetOperationsProperty.h"
#include "property_template.h"

namespace EvxPropertyKitDetail {

// Takes a reference to the property, released when the holder goes.
ReferenceCounting::Held<TargetOperations::Property> Hold(TargetOperations::Property* property);

class NodeAccess {
public:
    // A property of the template's kind with its name, description, id,
    // default value and allowed values; no sub-properties, no reference.
    static TargetOperations::Property* MakeNode(const PropertyTemplate& from);

    // A copy of one node without its sub-properties, with no reference.
    static TargetOperations::Property* CopyNode(const TargetOperations::Property& node);

    static std::vector<TargetOperations::Property*>& SubProperties(TargetOperations::Property& node);

    // Null for a property not made from a database.
    static const std::shared_ptr<const PropertyTemplate>& Template(const TargetOperations::Property& node);
    static void SetTemplate(TargetOperations::Property& node, std::shared_ptr<const PropertyTemplate> from);

    static void SetUnavailable(TargetOperations::Property& node, bool unavailable);

    // Sets the allowed values of a string or integer property to the
    // template's choices; a value they do not allow becomes the default.
    static void ApplyChoices(TargetOperations::Property& node, const PropertyTemplate& from);

    // The id of the choice the string's value selects, else the string's own.
    static std::int32_t IdOfValue(const TargetOperations::StringProperty& node);

    // The text (string) or number (other kinds) that selects a choice.
    static void SelectorOf(TargetOperations::Property& node, std::string& text, std::uint64_t& number);
};

// How many property objects exist.
unsigned LiveObjects();

}  // namespace EvxPropertyKitDetail
