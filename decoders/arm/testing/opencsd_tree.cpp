/*
 * Runs one OpenCSD decoder over a byte stream, with registers taken from CoresightSettings. The
 * constructor makes the tree and its decoder and keeps the id OpenCSD returns for it; Packets
 * later uses that id to attach its callback. Results come back through callbacks while Decode is
 * feeding bytes, so the program memory and the packet sink have to be in place before Decode is
 * called. Packets does this itself: it attaches a sink, decodes to the end of the trace and
 * returns what was gathered.
 */
#include "arm_trace_testing/opencsd_tree.h"

#include <opencsd/c_api/opencsd_c_api.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace ArmTraceTesting {

namespace {

// Returns the number of bytes read, and 0 for an unmapped address, which is how OpenCSD learns
// that the program memory is missing there. The memory space is ignored, so one image answers for
// all of them.
std::uint32_t ReadImage(const void* context, const ocsd_vaddr_t address, const ocsd_mem_space_acc_t,
                        const std::uint32_t byteCount, std::uint8_t* buffer)
{
    // The context is the image pointer given in ReadProgramFrom. The C API hands it over as const,
    // while ReadMemory is not a const method.
    auto* image = static_cast<DecoderTesting::ByteMapProgramSource*>(const_cast<void*>(context));
    std::uint32_t read = 0;
    return image->ReadMemory(address, byteCount, &read, buffer) ? read : 0;
}

// The protocol travels with the packets because the callback gets an untyped pointer, and
// ocsd_pkt_str has to be told which packet structure it points to.
struct PacketSink {
    ocsd_trace_protocol_t protocol;
    std::vector<OpencsdTree::Packet> packets;
};

ocsd_datapath_resp_t CollectPacket(const void* context, const ocsd_datapath_op_t op, const ocsd_trc_index_t index,
                                   const void* packet)
{
    auto* sink = static_cast<PacketSink*>(const_cast<void*>(context));
    // Operations such as the end of trace also arrive here without a packet. They are answered
    // with "continue" so that the data path does not stall.
    if (op != OCSD_OP_DATA || packet == nullptr) return OCSD_RESP_CONT;
    char text[512] = {};
    ocsd_pkt_str(sink->protocol, packet, text, sizeof(text));
    std::string name(text);
    // The printed form is cut at the first space or colon. If it has neither, find_first_of gives
    // npos and substr keeps the whole text.
    sink->packets.push_back({name.substr(0, name.find_first_of(" :")), index});
    return OCSD_RESP_CONT;
}

}  // namespace

OpencsdTree::OpencsdTree(Protocol protocol, bool cycleCounting, std::uint32_t flags) : protocol_(protocol)
{
    // A single source means raw trace of one trace unit, with no CoreSight frames to take apart.
    tree_ = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, OCSD_DFRMTR_FRAME_MEM_ALIGN);
    if (tree_ == C_API_INVALID_TREE_HANDLE) throw std::runtime_error("no decode tree");
    std::map<std::string, std::uint32_t> settings;
    // The map allows lookup by register name; a name the settings lack would read as 0. The
    // "Protocol" entry goes unused, as the enum picks the decoder.
    for (const auto& [key, value] : CoresightSettings(protocol, cycleCounting)) settings[key] = value;
    ocsd_err_t result = OCSD_OK;
    if (protocol == Protocol::Etmv4) {
        ocsd_etmv4_cfg config{};
        config.reg_idr0 = settings["ETMVTrcIdr0"];
        config.reg_idr1 = settings["ETMVTrcIdr1"];
        config.reg_idr2 = settings["ETMVTrcIdr2"];
        config.reg_configr = settings["ETMTrcConfigR"];
        config.reg_traceidr = kTraceId;
        config.arch_ver = ARCH_V7;
        config.core_prof = profile_CortexA;
        result = ocsd_dt_create_decoder(tree_, OCSD_BUILTIN_DCD_ETMV4I, flags, &config, &sourceId_);
    } else if (protocol == Protocol::Ptm) {
        // The initialisers are positional: id, control, configuration code extension, trace id,
        // architecture, core profile. The same order holds for ETMv3 below.
        const ocsd_ptm_cfg config{settings["ETMID"], settings["ETMControl"], settings["ETMConfigurationCodeEx"],
                                  kTraceId, ARCH_CUSTOM, profile_CortexA};
        result = ocsd_dt_create_decoder(tree_, OCSD_BUILTIN_DCD_PTM, flags, &config, &sourceId_);
    } else {
        const ocsd_etmv3_cfg config{settings["ETMID"], settings["ETMControl"], settings["ETMConfigurationCodeEx"],
                                    kTraceId, ARCH_CUSTOM, profile_CortexR};
        result = ocsd_dt_create_decoder(tree_, OCSD_BUILTIN_DCD_ETMV3, flags, &config, &sourceId_);
    }
    if (result != OCSD_OK) {
        // A constructor that throws gets no destructor call, so the tree has to be released here.
        ocsd_destroy_dcd_tree(tree_);
        throw std::runtime_error("decoder not created: " + std::to_string(result));
    }
}

