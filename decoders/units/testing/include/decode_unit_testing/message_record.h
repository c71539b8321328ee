// Builds the routed message records that decode units read: kind byte,
// master, channel, low byte of the time stamp, the 32-bit data length, then
// the data items, each a size byte and that many value bytes, least
// significant first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder_records.h"

namespace DecodeUnitTesting {

class MessageRecord {
public:
    explicit MessageRecord(std::uint8_t master, std::uint8_t channel = 0, std::uint8_t timestamp = 0,
                           std::uint8_t kind = Qx::Kel::Trace::kRecordMessage);

    // An item of `size` value bytes.
    MessageRecord& Item(std::uint8_t size, std::uint64_t value);
    // 32-bit items, one per word.
    MessageRecord& Words(const std::vector<std::uint32_t>& words);
    // The text in items of `itemSize` bytes (1 to 8), the last one padded
    // with NUL bytes, as the target's message library writes whole items.
    MessageRecord& Text(const std::string& text, std::uint8_t itemSize = 4);
    // Bytes after the items as they are (counted in the data length).
    MessageRecord& Raw(const std::vector<std::uint8_t>& bytes);
    // Writes this data length instead of the items' byte count.
    MessageRecord& DataLength(std::uint32_t length);

    std::vector<std::uint8_t> Bytes() const;

private:
    std::vector<std::uint8_t> head_;
    std::vector<std::uint8_t> data_;
    bool lengthGiven_ = false;
    std::uint32_t length_ = 0;
};

// The routed record of one ITM packet as the ITM units read it: kind,
// master, port (the channel), a byte not read, the header byte and the
// payload as 32-bit words.
std::vector<std::uint8_t> ItmPacketRecord(std::uint8_t port, std::uint32_t header, std::uint32_t payload,
                                          std::uint8_t master, std::uint8_t kind = Qx::Kel::Trace::kRecordMessage);

// The words of a target's software message of kind PutMSG (0x81) carrying
// the text: the header with the text's length in its low byte (never 0xFF,
// which would announce a length word), then the text four bytes a word, least
// significant first, the last word padded with NUL bytes.
std::vector<std::uint32_t> PutMessageWords(const std::string& text);

}  // namespace DecodeUnitTesting
