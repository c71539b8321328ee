/*
 * Builds the input records that the decoder units read. A MessageRecord collects size-prefixed
 * items or raw bytes, and Bytes puts the four head bytes and a 32-bit data length in front of
 * them. ItmPacketRecord makes the fixed 12-byte ITM form directly, and PutMessageWords makes words
 * that can be passed to Words. Numbers are written least significant byte first.
 */
#include "decode_unit_testing/message_record.h"

#include <algorithm>

namespace DecodeUnitTesting {

namespace {

// The text's bytes `bytesPerValue` at a time, least significant first.
std::vector<std::uint64_t> PackText(const std::string& text, std::size_t bytesPerValue)
{
    // "abcde" in fours gives 0x64636261 and 0x65: the last value is filled up with zero bytes.
    // bytesPerValue must be 1 to 8, since 0 would never advance and a value holds 64 bits.
    std::vector<std::uint64_t> values;
    for (std::size_t at = 0; at < text.size(); at += bytesPerValue) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytesPerValue && at + i < text.size(); ++i) {
            // The cast to an unsigned byte keeps a character above 0x7F from spreading its sign
            // over the higher bytes.
            value |= std::uint64_t{static_cast<std::uint8_t>(text[at + i])} << (8 * i);
        }
        values.push_back(value);
    }
    return values;
}

}  // namespace

MessageRecord::MessageRecord(std::uint8_t master, std::uint8_t channel, std::uint8_t timestamp, std::uint8_t kind)
    : head_{kind, master, channel, timestamp}
{
}

MessageRecord& MessageRecord::Item(std::uint8_t size, std::uint64_t value)
{
    data_.push_back(size);
    for (std::uint8_t i = 0; i < size; ++i) {
        // Items wider than 8 bytes end in zeros, because shifting a 64-bit value by 64 or more is
        // undefined.
        data_.push_back(static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0));
    }
    return *this;
}

MessageRecord& MessageRecord::Words(const std::vector<std::uint32_t>& words)
{
    for (std::uint32_t word : words) {
        Item(4, word);
    }
    return *this;
}

MessageRecord& MessageRecord::Text(const std::string& text, std::uint8_t itemSize)
{
    for (std::uint64_t value : PackText(text, itemSize)) {
        Item(itemSize, value);
    }
    return *this;
}

MessageRecord& MessageRecord::Raw(const std::vector<std::uint8_t>& bytes)
{
    // No size byte is added, so a test can write items that are incomplete or malformed.
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

MessageRecord& MessageRecord::DataLength(std::uint32_t length)
{
    // A separate flag lets a test give any length, 0 included, even one that disagrees with the
    // data.
    lengthGiven_ = true;
    length_ = length;
    return *this;
}

std::vector<std::uint8_t> MessageRecord::Bytes() const
{
    std::vector<std::uint8_t> bytes = head_;
    // The length is worked out here and not as items are added, so DataLength may be called before
    // or after them.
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

std::vector<std::uint32_t> PutMessageWords(const std::string& text)
{
    constexpr std::uint32_t kPutMessageKind = 0x81;
    constexpr std::size_t kLongestLengthByte = 0xFE;
    // "Hi" gives 0x8102 and then 0x6948. The length byte stops at 254, but longer text is still
    // packed in full.
    std::vector<std::uint32_t> words{kPutMessageKind << 8 |
                                     static_cast<std::uint32_t>(std::min(text.size(), kLongestLengthByte))};
    for (std::uint64_t word : PackText(text, 4)) {
        words.push_back(static_cast<std::uint32_t>(word));
    }
    return words;
}

}  // namespace DecodeUnitTesting
