// The messages of a generated system-trace capture, written as an STP
// version 2 or version 1 nibble stream: per message a master packet when the
// master changes (or when a message without a channel follows one with a
// channel), a channel packet when it has one that is not the current one,
// its words as 32-bit data packets and a timestamp on the last, which ends
// the message.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder_testing/stp1_nibble_writer.h"
#include "decoder_testing/stp_nibble_writer.h"

namespace DecodeUnitTesting {

class SystraceCapture {
public:
    // A message written without a channel packet. STP version 1 routes it
    // without a channel (channel byte 0xFF); in STP version 2 the master
    // packet before it sets the channel to 0.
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
    // STP version 1 as a pin-sampled capture holds it: 15 NULLs that
    // synchronise the decoder, the messages; each message's last word is
    // a data packet with marker and the low byte of its timestamp.
    DecoderTesting::Stp1NibbleWriter Stp1() const;

private:
    std::vector<Message> messages_;
};

}  // namespace DecodeUnitTesting
