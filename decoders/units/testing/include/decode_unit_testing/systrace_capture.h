// The messages of a generated system-trace capture, written as an STP
// version 2 nibble stream: per message a master packet when the master
// changes (or when a message without a channel follows one with a channel),
// a channel packet when it has one that is not the current one, its words
// as 32-bit data packets and a timestamp on the last, which ends the
// message.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder_testing/stp_nibble_writer.h"

namespace DecodeUnitTesting {

class SystraceCapture {
public:
    // The channel of a message written without a channel packet (the routed
    // record's "no channel").
    static constexpr std::uint16_t kNoChannel = 0x100;

    struct Message {
        std::uint8_t master;
        std::uint16_t channel;  // 0 to 255, or kNoChannel
        std::vector<std::uint32_t> words;  // at least one
    };

    // Throws std::invalid_argument for a message without words.
    SystraceCapture& Add(std::uint8_t master, std::uint16_t channel, std::vector<std::uint32_t> words);

    const std::vector<Message>& Messages() const { return messages_; }
    // The end of message i is stamped (i + 1) × kTimestampStep.
    static constexpr std::uint64_t kTimestampStep = 0x10;

    // STP version 2: synchronisation, version packet (natural binary
    // timestamps), the messages.
    DecoderTesting::StpNibbleWriter Stp2() const;

private:
    std::vector<Message> messages_;
};

}  // namespace DecodeUnitTesting
