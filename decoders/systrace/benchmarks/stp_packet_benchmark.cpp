// Nibbles and packets per second through DecodeStpPackets over a 64 MiB
// generated stream (one nibble a byte), beside OpenCSD's STM packet
// processor on the same nibbles packed two a byte; messages per second
// through CStm2Decoder over data-source buffers of the same kind of stream.
#include <benchmark/benchmark.h>

#include <opencsd/c_api/opencsd_c_api.h>
#include <opencsd/stm/trc_pkt_types_stm.h>

#include <cstring>
#include <random>
#include <vector>

#include "cpu_info.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_random_stream.h"
#include "decoder_testing/stp_record_writer.h"
#include "stm2_decoder.h"
#include "stp_packet_decoder.h"

using namespace Qx::Kel::Trace;

namespace {

// Compares two packet decoders on one generated nibble stream and adds a message-level run of
// CStm2Decoder on a capture of its own. Stream builds the shared nibbles once; DecodeStpPackets
// reads them one to a byte, while OpenCSD gets the packed form, so both rates are given in nibbles
// and not in bytes. The packet runs start from fresh decoder state in every iteration, whereas the
// message run keeps one decoder and seeks it back to the start.
constexpr size_t kStreamNibbles = 64u << 20;
constexpr uint32_t kPacketsPerCall = 0x4000;

const DecoderTesting::StpNibbleWriter& Stream()
{
    // Built on the first call and kept, so both packet benchmarks see the same nibbles. Pieces are
    // appended whole, so the stream can end somewhat past kStreamNibbles.
    static const DecoderTesting::StpNibbleWriter stream = [] {
        std::mt19937_64 random(0x5354503262ull);
        DecoderTesting::StpNibbleWriter writer;
        while (writer.nibbles().size() < kStreamNibbles) {
            const DecoderTesting::StpNibbleWriter piece = DecoderTesting::RandomStpStream(random, 3, 100000);
            for (uint8_t nibble : piece.nibbles()) writer.Nibble(nibble);
        }
        return writer;
    }();
    return stream;
}

void BM_DecodeStpPackets(benchmark::State& state)
{
    const std::vector<uint8_t>& nibbles = Stream().nibbles();
    std::vector<StpPacket> packets(kPacketsPerCall);
    uint64_t packetCount = 0;
    for (auto _ : state) {
        // The state lives outside the inner loop because one stream takes many calls, and each has
        // to go on from where the one before stopped.
        StpDecoderState decoder;
        StpDecodeProgress progress;
        uint32_t position = 0;
        int resync = 1;
        do {
            // A call yields at most kPacketsPerCall packets and overwrites those of the previous
            // call, so they are counted before the next one. Only the first call asks for a
            // resync; later ones resume at the reported position in a stream already being
            // followed.
            const int status = DecodeStpPackets(&decoder, nibbles.data(), static_cast<uint32_t>(nibbles.size()),
                                                position, 0, kPacketsPerCall, resync, packets.data(), &progress);
            if (status != kStpOk) {
                state.SkipWithError("the stream did not decode");
                return;
            }
            resync = 0;
            position = progress.position;
            packetCount += progress.packetCount;
        } while (!progress.done);
    }
    state.counters["nibbles/s"] =
        benchmark::Counter(static_cast<double>(nibbles.size()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packetCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeStpPackets)->Unit(benchmark::kMillisecond);

// The C API passes the context as const, so the cast gets back the counter that was registered
// with the callback. Calls for operations other than data, such as the end of trace, carry no
// packet to count. Any answer but continue could hold up the data path.
ocsd_datapath_resp_t CountPacket(const void* context, const ocsd_datapath_op_t op, const ocsd_trc_index_t,
                                 const void* packet)
{
    if (op == OCSD_OP_DATA && packet) ++*static_cast<uint64_t*>(const_cast<void*>(context));
    return OCSD_RESP_CONT;
}

void BM_OpenCsdStmPackets(benchmark::State& state)
{
    // Packed before the loop, so the packing is not timed.
    const std::vector<uint8_t> bytes = Stream().Packed();
    uint64_t packetCount = 0;
    for (auto _ : state) {
        dcd_tree_handle_t tree = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, 0);
        ocsd_stm_cfg config;
        std::memset(&config, 0, sizeof config);
        // The trace ID field of the STM's TCSR register starts at bit 16, so this sets ID 0x10.
        config.reg_tcsr = 0x10 << 16;
        unsigned char id = 0;
        ocsd_dt_create_decoder(tree, OCSD_BUILTIN_DCD_STM, OCSD_CREATE_FLG_PACKET_PROC, &config, &id);
        // The callback attaches to the decoder by the ID that the creation call wrote, so it has
        // to come after that call and before any data.
        ocsd_dt_attach_packet_callback(tree, id, OCSD_C_API_CB_PKT_SINK, reinterpret_cast<void*>(&CountPacket),
                                       &packetCount);
        uint32_t processed = 0;
        ocsd_dt_process_data(tree, OCSD_OP_DATA, 0, static_cast<uint32_t>(bytes.size()), bytes.data(), &processed);
        // Signals the end of the trace so that the processor can finish what it still holds before
        // the tree is destroyed.
        ocsd_dt_process_data(tree, OCSD_OP_EOT, 0, 0, nullptr, &processed);
        ocsd_destroy_dcd_tree(tree);
    }
    // Two nibbles a byte, to put the rate in the unit of BM_DecodeStpPackets.
    state.counters["nibbles/s"] =
        benchmark::Counter(static_cast<double>(bytes.size()) * 2 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packetCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenCsdStmPackets)->Unit(benchmark::kMillisecond);

void BM_Stm2DecoderMessages(benchmark::State& state)
{
    DecoderTesting::ScriptedDataSource source;
    std::mt19937_64 random(0x5354503263ull);
    constexpr int kBuffers = 64;  // about 32 MiB of nibbles
    std::uint64_t nibbles = 0;
    for (int i = 0; i < kBuffers; ++i) {
        DecoderTesting::StpRecordWriter buffer;
        const auto stream = DecoderTesting::RandomStpStream(random, 3, 48000).nibbles();
        nibbles += stream.size();
        buffer.Data(stream);
        // Only the last buffer closes the capture; the others announce that more follows.
        i + 1 < kBuffers ? buffer.More() : buffer.End();
        source.AddBuffer(0, buffer.buffer());
    }
    DecoderTesting::MapConfigManager config;
    config.SetTraceProperty("STM_Buffer_Wrapped", TracePropertyValue{2, "", 0});
    DecoderTesting::RecordingRouter router;
    router.KeepBatches(false);
    router.SetOutputBytes(0);
    CpuInfo cpu;
    CStm2Decoder decoder;
    decoder.SetDeviceConfigManager(&config);
    decoder.SetRouter(&router);
    decoder.Init(&source, &cpu, 1);
    std::uint32_t outputSize = 0x10000;
    std::uint8_t* output = new std::uint8_t[outputSize];
    bool outputReady = false;
    bool endOfData = false;
    std::uint64_t samples = 0;
    for (auto _ : state) {
        // The same decoder, source and router serve every iteration, so the seek to the start is
        // what makes the capture be read again. Setup stays outside the timing.
        decoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 0, &outputSize, &output, &outputReady, &endOfData);
        samples += nibbles;
    }
    delete[] output;
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(router.RoutedCount()), benchmark::Counter::kIsRate);
    // A nibble a sample, to compare with the STP version 1 decoder.
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Stm2DecoderMessages)->Unit(benchmark::kMillisecond);

}  // namespace
