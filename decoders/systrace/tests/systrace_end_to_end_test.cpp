// A generated system-trace capture of the decode units' masters, end to end.
// So far: the capture itself against OpenCSD, the outside oracle of the
// rows' payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "decode_unit_testing/systrace_capture.h"
#include "opencsd_stm_packets.h"

namespace {

using DecodeUnitTesting::SystraceCapture;

// One data packet as a text: master, channel, payload, and the timestamp
// when the packet has one.
std::string DataPacket(unsigned master, unsigned channel, std::uint32_t payload, bool stamped,
                       std::uint64_t timestamp)
{
    std::ostringstream text;
    text << std::hex << "master " << master << " channel " << channel << " payload " << payload;
    if (stamped) {
        text << " timestamp " << timestamp;
    }
    return text.str();
}

TEST(SystraceCapture, OpenCsdSeesEachMessagesWordsOnItsMasterAndChannelInOrder)
{
    SystraceCapture capture;
    capture.Add(0x40, SystraceCapture::kNoChannel, {0x11111111, 0x22222222})
        .Add(0x10, 3, {1, 2, 3})
        .Add(0x20, 1, {0xA})
        .Add(0x20, 2, {0xB, 0xC})
        .Add(0x40, 5, {0x33})
        .Add(0x40, SystraceCapture::kNoChannel, {0x44})
        .Add(0x50, 0, {4, 5, 6, 7});

    std::vector<std::string> expected;
    std::uint64_t timestamp = 0;
    for (const SystraceCapture::Message& message : capture.Messages()) {
        timestamp += SystraceCapture::kTimestampStep;
        // Without a channel packet the channel is the master's first, 0.
        const unsigned channel = message.channel == SystraceCapture::kNoChannel ? 0 : message.channel;
        for (std::size_t i = 0; i < message.words.size(); ++i) {
            const bool last = i + 1 == message.words.size();
            expected.push_back(DataPacket(message.master, channel, message.words[i], last, timestamp));
        }
    }
    std::vector<std::string> seen;
    for (const OpenCsdStm::Common& packet : OpenCsdStm::DecodeOpenCsd(capture.Stp2().Packed())) {
        if (packet.type == STM_PKT_D32) {
            seen.push_back(DataPacket(packet.master, packet.channel, static_cast<std::uint32_t>(packet.payload),
                                      packet.hasTimestamp, packet.timestamp));
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST(SystraceCapture, AMessageNeedsAWord)
{
    EXPECT_THROW(SystraceCapture().Add(0x10, 0, {}), std::invalid_argument);
}

}  // namespace
