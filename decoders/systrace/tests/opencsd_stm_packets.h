// OpenCSD's STM packet processor over a packed STP version 2 stream (two
// nibbles a byte, the first in the low half), through its C API: the
// packets that carry data, errors, flags and triggers, as our own packet
// decoder's are compared with them.
#pragma once

#include <gtest/gtest.h>
#include <opencsd/c_api/opencsd_c_api.h>
#include <opencsd/stm/trc_pkt_types_stm.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace OpenCsdStm {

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

// Mask of the payload bits a packet type defines. The payload is a union read through its 64-bit
// member, so bits beyond the packet's width may be left over from an earlier packet: a D4 payload
// is compared through 0xF alone.
inline uint64_t WidthMask(ocsd_stm_pkt_type type)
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

// Packets that only set state, such as master, channel and version, are left out; their effect
// still shows in the master and channel of the packets that follow. Types not listed, error types
// included, are compared.
inline bool Compared(ocsd_stm_pkt_type type)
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

inline ocsd_datapath_resp_t CollectOpenCsd(const void* context, const ocsd_datapath_op_t op, const ocsd_trc_index_t,
                                    const void* packetIn)
{
    // Operations such as end of trace arrive without a packet and are answered with continue.
    if (op != OCSD_OP_DATA || !packetIn) return OCSD_RESP_CONT;
    const ocsd_stm_pkt& p = *static_cast<const ocsd_stm_pkt*>(packetIn);
    // A NULL without a timestamp carries nothing to compare; with one it carries time and is kept.
    if (!Compared(p.type) || (p.type == STM_PKT_NULL && !p.pkt_has_ts)) return OCSD_RESP_CONT;
    Common common{p.type,   p.pkt_has_ts != 0, p.pkt_has_marker != 0, p.payload.D64 & WidthMask(p.type), p.timestamp,
                  p.master, p.channel};
    // The context is the result vector attached in DecodeOpenCsd, const only because the callback
    // type says so.
    static_cast<std::vector<Common>*>(const_cast<void*>(context))->push_back(common);
    return OCSD_RESP_CONT;
}

inline std::vector<Common> DecodeOpenCsd(const std::vector<uint8_t>& bytes)
{
    std::vector<Common> result;
    dcd_tree_handle_t tree = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, 0);
    EXPECT_NE(tree, C_API_INVALID_TREE_HANDLE);
    ocsd_stm_cfg config;
    std::memset(&config, 0, sizeof config);
    // The trace ID sits from bit 16 up in this register, so the decoder gets ID 0x10.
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
    // End of trace lets the processor hand over a packet it still holds, so this must come before
    // the tree is destroyed.
    ocsd_dt_process_data(tree, OCSD_OP_EOT, 0, 0, nullptr, &processed);
    ocsd_destroy_dcd_tree(tree);
    return result;
}

}  // namespace OpenCsdStm
