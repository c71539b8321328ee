// Differential test: random STP version 2 streams decoded by our packet
// decoder and by OpenCSD's STM packet processor must give the same data,
// error, flag and trigger packets with the same payloads, timestamps,
// masters and channels.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decoder_testing/stp_nibble_writer.h"
#include "decoder_testing/stp_random_stream.h"
#include "opencsd_stm_packets.h"
#include "stp_packet_decoder.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::StpNibbleWriter;

namespace {

using OpenCsdStm::Common;
using OpenCsdStm::DecodeOpenCsd;
using OpenCsdStm::WidthMask;

// Our class and opcode mapped to OpenCSD's packet type, timestamp and marker.
bool MapOurs(const StpPacket& p, Common& common)
{
    // Indexed by the opcode less the first one of its group: opcode 6 less 4, or 10 less 8, gives
    // entry 2, D32.
    static const ocsd_stm_pkt_type kDataTypes[4] = {STM_PKT_D8, STM_PKT_D16, STM_PKT_D32, STM_PKT_D64};
    // The branches below set these flags but do not clear them, so both have to start out false.
    common.hasTimestamp = false;
    common.hasMarker = false;
    const uint32_t o = p.opcode;
    // False leaves a packet out of the comparison. In class 1, opcodes 8 to 11 and 13 have both a
    // timestamp and a marker.
    if (p.opcodeClass == 1) {
        if (o == 0) return false;  // a plain null
        if (o == 2)
            common.type = STM_PKT_MERR;
        else if (o >= 4 && o <= 7)
            common.type = kDataTypes[o - 4];
        else if (o >= 8 && o <= 11)
            common.type = kDataTypes[o - 8], common.hasTimestamp = common.hasMarker = true;
        else if (o == 12)
            common.type = STM_PKT_D4;
        else if (o == 13)
            common.type = STM_PKT_D4, common.hasTimestamp = common.hasMarker = true;
        else if (o == 14)
            common.type = STM_PKT_FLAG, common.hasTimestamp = true;
        else
            return false;
    } else if (p.opcodeClass == 2) {
        // The same opcodes mean something else in class 2: 4 to 7 and 12 have a timestamp without
        // a marker, 8 to 11 and 13 a marker without a timestamp. Opcode 9 is a D16 in both
        // classes, but here its timestamp flag stays false.
        if (o == 2)
            common.type = STM_PKT_GERR;
        else if (o >= 4 && o <= 7)
            common.type = kDataTypes[o - 4], common.hasTimestamp = true;
        else if (o >= 8 && o <= 11)
            common.type = kDataTypes[o - 8], common.hasMarker = true;
        else if (o == 12)
            common.type = STM_PKT_D4, common.hasTimestamp = true;
        else if (o == 13)
            common.type = STM_PKT_D4, common.hasMarker = true;
        else
            return false;
    } else {
        // Any class other than 1 and 2 is handled as class 3. A null with a timestamp is compared,
        // unlike the plain null of class 1.
        if (o == 1)
            common.type = STM_PKT_NULL, common.hasTimestamp = true;
        else if (o == 6)
            common.type = STM_PKT_TRIG;
        else if (o == 7)
            common.type = STM_PKT_TRIG, common.hasTimestamp = true;
        else
            return false;
    }
    common.payload = p.payload & WidthMask(common.type);
    // Copied even when the packet has no timestamp of its own, so the value carried over from
    // earlier packets is compared too.
    common.timestamp = p.timestamp;
    // Only the low eight bits of the master take part: 0x12AB is compared as 0xAB.
    common.master = static_cast<uint8_t>(p.master);
    common.channel = p.channel;
    return true;
}

// Decodes the whole run in calls of at most maxPackets packets. The state and the position carry
// over from call to call, so the result must not depend on where the calls divide the stream.
std::vector<Common> DecodeOurs(const std::vector<uint8_t>& nibbles, uint32_t maxPackets)
{
    std::vector<Common> result;
    StpDecoderState state;
    std::vector<StpPacket> packets(maxPackets);
    StpDecodeProgress progress;
    uint32_t position = 0;
    // Only the first call looks for a synchronisation pattern. Later calls start at a packet
    // boundary, where a new search would skip valid packets.
    int resync = 1;
    for (;;) {
        const int status = DecodeStpPackets(&state, nibbles.data(), static_cast<uint32_t>(nibbles.size()), position, 0,
                                            maxPackets, resync, packets.data(), &progress);
        // A fatal ASSERT needs a function that returns void, so a bad status is recorded here and
        // the loop ends below.
        EXPECT_EQ(status, kStpOk) << "at nibble " << progress.position;
        resync = 0;
        // The buffer is used again for each call, and entries from packetCount on do not belong to
        // this one.
        for (uint32_t i = 0; i < progress.packetCount; ++i) {
            Common common;
            if (MapOurs(packets[i], common)) result.push_back(common);
        }
        position = progress.position;
        if (status != kStpOk || progress.done) break;
    }
    return result;
}

void ExpectSame(const std::vector<Common>& ours, const std::vector<Common>& theirs)
{
    // Fatal, because the loop indexes both lists by the size of ours.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const Common& a = ours[i];
        const Common& b = theirs[i];
        // A global error is compared without master and channel, a master error without the
        // channel. Type, flags, payload and timestamp still have to agree.
        const bool masterCompared = a.type != STM_PKT_GERR;
        const bool channelCompared = masterCompared && a.type != STM_PKT_MERR;
        const bool same = a.type == b.type && a.hasTimestamp == b.hasTimestamp && a.hasMarker == b.hasMarker &&
                          a.payload == b.payload && a.timestamp == b.timestamp &&
                          (!masterCompared || a.master == b.master) && (!channelCompared || a.channel == b.channel);
        ASSERT_TRUE(same) << "packet " << i << "\n ours:    " << a.Describe() << "\n OpenCSD: " << b.Describe();
    }
}

TEST(StpOpenCsdDifferential, RandomStreamsDecodeAlike)
{
    // The fixed seed gives the same streams on each run, so a failure can be repeated. The streams
    // share one generator, so a change to the loops or to what one stream draws changes those
    // after it.
    std::mt19937_64 random(0x5354503200ull);
    for (uint8_t format : {uint8_t(kStpNaturalBinary), uint8_t(kStpGray)}) {
        for (int stream = 0; stream < 8; ++stream) {
            SCOPED_TRACE("format " + std::to_string(format) + " stream " + std::to_string(stream));
            const StpNibbleWriter writer = DecoderTesting::RandomStpStream(random, format, 3000);
            const std::vector<Common> theirs = DecodeOpenCsd(writer.Packed());
            // Keeps the test from passing on two empty or very short lists.
            ASSERT_GT(theirs.size(), 1000u);
            // The limits 7 and 1 make the decoder stop and go on many times within a stream.
            for (uint32_t maxPackets : {16384u, 7u, 1u}) {
                SCOPED_TRACE("at most " + std::to_string(maxPackets) + " packets a call");
                std::vector<uint8_t> nibbles = writer.nibbles();
                if (nibbles.size() % 2) nibbles.push_back(0);  // the pad nibble OpenCSD sees too
                ExpectSame(DecodeOurs(nibbles, maxPackets), theirs);
            }
        }
    }
}

}  // namespace
