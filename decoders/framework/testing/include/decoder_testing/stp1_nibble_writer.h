// Builds STP version 1 nibble streams as a pin-sampled capture holds them,
// one nibble per element, every field most significant nibble first; and
// the sideband words a receiver writes beside such a capture.
#pragma once

#include <cstdint>
#include <vector>

namespace DecoderTesting {

class Stp1NibbleWriter {
public:
    Stp1NibbleWriter& Nibble(std::uint8_t nibble);
    // count nibbles of the value, most significant first.
    Stp1NibbleWriter& Nibbles(std::uint32_t count, std::uint64_t value);
    Stp1NibbleWriter& Nulls(std::uint32_t count);

    Stp1NibbleWriter& Master8(std::uint8_t master);
    Stp1NibbleWriter& Channel8(std::uint8_t channel);
    Stp1NibbleWriter& MasterError(std::uint8_t code);
    // A data packet of 1, 2, 4 or 8 bytes (D8 to D64).
    Stp1NibbleWriter& Data(std::uint32_t bytes, std::uint64_t value);
    // The same with marker and timestamp (D8MTS to D64MTS): it ends the message.
    Stp1NibbleWriter& DataMts(std::uint32_t bytes, std::uint64_t value, std::uint8_t timestamp);
    Stp1NibbleWriter& TimestampScale(std::uint8_t scale);  // opcode 14 and the scale nibble
    // A sideband alignment marker: `nulls` NULLs, F, F, 0 and the word of
    // the id (upper 8 bits) and k (low 3 bits).
    Stp1NibbleWriter& AlignmentMarker(std::uint32_t nulls, std::uint8_t id, std::uint8_t k);

    const std::vector<std::uint8_t>& nibbles() const { return nibbles_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(nibbles_.size()); }
    // One element per nibble, as Samples of width code 1 takes them.
    std::vector<std::uint16_t> Elements() const;
    // Four nibbles a 16-bit word, the first in bits 15-12, padded with NULLs
    // (width code 0, the form of sideband captures).
    std::vector<std::uint16_t> Words() const;

private:
    std::vector<std::uint8_t> nibbles_;
};

// The receiver's sideband stream: 16-bit words, little-endian.
class SidebandWriter {
public:
    // 15 ticks, bit 0 first; a set bit a captured sample.
    SidebandWriter& Bitmap(std::uint16_t ticks);
    SidebandWriter& Idle(std::uint16_t count);  // 15 × count ticks without samples
    // A 45-bit timestamp with its 8-bit id; notEarlier: "not earlier than"
    // (0x3), else "not later than" (0x2).
    SidebandWriter& Timestamp(std::uint8_t id, std::uint64_t ticks, bool notEarlier);
    SidebandWriter& Event(std::uint8_t kind, std::uint8_t code);
    SidebandWriter& Word(std::uint16_t word);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace DecoderTesting
