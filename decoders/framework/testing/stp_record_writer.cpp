/*
 * Builds a buffer of data records through chained calls. Most methods work out the size of their
 * record and let Append run a DataRecordWriter on the end of the buffer, so the layout is the
 * writer's own. RawData and Bytes bypass that writer and append what they are given, which lets a
 * test create input that the writer would not produce.
 */
#include "decoder_testing/stp_record_writer.h"

#include <stdexcept>

namespace DecoderTesting {

namespace {

using Qx::Kel::Trace::DataElementFormat;
using Qx::Kel::Trace::DataRecordWriter;
using Qx::Kel::Trace::kDataRecordHeadBytes;

// Also handed to the writer for records without elements, such as Resync or End, since its
// constructor wants a format.
constexpr DataElementFormat kByteElements = DataElementFormat::ForWidthCode(1);

// The elements as the record holds them: a byte each, or 16-bit words least
// significant byte first.
std::vector<std::uint8_t> ElementBytes(DataElementFormat format, const std::vector<std::uint16_t>& elements)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t element : elements) {
        // With two-byte elements 0x1234 becomes 34 12; with one-byte elements the high byte is
        // dropped and 34 remains.
        bytes.push_back(static_cast<std::uint8_t>(element));
        if (format.ElementBytes() == 2) bytes.push_back(static_cast<std::uint8_t>(element >> 8));
    }
    return bytes;
}

}  // namespace

// Grows the buffer by the record and the closing room, lets write fill that tail, then cuts off
// what was not used. recordBytes must cover head and payload.
template <typename Write>
StpRecordWriter& StpRecordWriter::Append(DataElementFormat format, std::uint64_t recordBytes, Write write)
{
    const std::size_t start = buffer_.size();
    // The writer keeps room for a closing record behind every record.
    buffer_.resize(start + recordBytes + Qx::Kel::Trace::kClosingRecordBytes);
    // The pointer is taken after the resize, which may have moved the buffer. The write function
    // must not touch buffer_ itself.
    DataRecordWriter writer(buffer_.data() + start, static_cast<std::uint32_t>(buffer_.size() - start), format);
    // A refusal means the size computed by the caller and the size the writer needs disagree,
    // which is an error in the test code, not in its data.
    if (!write(writer)) throw std::logic_error("StpRecordWriter: the record does not fit its own size");
    // Removes the spare closing room, so the next record starts directly behind this one.
    buffer_.resize(start + writer.Written());
    return *this;
}

StpRecordWriter& StpRecordWriter::Error(std::uint32_t bytes)
{
    return Opaque(Qx::Kel::Trace::DataRecordError, bytes);
}

StpRecordWriter& StpRecordWriter::Resync()
{
    return Append(kByteElements, kDataRecordHeadBytes + Qx::Kel::Trace::kResyncPayloadBytes,
                  [](DataRecordWriter& writer) { return writer.Resync(); });
}

StpRecordWriter& StpRecordWriter::Position(std::uint32_t position)
{
    return Append(kByteElements, kDataRecordHeadBytes + Qx::Kel::Trace::kPositionPayloadBytes,
                  [position](DataRecordWriter& writer) { return writer.Position(position); });
}

StpRecordWriter& StpRecordWriter::Data(const std::vector<std::uint8_t>& elements)
{
    // Widened to 16 bits to share the path of Samples, which narrows the elements to bytes again
    // for width code 1.
    return Samples(1, std::vector<std::uint16_t>(elements.begin(), elements.end()));
}

StpRecordWriter& StpRecordWriter::Samples(std::uint32_t widthCode, const std::vector<std::uint16_t>& elements)
{
    const DataElementFormat format = DataElementFormat::ForWidthCode(widthCode);
    const std::vector<std::uint8_t> bytes = ElementBytes(format, elements);
    // The writer is told the number of elements, not of bytes; the two differ for 16-bit elements.
    const auto count = static_cast<std::uint32_t>(elements.size());
    return Append(format, kDataRecordHeadBytes + format.DataPayloadBytes(count),
                  [&bytes, count](DataRecordWriter& writer) { return writer.Data(bytes.data(), count); });
}

