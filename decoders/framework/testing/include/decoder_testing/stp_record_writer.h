// Builds the record buffers a data source delivers to the system-trace
// decoders: records of a type byte, a 32-bit little-endian length and the
// payload.
#pragma once

#include <cstdint>
#include <vector>

namespace DecoderTesting {

class StpRecordWriter {
public:
    StpRecordWriter& Resync();  // type 1
    StpRecordWriter& Position(std::uint32_t word);  // type 2; 0 means the end of the data
    // Type 3: the nibble count as length and as first word, the nibbles
    // (one a byte), a 4-byte trailer.
    StpRecordWriter& Data(const std::vector<std::uint8_t>& nibbles);
    // Type 3 with the length field and nibble count a test chooses and the
    // bytes that follow as they are.
    StpRecordWriter& RawData(std::uint32_t length, std::uint32_t nibbleCount, const std::vector<std::uint8_t>& bytes);
    StpRecordWriter& More();  // type 6, the type byte alone
    StpRecordWriter& End();  // type 7, the type byte alone
    StpRecordWriter& Skip(std::uint32_t bytes);  // type 9 with that many bytes of payload
    StpRecordWriter& Bytes(const std::vector<std::uint8_t>& bytes);  // anything, garbage included

    const std::vector<std::uint8_t>& buffer() const { return buffer_; }

private:
    void Word(std::uint32_t value);

    std::vector<std::uint8_t> buffer_;
};

}  // namespace DecoderTesting
