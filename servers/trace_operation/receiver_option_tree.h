// What the receiver managers share when they build their options below the
// receiver node and read the host's values back: the walk over the node's
// properties by path, and the making of an option through the owner's
// property server.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "trace_operation.h"

namespace TargetOperations {

// Walks the properties below the node depth first, each with its path: the
// names from the node's child down to it, joined with "/". For each path the
// map knows, take gets the option id it maps to and the property's value as
// the trace operation classifies it; other properties are passed over.
void ForEachOptionValue(IProperty& node, const std::map<std::string, int>& pathToId,
                        const std::function<void(int id, const PropertyValue& value)>& take);

// Releases every property below the node; nothing for a property of another
// library.
void RemoveOptionProperties(IProperty& node);

// A boolean option: made by the owner's property server with the name and
// the value, given the description and attached to the parent, which then
// holds its only reference. Nothing when the kit refuses.
void AttachBooleanOption(TraceOperation& owner, IAttachableProperty& parent, const char* name,
                         const char* description, bool value);

// A string option offering the choices in order, each also as a value
// attribute (the text, 0, 0, false, ""), with the description and the value;
// borrowed from the tree, null when the kit refuses.
StringProperty* AttachStringOption(TraceOperation& owner, IAttachableProperty& parent, const char* name,
                                   const char* description, const std::vector<std::string>& choices,
                                   const std::string& value);

// A plain property that groups options, attached to the parent; borrowed from
// the tree, null when the kit refuses.
IAttachableProperty* AttachOptionGroup(TraceOperation& owner, IAttachableProperty& parent, const char* name);

// The parent's first child of that name, else a new group of that name
// attached to it; borrowed from the tree, null when the kit refuses.
IAttachableProperty* FindOrAttachOptionGroup(TraceOperation& owner, IAttachableProperty& parent, const char* name);

// A value as an options file holds it: a boolean "1" or "0", an integer in
// decimal, a string as it is; false for the other kinds.
bool OptionFileText(const PropertyValue& value, std::string& text);

}  // namespace TargetOperations