StpRecordWriter& StpRecordWriter::Receiver(std::uint8_t type, const std::vector<std::uint8_t>& header,
                                           std::uint16_t increment)
{
    const auto headerBytes = static_cast<std::uint32_t>(header.size());
    return Append(kByteElements, kDataRecordHeadBytes + headerBytes + Qx::Kel::Trace::kReceiverTailBytes,
                  [&](DataRecordWriter& writer) {
                      return writer.Receiver(static_cast<Qx::Kel::Trace::DataRecordType>(type), header.data(),
                                             headerBytes, increment);
                  });
}

StpRecordWriter& StpRecordWriter::Pattern(std::uint32_t widthCode, std::uint16_t increment, std::uint64_t repeats,
                                          const std::vector<std::uint16_t>& items)
{
    const DataElementFormat format = DataElementFormat::ForWidthCode(widthCode);
    const std::vector<std::uint8_t> bytes = ElementBytes(format, items);
    const auto count = static_cast<std::uint32_t>(items.size());
    // Capturing by reference is fine here because Append runs the function before it returns,
    // while bytes is still alive.
    return Append(format, kDataRecordHeadBytes + format.PatternPayloadBytes(count), [&](DataRecordWriter& writer) {
        return writer.Pattern(increment, repeats, bytes.data(), count);
    });
}

StpRecordWriter& StpRecordWriter::RawData(std::uint32_t length, std::uint32_t count,
                                          const std::vector<std::uint8_t>& bytes)
{
    // Writes the type, then length and count least significant byte first, and checks neither
    // against the bytes. RawData(5, 1, {0xAA}) appends the type byte, 05 00 00 00, 01 00 00 00 and
    // AA.
    buffer_.push_back(Qx::Kel::Trace::DataRecordData);
    for (const std::uint32_t word : {length, count}) {
        for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    return Bytes(bytes);
}

StpRecordWriter& StpRecordWriter::More()
{
    // The size is 0 because a closing record fits in the room that Append adds in any case. End
    // does the same.
    return Append(kByteElements, 0, [](DataRecordWriter& writer) { return writer.More(); });
}

StpRecordWriter& StpRecordWriter::End()
{
    return Append(kByteElements, 0, [](DataRecordWriter& writer) { return writer.End(); });
}

// bytes counts the payload alone; the record takes kDataRecordHeadBytes more in the buffer.
StpRecordWriter& StpRecordWriter::Skip(std::uint32_t bytes)
{
    return Opaque(Qx::Kel::Trace::DataRecordSkip, bytes);
}

StpRecordWriter& StpRecordWriter::Opaque(std::uint8_t type, std::uint32_t length)
{
    const std::vector<std::uint8_t> payload(length, 0x5A);
    // Added in 64 bits, so a length close to the 32-bit limit does not wrap to a tiny record.
    return Append(kByteElements, std::uint64_t(kDataRecordHeadBytes) + length,
                  [&](DataRecordWriter& writer) { return writer.Opaque(type, payload.data(), length); });
}

StpRecordWriter& StpRecordWriter::PadTo(std::size_t offset)
{
    // offset is absolute in the buffer. A gap must be zero or have room for a record head; a gap
    // of just the head becomes a Skip with no payload. Testing for an offset behind the end first
    // keeps the subtractions from wrapping.
    if (offset < buffer_.size() || (offset > buffer_.size() && offset - buffer_.size() < kDataRecordHeadBytes)) {
        throw std::logic_error("StpRecordWriter::PadTo: no record fits the gap");
    }
    if (offset > buffer_.size()) Skip(static_cast<std::uint32_t>(offset - buffer_.size() - kDataRecordHeadBytes));
    return *this;
}

StpRecordWriter& StpRecordWriter::Bytes(const std::vector<std::uint8_t>& bytes)
{
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace DecoderTesting
