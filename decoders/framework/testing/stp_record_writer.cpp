#include "decoder_testing/stp_record_writer.h"

namespace DecoderTesting {

void StpRecordWriter::Word(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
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

StpRecordWriter& StpRecordWriter::Data(const std::vector<std::uint8_t>& nibbles)
{
    std::vector<std::uint8_t> bytes = nibbles;
    bytes.insert(bytes.end(), 4, 0);
    const auto count = static_cast<std::uint32_t>(nibbles.size());
    return RawData(count, count, bytes);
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
    buffer_.push_back(9);
    Word(bytes);
    buffer_.insert(buffer_.end(), bytes, 0x5A);
    return *this;
}

StpRecordWriter& StpRecordWriter::Bytes(const std::vector<std::uint8_t>& bytes)
{
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace DecoderTesting
