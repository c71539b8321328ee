// Readers of single settings out of an operation's property tree, by the id
// the property database gives each property.
//
// Each reader finds the property with the id below the node (the node
// included, depth first) through the finder's PropertyFindById, and stores
// its value into the destination. An absent property, or one of another
// kind, leaves the destination as it was. Every kit reference a reader takes
// it releases.
#pragma once

#include <cstdint>
#include <string>

namespace TargetOperations {
class IProperty;
class JobManagerInterface;
}  // namespace TargetOperations

// A boolean property, stored as 0 or 1.
void prop_read_bool(TargetOperations::IProperty* node, TargetOperations::JobManagerInterface* finder,
                    std::uint8_t* destination, std::uint32_t id);

// An integer property, cut to 8 bits.
void prop_read_char(TargetOperations::IProperty* node, TargetOperations::JobManagerInterface* finder,
                    std::uint8_t* destination, std::uint32_t id);

// An integer property, cut to 16 bits.
void prop_read_short(TargetOperations::IProperty* node, TargetOperations::JobManagerInterface* finder,
                     std::uint16_t* destination, std::uint32_t id);

// A string property; its text replaces the destination's.
void prop_read_string(TargetOperations::IProperty* node, TargetOperations::JobManagerInterface* finder,
                      std::string* destination, std::uint32_t id);

// The address of a 32-bit location property; 0 when absent or of another
// kind.
std::uint32_t prop_read_int(TargetOperations::IProperty* node, std::uint32_t id,
                            TargetOperations::JobManagerInterface* finder);

// A group of four settings under a switch (the value group of id_layouts.h):
// when the boolean 0x80850000 is set, the locations 0x80850001 and 0x80850002
// below it (0 when absent) and the integers 0x80850003 and 0x80850004 below it
// (cut to 16 bits), then the boolean 0x80853000 below the node into the flag.
// When the switch is absent or clear, nothing changes.
void prop_read_value_group(TargetOperations::IProperty* node, std::uint8_t* flag, std::uint32_t* firstAddress,
                           std::uint16_t* firstWidth, std::uint32_t* secondAddress, std::uint16_t* secondWidth,
                           TargetOperations::JobManagerInterface* finder);
