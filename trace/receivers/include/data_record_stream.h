// The record stream a data source writes into a decoder's buffer on each
// SeekReadTraceData, in one place: the record types, where their fields sit,
// a writer for the data sources and a reader for the decoders. Every side
// that writes or reads these records goes through this header, so that no
// two copies of the layout can drift apart.
//
// A record is a type byte, a 32-bit little-endian length field and the
// payload, which starts at byte 5. A closing record (6, more data follows;
// 7, end of the data) is its type byte alone, and each buffer ends with one.
//
//   type  payload after the 5-byte head
//   0     error: `length` bytes
//   1     resynchronise: 8 bytes
//   2     position: u32 position, 4 more bytes
//   3     data: u32 element count n, n elements, then, for every element
//         format but nibble words, a 4-byte trailer
//   4, 8  receiver: the leading payload (the sample-format size), u16
//         increment, 4 bytes
//   5     pattern: u16 increment, u64 repeat count, u32 item count k, k
//         items (a byte each for byte-wide elements, else two), 4-byte trailer
//   9     skip: `length` bytes
//   other unknown: `length` bytes
//
// Only the standard library: the outside data-source stand-ins, the
// decoders and their test sources include it alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {

enum DataRecordType : std::uint8_t {
    DataRecordError = 0,
    DataRecordResync = 1,
    DataRecordPosition = 2,
    DataRecordData = 3,
    DataRecordReceiver = 4,
    DataRecordPattern = 5,
    DataRecordMore = 6,  // end of this buffer: read on with DataSeekNext
    DataRecordEnd = 7,   // end of the trace data
    DataRecordReceiverAux = 8,  // laid out as DataRecordReceiver; the reader tells the two apart
    DataRecordSkip = 9,
};

constexpr std::uint32_t kDataRecordLengthOffset = 1;
constexpr std::uint32_t kDataRecordHeadBytes = 5;
constexpr std::uint32_t kClosingRecordBytes = 1;
constexpr std::uint32_t kResyncPayloadBytes = 8;
constexpr std::uint32_t kPositionPayloadBytes = 8;
constexpr std::uint32_t kDataCountBytes = 4;
constexpr std::uint32_t kDataTrailerBytes = 4;
constexpr std::uint32_t kReceiverTailBytes = 6;   // u16 increment and 4 bytes, after the leading payload
constexpr std::uint32_t kPatternFieldBytes = 14;  // u16 increment, u64 repeat count, u32 item count
constexpr std::uint32_t kPatternRepeatOffset = 2;
constexpr std::uint32_t kPatternCountOffset = 10;

// How the elements of data and pattern records are laid out, and how the
// bytes of a capture become elements. The width code is the one the readers
// of pin-sampled system trace name: 0 16-bit words of four nibbles (the
// first in bits 15-12) without trailer, 1 one byte an element, 2 one 16-bit
// word an element. A capture holds its nibbles low half of a byte first.
class DataElementFormat {
public:
    enum Kind : std::uint8_t {
        kNibbleWords,  // width code 0: four 4-bit samples a 16-bit word
        kNibbles,      // width code 1: one 4-bit sample a byte
        kBytes,        // width code 1: bytes of the capture as they are
        kWords,        // width code 2: 16-bit samples
    };

    constexpr explicit DataElementFormat(Kind kind) : kind_(kind) {}

    // The format of the sample width a decoder passes to its data source's
    // Init: below 3 bits nibble words, up to 4 nibbles, up to 8 bytes, up to
    // 16 words; wider trace (the Arm decoders' 32) is a byte stream.
    static constexpr DataElementFormat ForSampleBits(std::uint32_t sampleBits)
    {
        return DataElementFormat(sampleBits < 3    ? kNibbleWords
                                 : sampleBits <= 4 ? kNibbles
                                 : sampleBits <= 8 ? kBytes
                                 : sampleBits <= 16 ? kWords
                                                    : kBytes);
    }
    // The format a reader of pin-sampled system trace takes for its width
    // code (anything above 1 is 2); code 1 is the byte-wide elements.
    static constexpr DataElementFormat ForWidthCode(std::uint32_t widthCode)
    {
        return DataElementFormat(widthCode == 0 ? kNibbleWords : widthCode == 1 ? kBytes : kWords);
    }