OpencsdTree::~OpencsdTree()
{
    ocsd_destroy_dcd_tree(tree_);
}

void OpencsdTree::ReadProgramFrom(DecoderTesting::ByteMapProgramSource& image)
{
    // The range runs from 0 to the highest address. OpenCSD keeps the bare pointer, so the image
    // must outlive the decoding.
    if (ocsd_dt_add_callback_mem_acc(tree_, 0, std::numeric_limits<ocsd_vaddr_t>::max(), OCSD_MEM_SPACE_ANY,
                                     ReadImage, &image) != OCSD_OK) {
        throw std::runtime_error("program memory not registered");
    }
}

void OpencsdTree::Decode(const std::vector<std::uint8_t>& bytes, std::uint32_t runBytes, bool endTrace)
{
    std::uint32_t offset = 0;
    while (offset < bytes.size()) {
        // The last run is whatever remains: 70000 bytes at the default size go in as 65536 and
        // 4464, if each run is taken whole.
        const std::uint32_t run = std::min<std::uint32_t>(runBytes, static_cast<std::uint32_t>(bytes.size()) - offset);
        std::uint32_t processed = 0;
        const ocsd_datapath_resp_t response =
            ocsd_dt_process_data(tree_, OCSD_OP_DATA, offset, run, bytes.data() + offset, &processed);
        // The response codes are ordered by severity: continue codes, then wait codes, then fatal
        // ones from OCSD_RESP_FATAL_NOT_INIT up. The fatal test must therefore come before the
        // wait test.
        if (response >= OCSD_RESP_FATAL_NOT_INIT) throw std::runtime_error("fatal response");
        if (response >= OCSD_RESP_WAIT) {
            // After a wait response OpenCSD accepts no more data until a flush has let it finish
            // its pending output.
            std::uint32_t flushed = 0;
            ocsd_dt_process_data(tree_, OCSD_OP_FLUSH, 0, 0, nullptr, &flushed);
        }
        // A run may be taken only in part, so the offset moves by what was processed and the rest
        // is offered again. It also serves as the trace index, so packet offsets count from the
        // start of this call's bytes.
        offset += processed;
    }
    // The end of trace makes the decoder give out what it still holds back.
    if (endTrace) {
        std::uint32_t processed = 0;
        ocsd_dt_process_data(tree_, OCSD_OP_EOT, 0, 0, nullptr, &processed);
    }
}

std::vector<OpencsdTree::Packet> OpencsdTree::Packets(const std::vector<std::uint8_t>& bytes)
{
    PacketSink sink{PacketProtocol(), {}};
    if (ocsd_dt_attach_packet_callback(tree_, sourceId_, OCSD_C_API_CB_PKT_SINK,
                                       reinterpret_cast<void*>(&CollectPacket), &sink) != OCSD_OK) {
        throw std::runtime_error("packet sink not attached");
    }
    Decode(bytes);
    return sink.packets;
}

ocsd_trace_protocol_t OpencsdTree::PacketProtocol() const
{
    switch (protocol_) {
    case Protocol::Etmv3:
        return OCSD_PROTOCOL_ETMV3;
    case Protocol::Ptm:
        return OCSD_PROTOCOL_PTM;
    case Protocol::Etmv4:
        break;
    }
    return OCSD_PROTOCOL_ETMV4I;
}

}  // namespace ArmTraceTesting
