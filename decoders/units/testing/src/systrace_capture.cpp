#include "decode_unit_testing/systrace_capture.h"

#include <stdexcept>

namespace DecodeUnitTesting {

namespace {

using DecoderTesting::Stp1NibbleWriter;
using DecoderTesting::StpNibbleWriter;

constexpr std::uint8_t kNaturalBinaryTimestamps = 3;
constexpr std::uint32_t kTimestampNibbles = 2;
constexpr std::uint32_t kStp1SyncNulls = 15;

// Writes each message's master and channel packets where the stream needs
// them, and its words through the writer's data packets (a template over
// the writer: the STP version 1 writer has the same master and channel
// packets).
template <typename Writer, typename WriteWords>
void WriteMessages(const std::vector<SystraceCapture::Message>& messages, Writer& writer, WriteWords writeWords)
{
    int master = -1;
    int channel = -1;
    std::uint64_t timestamp = 0;
    for (const SystraceCapture::Message& message : messages) {
        // A master packet resets the channel; a message without a channel
        // needs one when the current channel was set.
        const bool channelSet = message.channel != SystraceCapture::kNoChannel;
        if (message.master != master || (!channelSet && channel != -1)) {
            writer.Master8(message.master);
            master = message.master;
            channel = -1;
        }
        if (channelSet && message.channel != channel) {
            writer.Channel8(static_cast<std::uint8_t>(message.channel));
            channel = message.channel;
        }
        timestamp += SystraceCapture::kTimestampStep;
        writeWords(message.words, timestamp);
    }
}

}  // namespace

SystraceCapture& SystraceCapture::Add(std::uint8_t master, std::uint16_t channel, std::vector<std::uint32_t> words)
{
    if (words.empty()) {
        throw std::invalid_argument("a message without words");
    }
    messages_.push_back({master, channel, std::move(words)});
    return *this;
}

DecoderTesting::StpNibbleWriter SystraceCapture::Stp2() const
{
    StpNibbleWriter writer;
    writer.Sync().Version(kNaturalBinaryTimestamps);
    WriteMessages(messages_, writer, [&writer](const std::vector<std::uint32_t>& words, std::uint64_t timestamp) {
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            writer.Data(4, words[i], StpNibbleWriter::DataForm::kPlain);
        }
        writer.Data(4, words.back(), StpNibbleWriter::DataForm::kTimestamp).Timestamp(kTimestampNibbles, timestamp);
    });
    return writer;
}

Stp1NibbleWriter SystraceCapture::Stp1() const
{
    Stp1NibbleWriter writer;
    writer.Nulls(kStp1SyncNulls);
    WriteMessages(messages_, writer, [&writer](const std::vector<std::uint32_t>& words, std::uint64_t timestamp) {
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            writer.Data(4, words[i]);
        }
        writer.DataMts(4, words.back(), static_cast<std::uint8_t>(timestamp));
    });
    return writer;
}

}  // namespace DecodeUnitTesting