    constexpr Kind GetKind() const { return kind_; }
    constexpr std::uint32_t WidthCode() const { return kind_ == kNibbleWords ? 0 : kind_ == kWords ? 2 : 1; }
    constexpr std::uint32_t ElementBytes() const { return WidthCode() == 1 ? 1 : 2; }
    constexpr std::uint32_t TrailerBytes() const { return kind_ == kNibbleWords ? 0 : kDataTrailerBytes; }
    // The payload of a data record of that many elements, of a pattern
    // record of that many items.
    constexpr std::uint64_t DataPayloadBytes(std::uint64_t count) const
    {
        return kDataCountBytes + count * ElementBytes() + TrailerBytes();
    }
    constexpr std::uint64_t PatternPayloadBytes(std::uint64_t items) const
    {
        return kPatternFieldBytes + items * ElementBytes() + kDataTrailerBytes;
    }
    // Elements made of a capture's bytes, and the capture bytes an element
    // takes (a whole byte holds two nibble elements).
    constexpr std::uint32_t ElementsOfCaptureBytes(std::uint32_t bytes) const
    {
        return kind_ == kNibbles ? bytes * 2 : kind_ == kBytes ? bytes : (bytes + 1) / 2;
    }
    constexpr std::uint32_t CaptureBytesOfElements(std::uint32_t elements) const
    {
        return kind_ == kNibbles ? elements / 2 : kind_ == kBytes ? elements : elements * 2;
    }

private:
    Kind kind_;
};

namespace DataRecordBytes {

inline std::uint16_t U16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline std::uint32_t U32(const std::uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
inline std::uint64_t U64(const std::uint8_t* bytes)
{
    return U32(bytes) | static_cast<std::uint64_t>(U32(bytes + 4)) << 32;
}
inline std::uint8_t* PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    return at + 2;
}
inline std::uint8_t* PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return at + 4;
}
inline std::uint8_t* PutU64(std::uint8_t* at, std::uint64_t value)
{
    return PutU32(PutU32(at, static_cast<std::uint32_t>(value)), static_cast<std::uint32_t>(value >> 32));
}

}  // namespace DataRecordBytes

// Writes records into a buffer of fixed size. Every record but a closing one
// keeps room for the closing record behind it; one that does not fit writes
// nothing and answers false.
class DataRecordWriter {
public:
    DataRecordWriter(std::uint8_t* buffer, std::uint32_t size, DataElementFormat format)
        : buffer_(buffer), size_(buffer == nullptr ? 0 : size), format_(format)
    {
    }

    std::uint32_t Written() const { return written_; }
    DataElementFormat Format() const { return format_; }

    // The elements one more data record can hold.
    std::uint32_t DataRoom() const
    {
        const std::uint64_t fixed = kDataRecordHeadBytes + format_.DataPayloadBytes(0) + kClosingRecordBytes;
        const std::uint32_t left = size_ - written_;
        return left > fixed ? static_cast<std::uint32_t>((left - fixed) / format_.ElementBytes()) : 0;
    }

    bool Resync()
    {
        std::uint8_t* payload = Head(DataRecordResync, kResyncPayloadBytes);
        if (payload != nullptr) std::memset(payload, 0, kResyncPayloadBytes);
        return payload != nullptr;
    }

    bool Position(std::uint32_t position)
    {
        std::uint8_t* payload = Head(DataRecordPosition, kPositionPayloadBytes);
        if (payload != nullptr) DataRecordBytes::PutU32(DataRecordBytes::PutU32(payload, position), 0);
        return payload != nullptr;
    }

