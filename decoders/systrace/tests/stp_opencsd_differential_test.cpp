// Differential test: random STP version 2 streams decoded by our packet
// decoder and by OpenCSD's STM packet processor must give the same data,
// error, flag and trigger packets with the same payloads, timestamps,
// masters and channels.
#include <gtest/gtest.h>

#include <opencsd/c_api/opencsd_c_api.h>
#include <opencsd/stm/trc_pkt_types_stm.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decoder_testing/stp_nibble_writer.h"
#include "decoder_testing/stp_random_stream.h"
#include "stp_packet_decoder.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::StpNibbleWriter;

namespace {

// One packet as both decoders see it.
struct Common {
    ocsd_stm_pkt_type type;
    bool hasTimestamp;
    bool hasMarker;
    uint64_t payload;
    uint64_t timestamp;
    uint8_t master;
    uint16_t channel;

    std::string Describe() const
    {
        std::ostringstream text;
        text << "type " << type << " ts " << hasTimestamp << " marker " << hasMarker << std::hex << " payload 0x"
             << payload << " timestamp 0x" << timestamp << std::dec << " master " << unsigned(master) << " channel "
             << channel;
        return text.str();
    }
};

uint64_t WidthMask(ocsd_stm_pkt_type type)
{
    switch (type) {
        case STM_PKT_D4: return 0xF;
        case STM_PKT_D16: return 0xFFFF;
        case STM_PKT_D32: return 0xFFFFFFFF;
        case STM_PKT_D64: return ~0ull;
        case STM_PKT_NULL:
        case STM_PKT_FLAG: return 0;  // no payload: OpenCSD keeps the last one
        default: return 0xFF;
    }
}

bool Compared(ocsd_stm_pkt_type type)
{
    switch (type) {
        case STM_PKT_ASYNC:
        case STM_PKT_VERSION:
        case STM_PKT_M8:
        case STM_PKT_C8:
        case STM_PKT_C16:
        case STM_PKT_FREQ: return false;
        default: return true;
    }
}

// Our class and opcode mapped to OpenCSD's packet type, timestamp and marker.
bool MapOurs(const StpPacket& p, Common& common)
{
    static const ocsd_stm_pkt_type kDataTypes[4] = {STM_PKT_D8, STM_PKT_D16, STM_PKT_D32, STM_PKT_D64};
    common.hasTimestamp = false;
    common.hasMarker = false;
    const uint32_t o = p.opcode;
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
    common.timestamp = p.timestamp;
    common.master = static_cast<uint8_t>(p.master);
    common.channel = p.channel;
    return true;
}

std::vector<Common> DecodeOurs(const std::vector<uint8_t>& nibbles, uint32_t maxPackets)
{
    std::vector<Common> result;
    StpDecoderState state;
    std::vector<StpPacket> packets(maxPackets);
    StpDecodeProgress progress;
    uint32_t position = 0;
    int resync = 1;
    for (;;) {
        const int status = DecodeStpPackets(&state, nibbles.data(), static_cast<uint32_t>(nibbles.size()), position, 0,
                                            maxPackets, resync, packets.data(), &progress);
        EXPECT_EQ(status, kStpOk) << "at nibble " << progress.position;
        resync = 0;
        for (uint32_t i = 0; i < progress.packetCount; ++i) {
            Common common;
            if (MapOurs(packets[i], common)) result.push_back(common);
        }
        position = progress.position;
        if (status != kStpOk || progress.done) break;
    }
    return result;
}

ocsd_datapath_resp_t CollectOpenCsd(const void* context, const ocsd_datapath_op_t op, const ocsd_trc_index_t,
                                    const void* packetIn)
{
    if (op != OCSD_OP_DATA || !packetIn) return OCSD_RESP_CONT;
    const ocsd_stm_pkt& p = *static_cast<const ocsd_stm_pkt*>(packetIn);
    if (!Compared(p.type) || (p.type == STM_PKT_NULL && !p.pkt_has_ts)) return OCSD_RESP_CONT;
    Common common{p.type,   p.pkt_has_ts != 0, p.pkt_has_marker != 0, p.payload.D64 & WidthMask(p.type), p.timestamp,
                  p.master, p.channel};
    static_cast<std::vector<Common>*>(const_cast<void*>(context))->push_back(common);
    return OCSD_RESP_CONT;
}

std::vector<Common> DecodeOpenCsd(const std::vector<uint8_t>& bytes)
{
    std::vector<Common> result;
    dcd_tree_handle_t tree = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, 0);
    EXPECT_NE(tree, C_API_INVALID_TREE_HANDLE);
    ocsd_stm_cfg config;
    std::memset(&config, 0, sizeof config);
    config.reg_tcsr = 0x10 << 16;
    unsigned char id = 0;
    EXPECT_EQ(ocsd_dt_create_decoder(tree, OCSD_BUILTIN_DCD_STM, OCSD_CREATE_FLG_PACKET_PROC, &config, &id), OCSD_OK);
    EXPECT_EQ(ocsd_dt_attach_packet_callback(tree, id, OCSD_C_API_CB_PKT_SINK, reinterpret_cast<void*>(&CollectOpenCsd),
                                             &result),
              OCSD_OK);
    uint32_t processed = 0;
    EXPECT_EQ(
        ocsd_dt_process_data(tree, OCSD_OP_DATA, 0, static_cast<uint32_t>(bytes.size()), bytes.data(), &processed),
        OCSD_RESP_CONT);
    EXPECT_EQ(processed, bytes.size());
    ocsd_dt_process_data(tree, OCSD_OP_EOT, 0, 0, nullptr, &processed);
    ocsd_destroy_dcd_tree(tree);
    return result;
}

void ExpectSame(const std::vector<Common>& ours, const std::vector<Common>& theirs)
{
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const Common& a = ours[i];
        const Common& b = theirs[i];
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
    std::mt19937_64 random(0x5354503200ull);
    for (uint8_t format : {uint8_t(kStpNaturalBinary), uint8_t(kStpGray)}) {
        for (int stream = 0; stream < 8; ++stream) {
            SCOPED_TRACE("format " + std::to_string(format) + " stream " + std::to_string(stream));
            const StpNibbleWriter writer = DecoderTesting::RandomStpStream(random, format, 3000);
            const std::vector<Common> theirs = DecodeOpenCsd(writer.Packed());
            ASSERT_GT(theirs.size(), 1000u);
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
