// The branch family: branch decisions and the synchroniser's branch gap.
#include "decode_error.h"
#include "event_support.h"
#include "trace_events.h"

namespace q8x {

// Throws the enum value itself, so a handler for std::exception does not catch it.
uint32_t BranchEvent_t::CurrentBit() const
{
    throw decode_error_t::BadInternalEvent;
}

BranchEventBits_t::BranchEventBits_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t bits)
    : BranchEvent_t(kEventBranchBits, opcodeIndex, pagePosition, bitOffset), bits(bits)
{
}

// Call once per event: bits stays as it was, so a second call would subtract the same padding from
// count again.
void BranchEventBits_t::TrimPadding(uint32_t value)
{
    count = TrimmedCount(bits, count, value);
}

void BranchEventBits_t::Print(std::ostream& out) const
{
    out << "Relative Branch|BITS=0x";
    WriteHexByte(out, bits);
    out << '\n';
}

BranchEventGap_t::BranchEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason)
    : BranchEvent_t(kEventPcGap, opcodeIndex, pagePosition, bitOffset), reason(reason)
{
}

void BranchEventGap_t::Print(std::ostream& out) const
{
    // No space separates the parts: reason 2 prints "PC Trace Gap(Loss of trace data)", and reason
    // 0 adds nothing after "Gap".
    out << "PC Trace Gap" << GapReasonText(reason) << '\n';
}

}  // namespace q8x
