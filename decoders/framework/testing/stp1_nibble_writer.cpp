/*
 * Builds test streams by appending to a buffer through chained calls. Stp1NibbleWriter collects
 * nibbles, one per entry, and hands them out either that way or packed four to a 16-bit word.
 * SidebandWriter composes 16-bit words and stores them as bytes.
 */
#include "decoder_testing/stp1_nibble_writer.h"

namespace DecoderTesting {

namespace {

// Gives 0, 1, 2 and 3 for 1, 2, 4 and 8 bytes. Use just these sizes, so that the opcode agrees
// with the payload length the callers write.
std::uint8_t SizeIndex(std::uint32_t bytes)
{
    return bytes >= 8 ? 3 : bytes >= 4 ? 2 : bytes >= 2 ? 1 : 0;
}

}  // namespace

Stp1NibbleWriter& Stp1NibbleWriter::Nibble(std::uint8_t nibble)
{
    nibbles_.push_back(nibble & 0xF);
    return *this;
}

Stp1NibbleWriter& Stp1NibbleWriter::Nibbles(std::uint32_t count, std::uint64_t value)
{
    // Most significant nibble first: Nibbles(2, 0xA5) appends A, then 5. A count above 16 would
    // shift by more than the value's 64 bits.
    for (std::uint32_t i = count; i > 0; --i) Nibble(static_cast<std::uint8_t>(value >> (4 * (i - 1))));
    return *this;
}

Stp1NibbleWriter& Stp1NibbleWriter::Nulls(std::uint32_t count)
{
    nibbles_.insert(nibbles_.end(), count, 0);
    return *this;
}

Stp1NibbleWriter& Stp1NibbleWriter::Master8(std::uint8_t master)
{
    return Nibble(1).Nibbles(2, master);
}

Stp1NibbleWriter& Stp1NibbleWriter::Channel8(std::uint8_t channel)
{
    return Nibble(3).Nibbles(2, channel);
}

Stp1NibbleWriter& Stp1NibbleWriter::MasterError(std::uint8_t code)
{
    return Nibble(2).Nibbles(2, code);
}

Stp1NibbleWriter& Stp1NibbleWriter::Data(std::uint32_t bytes, std::uint64_t value)
{
    // Data(2, 0x1234) appends 5 1 2 3 4.
    return Nibble(4 + SizeIndex(bytes)).Nibbles(2 * bytes, value);
}

Stp1NibbleWriter& Stp1NibbleWriter::DataMts(std::uint32_t bytes, std::uint64_t value, std::uint8_t timestamp)
{
    return Nibble(8 + SizeIndex(bytes)).Nibbles(2 * bytes, value).Nibbles(2, timestamp);
}

Stp1NibbleWriter& Stp1NibbleWriter::TimestampScale(std::uint8_t scale)
{
    return Nibble(14).Nibble(scale);
}

Stp1NibbleWriter& Stp1NibbleWriter::AlignmentMarker(std::uint32_t nulls, std::uint8_t id, std::uint8_t k)
{
    // AlignmentMarker(3, 1, 2) appends 0 0 0 F F 0 0 1 0 2; k keeps its low three bits.
    return Nulls(nulls).Nibble(0xF).Nibble(0xF).Nibble(0).Nibbles(4, (static_cast<std::uint32_t>(id) << 8) | (k & 7));
}

std::vector<std::uint16_t> Stp1NibbleWriter::Elements() const
{
    return std::vector<std::uint16_t>(nibbles_.begin(), nibbles_.end());
}

std::vector<std::uint16_t> Stp1NibbleWriter::Words() const
{
    // Rounds up, so a partly filled last word is kept and padded with zeros. The first nibble goes
    // to the top: 1 2 3 4 5 gives 0x1234 0x5000.
    std::vector<std::uint16_t> words((nibbles_.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < nibbles_.size(); ++i)
        words[i / 4] |= static_cast<std::uint16_t>(nibbles_[i] << (12 - 4 * (i % 4)));
    return words;
}

SidebandWriter& SidebandWriter::Word(std::uint16_t word)
{
    // Low byte first, whatever the host's byte order.
    bytes_.push_back(static_cast<std::uint8_t>(word));
    bytes_.push_back(static_cast<std::uint8_t>(word >> 8));
    return *this;
}

SidebandWriter& SidebandWriter::Bitmap(std::uint16_t ticks)
{
    return Word(0x8000 | (ticks & 0x7FFF));
}

SidebandWriter& SidebandWriter::Idle(std::uint16_t count)
{
    return Word(count & 0x7FF);
}

SidebandWriter& SidebandWriter::Timestamp(std::uint8_t id, std::uint64_t ticks, bool notEarlier)
{
    Word(static_cast<std::uint16_t>((notEarlier ? 0x3000 : 0x2000) | (id << 4)));
    // Sends the low 45 bits as three groups of 15, highest first: 0x8001 becomes 0, 1, 1. Bit 15
    // stays clear, which keeps these words distinct from a Bitmap word.
    for (int shift = 30; shift >= 0; shift -= 15) Word(static_cast<std::uint16_t>((ticks >> shift) & 0x7FFF));
    return *this;
}

SidebandWriter& SidebandWriter::Event(std::uint8_t kind, std::uint8_t code)
{
    // Event(1, 0x20) gives 0x0920.
    return Word(static_cast<std::uint16_t>(0x0800 | ((kind & 3) << 8) | code));
}

}  // namespace DecoderTesting
