// Builds the record buffers a data source delivers to the system-trace
// decoders: records of a type byte, a 32-bit little-endian length and the
// payload. The STP version 2 decoder reads nibbles one a byte (Data); the
// pin-sample packet manager reads the element widths of its width codes
// (Samples) and the records around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DecoderTesting {

class StpRecordWriter {
public:
    StpRecordWriter& Error(std::uint32_t bytes);  // type 0 with that many bytes of payload
    StpRecordWriter& Resync();  // type 1
    // Type 2 as the STP version 2 decoder reads it: the word in the length
    // field, 0 meaning the end of the data.
    StpRecordWriter& Position(std::uint32_t word);
    // Type 2 as the packet manager reads it: length 8, the position, 4 bytes.
    StpRecordWriter& SamplePosition(std::uint32_t position);
    // Type 3: the nibble count as length and as first word, the nibbles
    // (one a byte), a 4-byte trailer.
    StpRecordWriter& Data(const std::vector<std::uint8_t>& nibbles);
    // Type 3 for a packet manager of the width code: the element count as
    // length and as first word, the elements (16-bit words at width codes 0
    // and 2, bytes at 1), a 4-byte trailer at width codes 1 and 2.
    StpRecordWriter& Samples(std::uint32_t widthCode, const std::vector<std::uint16_t>& elements);
    // Type 4 or 8: the leading payload, the 16-bit increment, 4 bytes.
    StpRecordWriter& Receiver(std::uint8_t type, const std::vector<std::uint8_t>& header, std::uint16_t increment);
    // Type 5: the increment, the repeat count, the item count, the items (a
    // byte each at width code 1, else two), a 4-byte trailer.
    StpRecordWriter& Pattern(std::uint32_t widthCode, std::uint16_t increment, std::uint64_t repeats,
                             const std::vector<std::uint16_t>& items);
    // Type 3 with the length field and nibble count a test chooses and the
    // bytes that follow as they are.
    StpRecordWriter& RawData(std::uint32_t length, std::uint32_t nibbleCount, const std::vector<std::uint8_t>& bytes);
    StpRecordWriter& More();  // type 6, the type byte alone
    StpRecordWriter& End();  // type 7, the type byte alone
    StpRecordWriter& Skip(std::uint32_t bytes);  // type 9 with that many bytes of payload
    // Any type, unknown ones included: the length and that many bytes.
    StpRecordWriter& Opaque(std::uint8_t type, std::uint32_t length);
    // Skip records up to the offset, so that the next record starts there
    // (a record cut by the end of the room, say). The gap must be 0 or at
    // least a record head.
    StpRecordWriter& PadTo(std::size_t offset);
    StpRecordWriter& Bytes(const std::vector<std::uint8_t>& bytes);  // anything, garbage included

    const std::vector<std::uint8_t>& buffer() const { return buffer_; }

private:
    void Word(std::uint32_t value);
    void Half(std::uint16_t value);

    std::vector<std::uint8_t> buffer_;
};

}  // namespace DecoderTesting
