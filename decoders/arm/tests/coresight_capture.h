// The encoder captures the CoreSight tests decode: each protocol's stream
// over the program image, and what decoding it through OpenCSD's C API alone
// gives (its packet names, its generic elements and the rows its elements
// make by the decoder's element rules), and the rows CoresightDecoder.so
// gives for the same bytes.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "decoder_testing/byte_map_program_source.h"

namespace CoresightTesting {

struct Capture {
    std::string name;
    ArmTraceTesting::Protocol protocol;
    bool cycleCounting;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> packets;
};

// ETMv4 with and without cycle counting, PTM and ETMv3: every packet kind
// each encoder writes, over the whole image (the unmapped range included).
std::vector<Capture> EncoderCaptures();

// One row as the tests compare them.
struct Row {
    std::uint64_t address = 0;
    std::optional<std::uint64_t> data;  // the four bytes read at the address
    std::optional<std::uint64_t> cycles;
    std::string status;
    std::optional<std::uint64_t> timeStamp;

    bool operator==(const Row& other) const;
};
std::string Describe(const Row& row);

// OpenCSD alone over the capture's bytes.
std::vector<std::string> OpencsdPacketNames(const Capture& capture);
// The elements, each also printed with ocsd_gen_elem_str into `printed`.
std::vector<ocsd_generic_trace_elem> OpencsdElements(const Capture& capture,
                                                    DecoderTesting::ByteMapProgramSource& image,
                                                    std::vector<std::string>* printed = nullptr);
// The rows the elements give by the element rules.
std::vector<Row> ExpectedRows(const std::vector<ocsd_generic_trace_elem>& elements,
                              DecoderTesting::ByteMapProgramSource& image);

// CoresightDecoder.so over the capture: blocks of `blockBytes`, pages of
// `pageRows` from the start until a page comes back short.
std::vector<Row> DecoderRows(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows);

}  // namespace CoresightTesting
