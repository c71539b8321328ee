// The timing family: sync points, gaps, standard (8-bit) and compressed
// timing packets.
#include <algorithm>
#include <cstdint>
#include <iomanip>

#include "decode_error.h"
#include "event_support.h"
#include "trace_events.h"

namespace q8x {

uint32_t TimingEvent_t::CurrentBit() const
{
    throw decode_error_t::BadInternalEvent;
}

TimingEventSync_t::TimingEventSync_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t id)
    : TimingEvent_t(kEventTimingSync, opcodeIndex, pagePosition, bitOffset), id(id)
{
}

void TimingEventSync_t::Print(std::ostream& out) const
{
    out << "Timing Sync Point|ID=" << std::dec << id << '\n';
}

TimingEventGap_t::TimingEventGap_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint32_t reason)
    : TimingEvent_t(kEventTimingGap, opcodeIndex, pagePosition, bitOffset), reason(reason)
{
}

void TimingEventGap_t::Print(std::ostream& out) const
{
    out << "Timing Gap" << GapReasonText(reason) << '\n';
}

TimingEventBits_t::TimingEventBits_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset, uint8_t bits)
    : TimingEvent_t(kEventTimingBits, opcodeIndex, pagePosition, bitOffset), bits(bits)
{
}

uint32_t TimingEventBits_t::CurrentBit() const
{
    if (index >= count) {
        throw decode_error_t::MissingTimingBits;
    }
    return BitAt(bits, index);
}

void TimingEventBits_t::TrimPadding(uint32_t value)
{
    count = TrimmedCount(bits, count, value);
}

uint32_t TimingEventBits_t::BitsLeft() const
{
    return BitsAfter(count, index);
}

uint32_t TimingEventBits_t::ZeroCount() const
{
    uint32_t zeros = 0;
    for (uint32_t bit = 0; bit < count; ++bit) {
        zeros += 1 - BitAt(bits, bit);
    }
    return zeros;
}

void TimingEventBits_t::Print(std::ostream& out) const
{
    out << "Standard Timing Packet|BITS=0x";
    WriteHexByte(out, bits);
    out << '\n';
}

TimingEventCompressed_t::TimingEventCompressed_t(uint64_t opcodeIndex, uint64_t pagePosition, uint64_t bitOffset,
                                                 uint32_t startValue, uint32_t lead, uint32_t period,
                                                 uint32_t repeat)
    : TimingEvent_t(kEventTimingCompressed, opcodeIndex, pagePosition, bitOffset),
      startValue(startValue),
      lead(lead),
      period(period),
      repeat(repeat)
{
}

uint32_t TimingEventCompressed_t::CurrentBit() const
{
    // Also guards the division: a period of 0 holds no bits.
    if (index >= uint64_t{repeat} * period) {
        throw decode_error_t::MissingTimingBits;
    }
    return index % period < lead ? startValue : 1 - startValue;
}

uint32_t TimingEventCompressed_t::BitsLeft() const
{
    const uint64_t total = uint64_t{repeat} * period;
    return index < total ? static_cast<uint32_t>(std::min<uint64_t>(total - index, UINT32_MAX)) : 0;
}

uint32_t TimingEventCompressed_t::ZeroCount() const
{
    return repeat * (startValue == 1 ? period - lead : lead);
}

void TimingEventCompressed_t::Print(std::ostream& out) const
{
    const uint32_t leadRun = lead;
    const uint32_t restRun = period - lead;
    out << "Compressed Timing Packet|ONE=" << std::dec << (startValue == 1 ? leadRun : restRun) << "|ZERO="
        << std::dec << (startValue == 1 ? restRun : leadRun) << "|SVAL=" << std::dec << startValue << "|RPT="
        << std::dec << repeat << '\n';
}

}  // namespace q8x