    // count elements, each ElementBytes() bytes little-endian as given.
    bool Data(const std::uint8_t* elements, std::uint32_t count)
    {
        std::uint8_t* payload = Head(DataRecordData, format_.DataPayloadBytes(count));
        if (payload == nullptr) return false;
        std::uint8_t* at = DataRecordBytes::PutU32(payload, count);
        const std::uint32_t bytes = count * format_.ElementBytes();
        if (bytes != 0) std::memcpy(at, elements, bytes);
        std::memset(at + bytes, 0, format_.TrailerBytes());
        return true;
    }

    // One data record of as much of the capture's bytes as fits, turned into
    // the format's elements (an odd last byte of a 16-bit format ends in
    // zeros); the capture bytes it took.
    std::uint32_t CaptureData(const std::uint8_t* capture, std::uint32_t byteCount)
    {
        std::uint32_t elements = format_.ElementsOfCaptureBytes(byteCount);
        const std::uint32_t room = DataRoom();
        if (elements > room) {
            // Whole capture bytes only.
            elements = format_.GetKind() == DataElementFormat::kNibbles ? room - room % 2 : room;
        }
        if (elements == 0) return 0;
        std::uint8_t* payload = Head(DataRecordData, format_.DataPayloadBytes(elements));
        if (payload == nullptr) return 0;
        std::uint8_t* at = DataRecordBytes::PutU32(payload, elements);
        const std::uint32_t taken = std::min(byteCount, format_.CaptureBytesOfElements(elements));
        for (std::uint32_t element = 0; element < elements; ++element) {
            switch (format_.GetKind()) {
                case DataElementFormat::kNibbles:
                    *at++ = static_cast<std::uint8_t>(element % 2 ? capture[element / 2] >> 4 : capture[element / 2] & 0xF);
                    break;
                case DataElementFormat::kBytes: *at++ = capture[element]; break;
                case DataElementFormat::kWords:
                case DataElementFormat::kNibbleWords: {
                    const std::uint8_t low = capture[2 * element];
                    const std::uint8_t high = 2 * element + 1 < taken ? capture[2 * element + 1] : 0;
                    const std::uint16_t word =
                        format_.GetKind() == DataElementFormat::kWords
                            ? static_cast<std::uint16_t>(low | high << 8)
                            : static_cast<std::uint16_t>((low & 0xF) << 12 | (low >> 4) << 8 | (high & 0xF) << 4 |
                                                         high >> 4);
                    at = DataRecordBytes::PutU16(at, word);
                    break;
                }
            }
        }
        std::memset(at, 0, format_.TrailerBytes());
        return taken;
    }

    // headerBytes of leading payload (the sample-format size), the increment.
    bool Receiver(DataRecordType type, const std::uint8_t* header, std::uint32_t headerBytes, std::uint16_t increment)
    {
        std::uint8_t* payload = Head(type, std::uint64_t(headerBytes) + kReceiverTailBytes);
        if (payload == nullptr) return false;
        if (headerBytes != 0) std::memcpy(payload, header, headerBytes);
        DataRecordBytes::PutU32(DataRecordBytes::PutU16(payload + headerBytes, increment), 0);
        return true;
    }

    // count items, each ElementBytes() bytes little-endian as given.
    bool Pattern(std::uint16_t increment, std::uint64_t repeats, const std::uint8_t* items, std::uint32_t count)
    {
        std::uint8_t* payload = Head(DataRecordPattern, format_.PatternPayloadBytes(count));
        if (payload == nullptr) return false;
        std::uint8_t* at = DataRecordBytes::PutU32(
            DataRecordBytes::PutU64(DataRecordBytes::PutU16(payload, increment), repeats), count);
        const std::uint32_t bytes = count * format_.ElementBytes();
        if (bytes != 0) std::memcpy(at, items, bytes);
        std::memset(at + bytes, 0, kDataTrailerBytes);
        return true;
    }

