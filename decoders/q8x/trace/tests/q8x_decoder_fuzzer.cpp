// Feeds arbitrary captures to Q8xDecoder.so, bound by name as a host binds
// it, over the loop program's image: read page by page from the start, with
// a seek to a percentage of the capture on the way. Whatever the bytes, each
// read answers with rows or none, inside the page, and never hangs; closing
// the decoder ends its threads.
//
// The first byte sets the data source's block size (64 << its low three
// bits), the second the rows a page holds (1 to 256), the third where the
// read seeks after its first page (0 to 100 percent; 255 for no seek); the
// rest is the capture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "host_cpu_ids.h"
#include "q8x_trace_testing/decoder_setup.h"
#include "q8x_trace_testing/loop_program.h"

using namespace Qx::Kel::Trace;

namespace {

// Pages read at the most: an input of the fuzzer's sizes gives far fewer.
constexpr int kMostPages = 2000;
constexpr std::uint8_t kNoSeek = 255;

// What every input shares: the library, the image and the configuration.
struct Host {
    Host()
    {
        image.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes()).SetCallLog(false);
        config.SetCpu(HostCpuId::kQ8xFamily, 0, "Q8x_0");
    }

    DecoderTesting::DecoderHost library{"Q8xDecoder"};
    DecoderTesting::ByteMapProgramSource image;
    DecoderTesting::MapConfigManager config;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    static Host& host = *new Host;
    const std::uint32_t blockBytes = 64u << (bytes[0] & 7);
    const unsigned rows = 1u + bytes[1];
    const std::optional<unsigned> seekPercent =
        bytes[2] == kNoSeek ? std::nullopt : std::optional<unsigned>(bytes[2] % 101u);
    DecoderTesting::FileRecordSource source({bytes + 3, bytes + size}, blockBytes);
    try {
        CFmtrInInit& decoder = host.library.Open(q8xtesting::Q8xDecoderSetup(&source, &host.image, &host.config));
        const std::vector<DecoderTesting::AddedColumn> columns = {{0, false}, {1, false}, {13, true}};
        DecoderTesting::AddColumns(decoder, columns);
        DecoderTesting::DecoderPage page(decoder, columns, rows);
        DecoderTesting::ReadToTheEnd(page, seekPercent, kMostPages);
    } catch (...) {
        // A set-up or read that throws has answered too.
    }
    host.library.Close();
    return 0;
}
