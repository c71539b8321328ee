// Feeds arbitrary program-flow trace to CoresightDecoder.so, bound by name
// and set up as a host sets it up (CoresightLibrary), over the test program
// image: read page by page from the start, with a seek to a percentage of
// the trace on the way. Whatever the bytes, each read answers with rows or
// none, inside the page, and never hangs.
//
// The first byte chooses the protocol (its value modulo 3: ETMv3, PTM,
// ETMv4) and, in bit 2, cycle counting; the second sets the data source's
// block size (64 << its low three bits), the third the rows a page holds
// (1 to 256), the fourth where the read seeks after its first page (0 to
// 100 percent; 255 for no seek); the rest is the trace.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arm_trace_testing/coresight_library.h"
#include "decoder_testing/decoder_page.h"

using namespace Qx::Kel::Trace;

namespace {

// Pages read at the most: an input of the fuzzer's sizes gives far fewer.
constexpr int kMostPages = 2000;
constexpr std::uint8_t kNoSeek = 255;

constexpr ArmTraceTesting::Protocol kProtocols[] = {ArmTraceTesting::Protocol::Etmv3, ArmTraceTesting::Protocol::Ptm,
                                                    ArmTraceTesting::Protocol::Etmv4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    const ArmTraceTesting::Protocol protocol = kProtocols[bytes[0] % 3];
    const bool cycleCounting = (bytes[0] & 4) != 0;
    const std::uint32_t blockBytes = 64u << (bytes[1] & 7);
    const unsigned rows = 1u + bytes[2];
    const std::optional<unsigned> seekPercent =
        bytes[3] == kNoSeek ? std::nullopt : std::optional<unsigned>(bytes[3] % 101u);
    try {
        ArmTraceTesting::CoresightLibrary library({bytes + 4, bytes + size}, protocol, cycleCounting, blockBytes);
        const std::vector<std::string> names = {"Program Address", "Program Data", "Cycles", "Trace Status",
                                                "Global Time Stamp"};
        const std::vector<int> columns = library.AddColumns(names);
        std::vector<DecoderTesting::AddedColumn> added;
        for (std::size_t index = 0; index < columns.size(); ++index) {
            added.push_back({columns[index], names[index] == "Trace Status"});
        }
        DecoderTesting::DecoderPage page(library.Decoder(), added, rows);
        DecoderTesting::ReadToTheEnd(page, seekPercent, kMostPages);
    } catch (...) {
        // A set-up or read that throws has answered too.
    }
    return 0;
}
