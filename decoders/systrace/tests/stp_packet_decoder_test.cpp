// The STP version 2 packet decoder: synchronisation, opcodes, payloads,
// state updates and packets cut by the end of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder_testing/stp_nibble_writer.h"
#include "stp_packet_decoder.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::StpNibbleWriter;
using Form = StpNibbleWriter::DataForm;

namespace {

// What a decoded packet must hold, in the order of the braces in the table: {1, 4, 0, 0, 2, 0x12,
// 0} is class 1, opcode 4, master 0, channel 0, two payload nibbles with the value 0x12, and
// timestamp 0.
struct Expected {
    uint8_t opcodeClass;
    uint32_t opcode;
    uint16_t master;
    uint16_t channel;
    uint8_t payloadNibbles;
    uint64_t payload;
    uint64_t timestamp;
};

// The outcome of one decoder call. The packets that came before an error are kept beside its
// status.
struct Decoded {
    int status = 0;
    std::vector<StpPacket> packets;
    StpDecodeProgress progress;
};

// Makes one decoder call. The state belongs to the caller and is changed in place, so a second
// call with the same state, the returned position and resync 0 goes on where the first ended.
Decoded Decode(StpDecoderState& state, const std::vector<uint8_t>& nibbles, uint32_t position = 0, int resync = 1,
               uint32_t maxPackets = 64)
{
    Decoded decoded;
    // The decoder writes into this buffer, so it needs its full size before the call and is cut to
    // the packets delivered afterwards.
    decoded.packets.resize(maxPackets);
    decoded.status = DecodeStpPackets(&state, nibbles.data(), static_cast<uint32_t>(nibbles.size()), position, 0,
                                      maxPackets, resync, decoded.packets.data(), &decoded.progress);
    decoded.packets.resize(decoded.progress.packetCount);
    return decoded;
}

// Turns each hexadecimal digit into one nibble and drops blanks, which allows streams that the
// writer would not form. Any other character that is not a hexadecimal digit makes std::stoi
// throw.
std::vector<uint8_t> Nibbles(const std::string& hex)
{
    std::vector<uint8_t> nibbles;
    for (char c : hex) {
        if (c != ' ') nibbles.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
    }
    return nibbles;
}

// One run and its outcome. When the status is an error, the list holds the packets expected before
// it.
struct RunCase {
    const char* name;
    std::vector<uint8_t> nibbles;
    int status;
    std::vector<Expected> packets;
};

// Returned by value, so that each case can chain its own packets onto a fresh writer. The pattern
// takes 22 nibbles, which the positions checked further down rely on.
StpNibbleWriter Synced()
{
    return StpNibbleWriter().Sync();
}

TEST(StpPacketDecoder, RunsOfNibblesGiveTheirPacketsOrStatus)
{
    // An opcode is one nibble in class 1, F and a nibble in class 2, and F 0 and a nibble in class
    // 3: F0642 is class 3, opcode 6, payload 0x42. In 0x004120 the two leading zeros are skipped,
    // 412 is a D8 with 0x12, and the zero at the end of the run comes out as a packet. Short
    // timestamps build on the last one: after 0x1200, the two nibbles 0x34 give 0x1234. A global
    // error still shows master 7, and the data after it has master 0.
    const std::vector<RunCase> cases = {
        {"sync then D8", Synced().Nibbles(3, 0x412).nibbles(), 0, {{1, 4, 0, 0, 2, 0x12, 0}}},
        {"tolerant sync with extra F", Nibbles(std::string(23, 'F') + "0 412"), 0, {{1, 4, 0, 0, 2, 0x12, 0}}},
        {"20 F are no sync", Nibbles(std::string(20, 'F') + "0 412"), kStpInvalid, {}},
        {"F E is invalid",
         Synced().Nibbles(3, 0x412).Nibbles(2, 0xFE).nibbles(),
         kStpInvalid,
         {{1, 4, 0, 0, 2, 0x12, 0}}},
        {"F 0 C is invalid", Synced().Nibbles(3, 0xF0C).nibbles(), kStpInvalid, {}},
        {"payload sizes of class 1",
         Synced()
             .Data(2, 0x1234, Form::kPlain)
             .Data(4, 0x89ABCDEF, Form::kPlain)
             .Data(8, 0x0123456789ABCDEF, Form::kPlain)
             .Data(0, 0x7, Form::kPlain)
             .nibbles(),
         0,
         {{1, 5, 0, 0, 4, 0x1234, 0},
          {1, 6, 0, 0, 8, 0x89ABCDEF, 0},
          {1, 7, 0, 0, 16, 0x0123456789ABCDEF, 0},
          {1, 12, 0, 0, 1, 0x7, 0}}},
        {"class-2 data with markers",
         Synced().Data(1, 0x5A, Form::kMarker).Data(0, 0x3, Form::kMarker).nibbles(),
         0,
         {{2, 8, 0, 0, 2, 0x5A, 0}, {2, 13, 0, 0, 1, 0x3, 0}}},
        {"8-bit master and channel",
         Synced().Master16(0x1234).Master8(0xAB).Channel8(0xCD).Data(1, 1, Form::kPlain).nibbles(),
         0,
         {{1, 4, 0x12AB, 0xCD, 2, 1, 0}}},
        {"16-bit master and channel, channel reset by a master",
         Synced()
             .Channel16(0x5678)
             .Master16(0x1234)
             .Data(1, 1, Form::kPlain)
             .Channel16(0x5678)
             .Data(1, 2, Form::kPlain)
             .nibbles(),
         0,
         {{1, 4, 0x1234, 0, 2, 1, 0}, {1, 4, 0x1234, 0x5678, 2, 2, 0}}},
        {"errors: MERR keeps the master, GERR clears it",
         Synced().Master8(7).Channel8(3).MasterError(5).GlobalError(6).Data(1, 1, Form::kPlain).nibbles(),
         0,
         {{1, 2, 7, 3, 2, 5, 0}, {2, 2, 7, 0, 2, 6, 0}, {1, 4, 0, 0, 2, 1, 0}}},
        {"class 3: trigger kept, frequency and delta scale consumed",
         Synced().Nibbles(5, 0xF0642).Nibbles(11, 0xF0812345678).DeltaScale(3).nibbles(),
         0,
         {{3, 6, 0, 0, 2, 0x42, 0}}},
        {"nulls between packets are skipped, a last null is a packet",
         Synced().Nibbles(6, 0x004120).nibbles(),
         0,
         {{1, 4, 0, 0, 2, 0x12, 0}, {1, 0, 0, 0, 0, 0, 0}}},
        {"timestamp before a version packet",
         Synced().Data(1, 1, Form::kTimestamp).Timestamp(2, 0x34).nibbles(),
         kStpNoTimestampFormat,
         {}},
        {"version then timestamps of 14 and 16 nibbles",
         Synced()
             .Version(3)
             .Data(1, 0xAB, Form::kTimestamp)
             .Timestamp(14, 0x123456789ABCDE)
             .Data(1, 0xCD, Form::kTimestamp, true)
             .Timestamp(16, 0xFEDCBA9876543210)
             .nibbles(),
         0,
         {{1, 8, 0, 0, 2, 0xAB, 0x123456789ABCDE}, {2, 4, 0, 0, 2, 0xCD, 0xFEDCBA9876543210}}},
        {"length nibble 15", Synced().Version(3).Nibbles(4, 0x8ABF).nibbles(), kStpInvalid, {}},
        {"timestamp merged into the last one",
         Synced()
             .Version(3)
             .Nibbles(1, 0xE)
             .Timestamp(4, 0x1200)
             .Data(1, 0xAB, Form::kTimestamp)
             .Timestamp(2, 0x34)
             .nibbles(),
         0,
         {{1, 14, 0, 0, 0, 0, 0x1200}, {1, 8, 0, 0, 2, 0xAB, 0x1234}}},
        {"4-bit data: class-2 opcode 12 has the timestamp, 13 none",
         Synced()
             .Version(3)
             .Data(0, 0x9, Form::kTimestamp, true)
             .Timestamp(1, 0x7)
             .Data(0, 0x4, Form::kMarker)
             .nibbles(),
         0,
         {{2, 12, 0, 0, 1, 0x9, 0x7}, {2, 13, 0, 0, 1, 0x4, 0x7}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that no master, channel, timestamp or format leaks into
        // the next one.
        StpDecoderState state;
        const Decoded decoded = Decode(state, c.nibbles);
        EXPECT_EQ(decoded.status, c.status);
        // Fatal, because the loop below reads both lists by the same index.
        ASSERT_EQ(decoded.packets.size(), c.packets.size());
        for (size_t i = 0; i < c.packets.size(); ++i) {
            SCOPED_TRACE(i);
            const StpPacket& p = decoded.packets[i];
            const Expected& e = c.packets[i];
            EXPECT_EQ(p.opcodeClass, e.opcodeClass);
            EXPECT_EQ(p.opcode, e.opcode);
            EXPECT_EQ(p.master, e.master);
            EXPECT_EQ(p.channel, e.channel);
            EXPECT_EQ(p.payloadNibbles, e.payloadNibbles);
            EXPECT_EQ(p.payload, e.payload);
            EXPECT_EQ(p.timestamp, e.timestamp);
        }
    }
}

TEST(StpPacketDecoder, StrictSearchEndsAtAStrayNibble)
{
    // After the first pattern the search is strict: F F announces a pattern,
    // and a 5 inside it ends the search without success.
    const std::vector<uint8_t> nibbles = Synced().Nibbles(3, 0x412).Nibbles(4, 0xFFF5).Nibbles(3, 0x412).nibbles();
    StpDecoderState state;
    const Decoded decoded = Decode(state, nibbles);
    EXPECT_EQ(decoded.status, kStpInvalid);
    EXPECT_EQ(decoded.packets.size(), 1u);
    // The position stays at 22 + 3 = 25, where the broken pattern begins, and not at the stray 5.
    // The D8 after it is not decoded.
    EXPECT_EQ(decoded.progress.position, 25u);
}

TEST(StpPacketDecoder, SyncInTheMiddleResynchronisesStrictly)
{
    // The first D8 is sent under master 4. The second pattern is met while packets are being
    // decoded, not in the search at the start.
    const std::vector<uint8_t> nibbles =
        Synced().Master8(4).Data(1, 1, Form::kPlain).Sync().Version(3).Data(1, 2, Form::kPlain).nibbles();
    StpDecoderState state;
    const Decoded decoded = Decode(state, nibbles);
    EXPECT_EQ(decoded.status, 0);
    ASSERT_EQ(decoded.packets.size(), 2u);
    // Master 4 no longer holds after the second pattern and its version packet.
    EXPECT_EQ(decoded.packets[1].master, 0u);
    EXPECT_EQ(state.timestampFormat, 3u);
}

TEST(StpPacketDecoder, APacketCutByTheEndIsReadAgainFromItsStart)
{
    const std::vector<uint8_t> whole =
        Synced().Data(1, 0x12, Form::kPlain).Version(3).Data(1, 0x34, Form::kPlain).nibbles();
    // The pattern takes 22 nibbles and the first D8 three, so the version packet F 0 0 3 covers
    // nibbles 25 to 28. The cuts at 27 and 28 leave two and three of its four nibbles.
    const uint32_t versionStart = 22 + 3;
    for (uint32_t cut : {versionStart + 2, versionStart + 3}) {  // after F 0, and inside the version payload
        SCOPED_TRACE(cut);
        StpDecoderState state;
        const std::vector<uint8_t> head(whole.begin(), whole.begin() + cut);
        const Decoded first = Decode(state, head);
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.packets.size(), 1u);
        // Running out of nibbles inside a packet is no error: the call reports done, but its
        // position goes back to the start of that packet. A caller has to keep the nibbles from
        // there on and put the next ones behind them.
        EXPECT_EQ(first.progress.done, 1u);
        EXPECT_EQ(first.progress.position, versionStart);

        // Resync is 0 because position 25 is a packet boundary and no pattern follows it. The
        // version packet is read in full this time and sets the format, but gives no packet of its
        // own, so the D8 with 0x34 is the only one.
        const Decoded rest = Decode(state, whole, first.progress.position, 0);
        EXPECT_EQ(rest.status, 0);
        ASSERT_EQ(rest.packets.size(), 1u);
        EXPECT_EQ(rest.packets[0].payload, 0x34u);
        EXPECT_EQ(state.timestampFormat, 3u);
    }
}

TEST(StpPacketDecoder, StopsAtTheMaximumAndGoesOnFromThePosition)
{
    StpNibbleWriter writer = Synced();
    // Five D8 packets with payloads 0 to 4, so that a payload tells which packet was read.
    for (uint8_t i = 0; i < 5; ++i) writer.Data(1, i, Form::kPlain);
    StpDecoderState state;
    const Decoded first = Decode(state, writer.nibbles(), 0, 1, 2);
    EXPECT_EQ(first.packets.size(), 2u);
    // Done stays 0 when the packet limit ends the call, which tells the caller that more can be
    // read.
    EXPECT_EQ(first.progress.done, 0u);
    // The limit of 8 is above the three packets left, so this call ends with the nibbles. Its
    // first payload is 2: nothing is skipped or read twice.
    const Decoded second = Decode(state, writer.nibbles(), first.progress.position, 0, 8);
    ASSERT_EQ(second.packets.size(), 3u);
    EXPECT_EQ(second.packets[0].payload, 2u);
    EXPECT_EQ(second.progress.done, 1u);
}

TEST(StpPacketDecoder, BadArgumentsAreStatusOne)
{
    StpDecoderState state;
    StpPacket packet;
    StpDecodeProgress progress;
    const uint8_t nibble = 4;
    // The refused calls are, in turn, a null state, a run of no nibbles, and a start position of 2
    // in a run of one nibble.
    EXPECT_EQ(DecodeStpPackets(nullptr, &nibble, 1, 0, 0, 1, 1, &packet, &progress), kStpBadArguments);
    EXPECT_EQ(DecodeStpPackets(&state, &nibble, 0, 0, 0, 1, 1, &packet, &progress), kStpBadArguments);
    EXPECT_EQ(DecodeStpPackets(&state, &nibble, 1, 2, 0, 1, 1, &packet, &progress), kStpBadArguments);

    StpDecoderState* made = nullptr;
    EXPECT_EQ(CreateStpDecoderState(nullptr, nullptr), kStpBadArguments);
    // The second argument may be null, the first may not. The caller owns the state made here and
    // hands it back to FreeStpDecoderState, which answers null with a status.
    ASSERT_EQ(CreateStpDecoderState(&made, nullptr), kStpOk);
    EXPECT_EQ(made->timestampFormat, 0u);
    EXPECT_EQ(FreeStpDecoderState(made), kStpOk);
    EXPECT_EQ(FreeStpDecoderState(nullptr), kStpBadArguments);
}

}  // namespace
