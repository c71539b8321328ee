// Ids and bit layouts that more than one file writes or reads, across the
// layers: the property ids the job layer and the debug cells look for, the
// fields of a 32-bit event code, and the fields of a processor (component)
// id that the device and the platform database take apart. Header only.
#pragma once

#include <cstdint>

namespace QX_KEL {

// A field of a 32-bit word: the value's mask before the shift.
struct BitField {
    unsigned shift;
    std::uint32_t mask;

    // The value cut to the field, in place.
    constexpr std::uint32_t Put(std::uint32_t value) const { return (value & mask) << shift; }
    constexpr std::uint32_t Get(std::uint32_t word) const { return (word >> shift) & mask; }
};

// Ids the property database gives the properties that are looked for by id.
namespace PropertyId {
// Makes a trace job an event trace; so does the second, looked for after it.
constexpr std::uint32_t kEventTraceUnit = 0x90000000;
constexpr std::uint32_t kEventTraceUnitAlternate = 0xB0000000;
// A data trace trigger, or the sub-tree of a hardware watchpoint.
constexpr std::uint32_t kDataTraceTrigger = 0xA0000000;
// Either makes a job a cross-trigger job; the first is looked for first.
constexpr std::uint32_t kCrossTrigger = 0x08000000;
constexpr std::uint32_t kCrossTriggerAlternate = 0x8A000000;
// The integer that qualifies a job's location (a macroblock's index mask).
constexpr std::uint32_t kLocationQualifier = 0xF0000000;
// A debug cell's value group: a switch with two addresses and two widths
// below it, and a flag beside it.
constexpr std::uint32_t kValueGroupSwitch = 0x80850000;
constexpr std::uint32_t kValueGroupFirstAddress = 0x80850001;
constexpr std::uint32_t kValueGroupSecondAddress = 0x80850002;
constexpr std::uint32_t kValueGroupFirstWidth = 0x80850003;
constexpr std::uint32_t kValueGroupSecondWidth = 0x80850004;
constexpr std::uint32_t kValueGroupFlag = 0x80853000;
}  // namespace PropertyId

// A 32-bit event code, as the job layer hands it to the hardware.
namespace EventCode {
// 0 to 999.
constexpr BitField kNumber{0, 0xFFFF};
// The event bit ("Event 1" to "Event 4") + 1; 0 for none.
constexpr BitField kBitIndex{16, 0xF};
// 1 to 5; 0 for none.
constexpr BitField kCategory{20, 0xF};
// 1 prioritized.
constexpr BitField kEncoding{24, 0xF};
constexpr BitField kSignalClass{28, 0xF};
}  // namespace EventCode

// A processor id (component id). The bits between the fields take no part
// in identifying the component.
namespace ProcessorId {
constexpr BitField kFamily{22, 0x3FF};
constexpr BitField kSubfamily{10, 0xFFF};
constexpr BitField kRevision{3, 0x1F};
}  // namespace ProcessorId

}  // namespace QX_KEL
