// The encoder captures the CoreSight tests decode: each protocol's stream
// over the program image, and what decoding it through OpenCSD's C API alone
// gives (its packet names, its generic elements and the rows its elements
// make by the decoder's element rules), and the rows CoresightDecoder.so
// gives for the same bytes.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "decoder_testing/byte_map_program_source.h"
#include "fmtr_in.h"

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
// The elements, each also printed with ocsd_gen_elem_str into `printed`;
// the bytes fed in runs of `runBytes`, then the trace ended unless
// `endTrace` is false.
std::vector<ocsd_generic_trace_elem> OpencsdElements(const Capture& capture,
                                                    DecoderTesting::ByteMapProgramSource& image,
                                                    std::vector<std::string>* printed = nullptr,
                                                    std::uint32_t runBytes = 0x10000, bool endTrace = true);
// The same in a child process of its own, for bytes that make OpenCSD
// fault, fed `passes` times over (each pass ending the trace, as reads that
// seek back after the end feed them): the elements it gave before it ended,
// and whether it died before it got through.
struct ElementsBeforeTheEnd {
    std::vector<ocsd_generic_trace_elem> elements;
    bool faulted = false;
};
ElementsBeforeTheEnd OpencsdElementsInAChild(const Capture& capture, DecoderTesting::ByteMapProgramSource& image,
                                             std::uint32_t runBytes, unsigned passes = 1);
// The rows the elements give by the element rules.
std::vector<Row> ExpectedRows(const std::vector<ocsd_generic_trace_elem>& elements,
                              DecoderTesting::ByteMapProgramSource& image);

// CoresightDecoder.so over the capture, read page by page from the start:
// blocks of `blockBytes`, pages of `pageRows`.
class DecoderReader {
public:
    DecoderReader(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows);
    ~DecoderReader();
    // The next page's rows (the first page's on the first call), their
    // sample numbers into `sampleNumbers` when given.
    std::vector<Row> NextPage(std::vector<std::uint32_t>* sampleNumbers = nullptr);
    // A page from a percentage of the capture on, or from its start.
    std::vector<Row> PageAt(unsigned percent, std::vector<std::uint32_t>* sampleNumbers = nullptr);
    std::vector<Row> PageFromTheStart(std::vector<std::uint32_t>* sampleNumbers = nullptr);
    unsigned PageRows() const { return pageRows_; }

private:
    std::vector<Row> Page(Qx::Kel::Trace::eTraceSeek seek, unsigned value, std::vector<std::uint32_t>* sampleNumbers);

    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    unsigned pageRows_;
    bool started_ = false;
};

// Every row of the reader's pages until a page comes back short.
std::vector<Row> DecoderRows(const Capture& capture, std::uint32_t blockBytes, unsigned pageRows,
                             std::vector<std::uint32_t>* sampleNumbers = nullptr);

// The arguments of decoder_rows over the capture written to `trace`, the
// program image written beside it (to files named from `imagePrefix` on),
// in blocks of `blockBytes` and pages of `pageRows`.
std::vector<std::string> DecoderRowsArguments(const Capture& capture, const std::string& trace,
                                              const std::string& imagePrefix, std::uint32_t blockBytes,
                                              unsigned pageRows);

}  // namespace CoresightTesting