    // An error, skip or unknown record: the payload as it is.
    bool Opaque(std::uint8_t type, const std::uint8_t* payload, std::uint32_t length)
    {
        std::uint8_t* at = Head(type, length);
        if (at != nullptr && length != 0) std::memcpy(at, payload, length);
        return at != nullptr;
    }

    // The closing records.
    bool More() { return Close(DataRecordMore); }
    bool End() { return Close(DataRecordEnd); }

private:
    // Writes the head and answers where the payload goes, or null when the
    // record and a closing record after it do not fit.
    std::uint8_t* Head(std::uint8_t type, std::uint64_t payloadBytes)
    {
        const std::uint64_t needed = kDataRecordHeadBytes + payloadBytes + kClosingRecordBytes;
        if (payloadBytes > 0xFFFFFFFFu || needed > size_ - written_) return nullptr;
        std::uint8_t* at = buffer_ + written_;
        at[0] = type;
        DataRecordBytes::PutU32(at + kDataRecordLengthOffset, static_cast<std::uint32_t>(payloadBytes));
        written_ += static_cast<std::uint32_t>(kDataRecordHeadBytes + payloadBytes);
        return at + kDataRecordHeadBytes;
    }

    bool Close(DataRecordType type)
    {
        if (size_ - written_ < kClosingRecordBytes) return false;
        buffer_[written_++] = type;
        return true;
    }

    std::uint8_t* buffer_;
    std::uint32_t size_;
    DataElementFormat format_;
    std::uint32_t written_ = 0;
};

// One record as the reader found it. The fields of its type are set; the
// payload points into the buffer read.
struct DataRecord {
    std::uint8_t type = DataRecordEnd;
    std::uint32_t offset = 0;   // of the type byte in the buffer
    std::uint32_t length = 0;   // the length field; 0 for a closing record
    const std::uint8_t* payload = nullptr;
    std::uint32_t payloadBytes = 0;  // what the record's layout takes after its head
    std::uint32_t position = 0;      // position
    std::uint32_t count = 0;         // data: elements; pattern: items
    const std::uint8_t* elements = nullptr;  // data elements, pattern items, receiver leading payload
    std::uint16_t increment = 0;     // receiver, pattern
    std::uint64_t repeats = 0;       // pattern
};

// Reads the records of one buffer in order. Next answers kRecord for every
// record but the closing ones, kMore and kEnd for those, and kMalformed,
// with a text that says where and why, for a record cut off by the end of
// the bytes, a data record whose length field disagrees with its element
// count, or bytes that run out before a closing record. After kMore, kEnd or
// kMalformed every further call answers the same. TakeCutHeadsAsTypeBytes
// makes it read a record head that the end of the bytes cuts off as the type
// byte alone instead.
class DataRecordReader {
public:
    enum Result { kRecord, kMore, kEnd, kMalformed };

    // receiverHeaderBytes: the leading payload of receiver records (types 4
    // and 8), the sample-format size of the reader.
    DataRecordReader(const std::uint8_t* buffer, std::uint32_t bytes, DataElementFormat format,
                     std::uint32_t receiverHeaderBytes = 0)
        : buffer_(buffer), bytes_(buffer == nullptr ? 0 : bytes), format_(format),
          receiverHeaderBytes_(receiverHeaderBytes)
    {
    }

    // From now on a record whose head the end of the bytes cuts off (fewer
    // than 5 bytes from its type byte) is its type byte alone: a record of
    // length 0 without payload, the next record one byte on. The readers of
    // a serial-wire data source's stream take such a tail so.
    void TakeCutHeadsAsTypeBytes() { cutHeadsAreTypeBytes_ = true; }

    const std::string& Error() const { return error_; }
    // Where the next record starts.
    std::uint32_t Offset() const { return offset_; }

