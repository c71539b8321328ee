// Builds the record buffers a data source delivers to the decoders, through
// the shared writer of data_record_stream.h for every well-formed record,
// and by hand only for the damaged ones a test needs (RawData, Opaque,
// Bytes). The STP version 2 decoder reads nibbles one a byte (Data); the
// pin-sample packet manager reads the element widths of its width codes
// (Samples); the byte-stream decoders read bytes (Data too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data_record_stream.h"

namespace DecoderTesting {

class StpRecordWriter {
public:
    StpRecordWriter& Error(std::uint32_t bytes);  // type 0 with that many bytes of payload
    StpRecordWriter& Resync();  // type 1
    StpRecordWriter& Position(std::uint32_t position);  // type 2
    // Type 3 of one byte an element: STP nibbles one a byte, or raw trace
    // bytes.
    StpRecordWriter& Data(const std::vector<std::uint8_t>& elements);
    // Type 3 for a packet manager of the width code: 16-bit words at width
    // codes 0 and 2, bytes at 1.
    StpRecordWriter& Samples(std::uint32_t widthCode, const std::vector<std::uint16_t>& elements);
    // Type 4 or 8: the leading payload, the 16-bit increment, 4 bytes.
    StpRecordWriter& Receiver(std::uint8_t type, const std::vector<std::uint8_t>& header, std::uint16_t increment);
    // Type 5 for a packet manager of the width code.
    StpRecordWriter& Pattern(std::uint32_t widthCode, std::uint16_t increment, std::uint64_t repeats,
                             const std::vector<std::uint16_t>& items);
    // Type 3 with the length field and count a test chooses and the bytes
    // that follow as they are: a record that breaks the layout.
    StpRecordWriter& RawData(std::uint32_t length, std::uint32_t count, const std::vector<std::uint8_t>& bytes);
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
    // Runs write over a shared writer of the format with room for one record
    // of recordBytes in all, and keeps what it wrote.
    template <typename Write>
    StpRecordWriter& Append(Qx::Kel::Trace::DataElementFormat format, std::uint64_t recordBytes, Write write);

    std::vector<std::uint8_t> buffer_;
};

}  // namespace DecoderTesting
