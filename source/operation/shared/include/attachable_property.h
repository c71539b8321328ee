// A property's attachable face, through which sub-properties are attached to
// it, and the loose properties that the operation servers build for the host
// and the job layer builds into trees.
#pragma once

#include <cstdint>

#include "EvxPropertyKit.h"

namespace EvxTrace {

// Each conversion takes a property the kit has just made (no reference yet).
// When it is also attachable, the answer is that face with one reference for
// the caller; otherwise the property is ended and the answer is null. Null
// gives null.
TargetOperations::IAttachableProperty* ToAttachableProperty(TargetOperations::IProperty* made);
TargetOperations::IAttachableProperty* ToBooleanAttachable(TargetOperations::IBooleanProperty* made);
TargetOperations::IAttachableProperty* ToIntegerAttachable(TargetOperations::IIntegerProperty* made);
TargetOperations::IAttachableProperty* ToStringAttachable(TargetOperations::IStringProperty* made);
TargetOperations::IAttachableProperty* ToLocationAttachable(TargetOperations::ILocationProperty* made);
TargetOperations::IAttachableProperty* ToLocation2Attachable(TargetOperations::ILocationProperty2* made);

// A new property with the name, an empty description and the value, as its
// attachable face with one reference that the caller owns; null when the kit
// refuses.
TargetOperations::IAttachableProperty* MakeBooleanProperty(const char* name, bool value);
TargetOperations::IAttachableProperty* MakeStringProperty(const char* name, const char* value);
// The kit's flag false.
TargetOperations::IAttachableProperty* MakeIntegerProperty(const char* name, std::uint64_t value);
// A location at page 0.
TargetOperations::IAttachableProperty* MakeLocationProperty(const char* name, std::uint32_t address);
// A wide location at page 0.
TargetOperations::IAttachableProperty* MakeLocation2Property(const char* name, std::uint64_t address);
// A plain property without value.
TargetOperations::IAttachableProperty* MakePlainProperty(const char* name);

}  // namespace EvxTrace