    Result Next(DataRecord& record)
    {
        if (done_) return last_;
        record = DataRecord{};
        record.offset = offset_;
        if (offset_ >= bytes_) return Fail("the records end at byte " + std::to_string(offset_) +
                                           " without an end-of-buffer or end-of-data record");
        record.type = buffer_[offset_];
        if (record.type == DataRecordMore || record.type == DataRecordEnd) {
            offset_ += kClosingRecordBytes;
            done_ = true;
            last_ = record.type == DataRecordMore ? kMore : kEnd;
            return last_;
        }
        const std::uint32_t left = bytes_ - offset_;
        if (left < kDataRecordHeadBytes) {
            if (!cutHeadsAreTypeBytes_) return Fail(Where(record) + " is cut off in its head");
            offset_ += 1;
            return kRecord;
        }
        record.length = DataRecordBytes::U32(buffer_ + offset_ + kDataRecordLengthOffset);
        record.payload = buffer_ + offset_ + kDataRecordHeadBytes;
        const std::uint32_t room = left - kDataRecordHeadBytes;
        std::uint64_t needed = record.length;
        switch (record.type) {
            case DataRecordResync: needed = kResyncPayloadBytes; break;
            case DataRecordPosition: needed = kPositionPayloadBytes; break;
            case DataRecordData:
                if (room < kDataCountBytes) return Fail(Where(record) + " is cut off before its element count");
                record.count = DataRecordBytes::U32(record.payload);
                needed = format_.DataPayloadBytes(record.count);
                if (needed != record.length) {
                    return Fail(Where(record) + " of " + std::to_string(record.count) + " elements needs " +
                                std::to_string(needed) + " bytes of payload; its length field says " +
                                std::to_string(record.length));
                }
                break;
            case DataRecordReceiver:
            case DataRecordReceiverAux: needed = std::uint64_t(receiverHeaderBytes_) + kReceiverTailBytes; break;
            case DataRecordPattern:
                if (room < kPatternFieldBytes) return Fail(Where(record) + " is cut off before its item count");
                record.count = DataRecordBytes::U32(record.payload + kPatternCountOffset);
                needed = format_.PatternPayloadBytes(record.count);
                break;
            default: break;
        }
        if (needed > room) {
            return Fail(Where(record) + " needs " + std::to_string(needed) + " bytes of payload; " +
                        std::to_string(room) + " follow");
        }
        record.payloadBytes = static_cast<std::uint32_t>(needed);
        switch (record.type) {
            case DataRecordPosition: record.position = DataRecordBytes::U32(record.payload); break;
            case DataRecordData: record.elements = record.payload + kDataCountBytes; break;
            case DataRecordReceiver:
            case DataRecordReceiverAux:
                record.elements = record.payload;
                record.increment = DataRecordBytes::U16(record.payload + receiverHeaderBytes_);
                break;
            case DataRecordPattern:
                record.increment = DataRecordBytes::U16(record.payload);
                record.repeats = DataRecordBytes::U64(record.payload + kPatternRepeatOffset);
                record.elements = record.payload + kPatternFieldBytes;
                break;
            default: break;
        }
        offset_ += kDataRecordHeadBytes + record.payloadBytes;
        return kRecord;
    }

private:
    static std::string Where(const DataRecord& record)
    {
        return "the record of type " + std::to_string(record.type) + " at byte " + std::to_string(record.offset);
    }

    Result Fail(const std::string& error)
    {
        error_ = "Malformed trace records: " + error;
        done_ = true;
        last_ = kMalformed;
        return kMalformed;
    }

    const std::uint8_t* buffer_;
    std::uint32_t bytes_;
    DataElementFormat format_;
    std::uint32_t receiverHeaderBytes_;
    bool cutHeadsAreTypeBytes_ = false;
    std::uint32_t offset_ = 0;
    bool done_ = false;
    Result last_ = kRecord;
    std::string error_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
