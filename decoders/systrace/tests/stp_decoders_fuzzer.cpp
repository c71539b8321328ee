// Feeds arbitrary captures to the two STP decoders, as a host reads them:
// the version 2 packaging decoder and the version 1 decoder, each over one
// or two data-source buffers, read from the start page by page to the end.
// Whatever the bytes, each page ends with rows, an error in its control
// words or a thrown error, inside its buffers, and never hangs.
//
// The first byte chooses: bit 0 the decoder (version 2 when clear), bit 1
// whether the rest goes in as the records of the buffers themselves (raw)
// or as nibbles (the low four bits of each byte) in data records, bits 2
// and 3 the "STM_Buffer_Wrapped" setting (0 to 2, 3 left unset), bit 4
// global time stamps (version 2). The second byte cuts the rest into two
// buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpu_info.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "stm2_decoder.h"
#include "stm_decode.h"

using namespace Qx::Kel::Trace;

namespace {

// Pages read at the most. A pattern record repeats its items as often as
// its 64-bit count says, so that a few bytes can stand for more pages than
// any bound: the read stops here, and only a page that never comes back
// (libFuzzer's -timeout) counts as a hang.
constexpr int kMostPages = 4096;
// Small, so that full output buffers and their enlargement are reached.
constexpr std::uint32_t kOutputGrowth = 0x100;

std::vector<std::uint8_t> Buffer(const std::uint8_t* bytes, std::size_t size, bool raw, bool last,
                                 bool version2)
{
    if (raw) {
        return {bytes, bytes + size};
    }
    DecoderTesting::StpRecordWriter records;
    if (version2) {
        std::vector<std::uint8_t> nibbles(bytes, bytes + size);
        for (std::uint8_t& nibble : nibbles) {
            nibble &= 0xF;
        }
        records.Data(nibbles);
    } else {
        std::vector<std::uint16_t> elements(bytes, bytes + size);
        for (std::uint16_t& element : elements) {
            element &= 0xF;
        }
        records.Samples(1, elements);
    }
    last ? records.End() : records.More();
    return records.buffer();
}

template <typename Decoder>
void ReadThrough(Decoder& decoder, DecoderTesting::ScriptedDataSource& source, DecoderTesting::MapConfigManager& config)
{
    DecoderTesting::RecordingRouter router;
    router.KeepBatches(false);
    CpuInfo cpu;
    decoder.SetDeviceConfigManager(&config);
    decoder.SetRouter(&router);
    std::uint32_t outputSize = 256;
    std::uint8_t* output = new std::uint8_t[outputSize];
    try {
        decoder.Init(&source, &cpu, 1);
        bool outputReady = false;
        bool endOfData = false;
        decoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 100, &outputSize, &output, &outputReady, &endOfData);
        for (int page = 0; !endOfData && page < kMostPages; ++page) {
            decoder.SeekRead(eTraceSeekNextPage, 0, TracePosition{}, 100, &outputSize, &output, &outputReady,
                             &endOfData);
        }
    } catch (...) {
        // A thrown error is an answer too; what matters is that it is one.
    }
    delete[] output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t choice = bytes[0];
    const bool version2 = (choice & 1) == 0;
    const bool raw = (choice & 2) != 0;
    const std::uint32_t wrapped = (choice >> 2) & 3;
    const std::uint8_t* rest = bytes + 2;
    const std::size_t restSize = size - 2;
    const std::size_t cut = restSize * bytes[1] / 256;

    DecoderTesting::ScriptedDataSource source;
    source.AddBuffer(0, Buffer(rest, cut, raw, cut == restSize, version2));
    if (cut < restSize) {
        source.AddBuffer(0, Buffer(rest + cut, restSize - cut, raw, true, version2));
    }
    DecoderTesting::MapConfigManager config;
    if (wrapped < 3) {
        config.SetTraceProperty("STM_Buffer_Wrapped", TracePropertyValue{2, "", wrapped});
    }
    if (version2) {
        CStm2Decoder decoder(kOutputGrowth);
        decoder.SetGlobalTimestamp((choice & 16) != 0);
        ReadThrough(decoder, source, config);
    } else {
        CStmDecode decoder(kOutputGrowth);
        ReadThrough(decoder, source, config);
    }
    return 0;
}
