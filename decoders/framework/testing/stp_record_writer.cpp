#include "decoder_testing/stp_record_writer.h"

#include <stdexcept>

namespace DecoderTesting {

void StpRecordWriter::Word(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void StpRecordWriter::Half(std::uint16_t value)
{
    buffer_.push_back(static_cast<std::uint8_t>(value));
    buffer_.push_back(static_cast<std::uint8_t>(value >> 8));
}

StpRecordWriter& StpRecordWriter::Error(std::uint32_t bytes)
{
    return Opaque(0, bytes);
}

StpRecordWriter& StpRecordWriter::Resync()
{
    buffer_.push_back(1);
    Word(8);
    buffer_.insert(buffer_.end(), 8, 0);
    return *this;
}

StpRecordWriter& StpRecordWriter::Position(std::uint32_t word)
{
    buffer_.push_back(2);
    Word(word);
    buffer_.insert(buffer_.end(), 8, 0);
    return *this;
}

StpRecordWriter& StpRecordWriter::SamplePosition(std::uint32_t position)
{
    buffer_.push_back(2);
    Word(8);
    Word(position);
    Word(0);
    return *this;
}

StpRecordWriter& StpRecordWriter::Data(const std::vector<std::uint8_t>& nibbles)
{
    return Samples(1, std::vector<std::uint16_t>(nibbles.begin(), nibbles.end()));
}

StpRecordWriter& StpRecordWriter::Samples(std::uint32_t widthCode, const std::vector<std::uint16_t>& elements)
{
    const auto count = static_cast<std::uint32_t>(elements.size());
    buffer_.push_back(3);
    Word(count);
    Word(count);
    for (const std::uint16_t element : elements) {
        if (widthCode == 1) {
            buffer_.push_back(static_cast<std::uint8_t>(element));
        } else {
            Half(element);
        }
    }
    if (widthCode != 0) Word(0);
    return *this;
}

StpRecordWriter& StpRecordWriter::Receiver(std::uint8_t type, const std::vector<std::uint8_t>& header,
                                           std::uint16_t increment)
{
    buffer_.push_back(type);
    Word(static_cast<std::uint32_t>(header.size() + 6));
    Bytes(header);
    Half(increment);
    Word(0);
    return *this;
}

StpRecordWriter& StpRecordWriter::Pattern(std::uint32_t widthCode, std::uint16_t increment, std::uint64_t repeats,
                                          const std::vector<std::uint16_t>& items)
{
    const std::uint32_t itemBytes = widthCode == 1 ? 1 : 2;
    buffer_.push_back(5);
    Word(static_cast<std::uint32_t>(14 + items.size() * itemBytes + 4));
    Half(increment);
    Word(static_cast<std::uint32_t>(repeats));
    Word(static_cast<std::uint32_t>(repeats >> 32));
    Word(static_cast<std::uint32_t>(items.size()));
    for (const std::uint16_t item : items) {
        if (itemBytes == 1) {
            buffer_.push_back(static_cast<std::uint8_t>(item));
        } else {
            Half(item);
        }
    }
    Word(0);
    return *this;
}

StpRecordWriter& StpRecordWriter::RawData(std::uint32_t length, std::uint32_t nibbleCount,
                                          const std::vector<std::uint8_t>& bytes)
{
    buffer_.push_back(3);
    Word(length);
    Word(nibbleCount);
    return Bytes(bytes);
}

StpRecordWriter& StpRecordWriter::More()
{
    buffer_.push_back(6);
    return *this;
}

StpRecordWriter& StpRecordWriter::End()
{
    buffer_.push_back(7);
    return *this;
}

StpRecordWriter& StpRecordWriter::Skip(std::uint32_t bytes)
{
    return Opaque(9, bytes);
}

StpRecordWriter& StpRecordWriter::Opaque(std::uint8_t type, std::uint32_t length)
{
    buffer_.push_back(type);
    Word(length);
    buffer_.insert(buffer_.end(), length, 0x5A);
    return *this;
}

StpRecordWriter& StpRecordWriter::PadTo(std::size_t offset)
{
    if (offset < buffer_.size() || (offset > buffer_.size() && offset - buffer_.size() < 5)) {
        throw std::logic_error("StpRecordWriter::PadTo: no record fits the gap");
    }
    if (offset > buffer_.size()) Skip(static_cast<std::uint32_t>(offset - buffer_.size() - 5));
    return *this;
}

StpRecordWriter& StpRecordWriter::Bytes(const std::vector<std::uint8_t>& bytes)
{
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace DecoderTesting
