// Property trees made from a database's templates, and how they follow their
// values.
//
// A template is passed as a shared pointer that keeps its whole database
// alive (made with the aliasing constructor from the database's pointer); the
// properties made from it keep it so.
#pragma once

#include <memory>

#include "TargetOperationsProperty.h"
#include "property_template.h"

namespace EvxPropertyKitDetail {

using TemplatePointer = std::shared_ptr<const PropertyTemplate>;

// A new property with its default value and, recursively, the sub-properties
// that value calls for; no reference taken yet.
TargetOperations::Property* MakeProperty(const TemplatePointer& from);

// Brings the node's sub-properties in line with its current value, and theirs
// in turn. False for a node not made from a database.
bool RebuildSubProperties(TargetOperations::Property& node);

// Makes the node follow another template: its allowed values become the
// template's and its sub-properties are rebuilt.
void SwitchTemplate(TargetOperations::Property& node, const TemplatePointer& to);

// Takes the incoming tree's values into the own tree, matching sub-properties
// by name level by level; a changed value rebuilds the own node's
// sub-properties before they are matched.
void TakeValues(TargetOperations::IProperty& incoming, TargetOperations::Property& own);

// As TakeValues for the sub-properties of both nodes, leaving the nodes' own
// values as they are.
void TakeSubPropertyValues(TargetOperations::IProperty& incoming, TargetOperations::Property& own);

}  // namespace EvxPropertyKitDetail
