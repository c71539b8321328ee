// OpenCSD alone, through its C API: one decode tree over a stream of the
// trace encoders, configured from the same settings (CoresightSettings) the
// decoder library is given, so that tests and benchmarks can set the
// library beside it.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arm_trace_testing/trace_encoders.h"
#include "decoder_testing/byte_map_program_source.h"

namespace ArmTraceTesting {

class OpencsdTree {
public:
    // A packet as OpenCSD's packet processor gives it: its name (the first
    // word of its printed form, such as "I_ASYNC") and the offset of its
    // first byte.
    struct Packet {
        std::string name;
        std::uint64_t offset;
    };

    // `flags`: OCSD_CREATE_FLG_PACKET_PROC or OCSD_CREATE_FLG_FULL_DECODER.
    // Throws std::runtime_error when OpenCSD refuses the tree or decoder.
    OpencsdTree(Protocol protocol, bool cycleCounting, std::uint32_t flags);
    ~OpencsdTree();
    OpencsdTree(const OpencsdTree&) = delete;
    OpencsdTree& operator=(const OpencsdTree&) = delete;

    // Registers the image (borrowed) as the program memory of every address
    // space. Throws std::runtime_error when OpenCSD refuses it.
    void ReadProgramFrom(DecoderTesting::ByteMapProgramSource& image);
    // Feeds the bytes in runs of at most `runBytes`, then ends the trace
    // unless told not to. Throws std::runtime_error on a fatal response.
    void Decode(const std::vector<std::uint8_t>& bytes, std::uint32_t runBytes = 0x10000, bool endTrace = true);

    // The packets of the bytes, with a tree of OCSD_CREATE_FLG_PACKET_PROC.
    // Throws std::runtime_error when OpenCSD refuses the packet sink.
    std::vector<Packet> Packets(const std::vector<std::uint8_t>& bytes);

    dcd_tree_handle_t Handle() const { return tree_; }
    unsigned char SourceId() const { return sourceId_; }
    ocsd_trace_protocol_t PacketProtocol() const;

private:
    Protocol protocol_;
    dcd_tree_handle_t tree_;
    unsigned char sourceId_ = 0;
};

}  // namespace ArmTraceTesting
