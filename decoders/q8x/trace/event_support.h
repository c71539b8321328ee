// What the event families share: reading bits out of a field and the pieces
// of the text forms.
#pragma once

#include <cstdint>
#include <ostream>

#include "trace_events.h"

namespace q8x {

// Bit `index` of `word`; 0 past bit 63.
inline uint32_t BitAt(uint64_t word, uint32_t index)
{
    return index < 64 ? static_cast<uint32_t>((word >> index) & 1) : 0;
}

// Bits left to read of `count` after `index` were read.
inline uint32_t BitsAfter(uint32_t count, uint32_t index)
{
    return index < count ? count - index : 0;
}

// The count of an 8-bit bits event once the padding above its last valid
// bit is dropped: from bit 7 down, every bit unlike `value` before the first
// bit equal to it.
uint32_t TrimmedCount(uint8_t bits, uint32_t count, uint32_t value);

// An address by its kind: "0x" and hexadecimal, "E+" and the value in the
// stream's base, or "NONE".
void WriteAddress(std::ostream& out, uint8_t kind, uint64_t value);
// A byte as two hexadecimal digits.
void WriteHexByte(std::ostream& out, uint8_t byte);
// "|GTS=0x" and the time stamp in hexadecimal, when the event has one.
void WriteTimeStamp(std::ostream& out, uint8_t hasGts, uint64_t gts);
// "|CNTX=", "|VM=" and "|Mode=" for the fields a CPU-and-ASIC packet carries.
void WriteContextParts(std::ostream& out, const CpuAsicFields& fields);

const char* GapReasonText(uint32_t reason);        // empty for a reason without a text
const char* MemoryLevelText(uint8_t level);        // "???" for an unknown level
const char* ProcessorModeText(uint32_t mode);      // "Reserved" for an unknown mode
const char* PortText(uint8_t port);                // "|ACC=D1" for port 1, else "|ACC=D2"

}  // namespace q8x
