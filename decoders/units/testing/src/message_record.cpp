#include "decode_unit_testing/message_record.h"

namespace DecodeUnitTesting {

MessageRecord::MessageRecord(std::uint8_t master, std::uint8_t channel, std::uint8_t timestamp, std::uint8_t kind)
    : head_{kind, master, channel, timestamp}
{
}

MessageRecord& MessageRecord::Item(std::uint8_t size, std::uint64_t value)
{
    data_.push_back(size);
    for (std::uint8_t i = 0; i < size; ++i) {
        data_.push_back(static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0));
    }
    return *this;
}

MessageRecord& MessageRecord::Words(std::initializer_list<std::uint32_t> words)
{
    for (std::uint32_t word : words) {
        Item(4, word);
    }
    return *this;
}

MessageRecord& MessageRecord::Raw(std::initializer_list<std::uint8_t> bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

MessageRecord& MessageRecord::DataLength(std::uint32_t length)
{
    lengthGiven_ = true;
    length_ = length;
    return *this;
}

std::vector<std::uint8_t> MessageRecord::Bytes() const
{
    std::vector<std::uint8_t> bytes = head_;
    const auto length = lengthGiven_ ? length_ : static_cast<std::uint32_t>(data_.size());
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    }
    bytes.insert(bytes.end(), data_.begin(), data_.end());
    return bytes;
}

std::vector<std::uint8_t> ItmPacketRecord(std::uint8_t port, std::uint32_t header, std::uint32_t payload,
                                          std::uint8_t master, std::uint8_t kind)
{
    std::vector<std::uint8_t> bytes{kind, master, port, 0};
    for (std::uint32_t word : {header, payload}) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

}  // namespace DecodeUnitTesting
