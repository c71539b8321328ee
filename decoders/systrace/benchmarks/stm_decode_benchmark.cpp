// Samples per second through the pin-sampled decoder in plain and sideband
// modes, beside a plain scan of the same buffers; BM_Stm2DecoderMessages
// gives the STP version 2 decoder's samples per second beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "cpu_info.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp1_nibble_writer.h"
#include "decoder_testing/stp_record_writer.h"
#include "stm_decode.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::Stp1NibbleWriter;

namespace {

// Times CStmDecode from the first SeekRead to the end of data over 16 buffers made in advance,
// once as nibbles in bytes and once as words with a sideband stream. Stream writes the messages,
// CaptureOf wraps them in records and keeps both captures for the whole run, and the two
// benchmarks share them. Each decode gets a new source, configuration, router and decoder, put
// together while the timer is paused. Rates count nibbles of the capture, so the decoder and the
// plain scan are in the same unit.
constexpr int kBuffers = 16;
constexpr std::uint32_t kNibblesPerBuffer = 0x70000;

// Messages of a few masters: M8, C8, D8, D16, D32MTS, with NULL runs.
Stp1NibbleWriter Stream(std::uint32_t nibbles, bool sideband)
{
    // The seed is set anew on each call, so the buffers of a capture repeat the same run of
    // messages; only the opening differs where a marker replaces the NULLs.
    std::mt19937 random(0x5631);
    Stp1NibbleWriter stream;
    if (sideband) stream.AlignmentMarker(21, 0, 0);
    else stream.Nulls(15);
    // The size is tested between whole groups of messages, so a stream can run past the requested
    // length but never ends inside a packet.
    while (stream.size() < nibbles) {
        stream.Master8(static_cast<std::uint8_t>(random() % 8)).Channel8(static_cast<std::uint8_t>(random()));
        stream.Data(1, random()).Data(2, random()).DataMts(4, random(), static_cast<std::uint8_t>(random()));
        stream.Nulls(random() % 4);
    }
    return stream;
}

// The sideband bytes are filled for a plain capture as well, but only a sideband run hands them to
// the source. The sample count is in nibbles for both kinds.
struct Capture {
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<std::uint8_t> sideband;
    std::uint64_t samples = 0;
};

const Capture& CaptureOf(bool sideband)
{
    static const auto make = [](bool withSideband) {
        Capture capture;
        for (int i = 0; i < kBuffers; ++i) {
            // Only the first buffer's start aligns a sideband capture.
            const Stp1NibbleWriter stream = Stream(kNibblesPerBuffer, i == 0 && withSideband);
            DecoderTesting::StpRecordWriter records;
            if (withSideband) records.Samples(0, stream.Words());
            else records.Samples(1, stream.Elements());
            i + 1 < kBuffers ? records.More() : records.End();
            capture.buffers.push_back(records.buffer());
            capture.samples += stream.size();
        }
        DecoderTesting::SidebandWriter words;
        words.Timestamp(0, 0, true);
        // One set bit for each word of four nibbles, 15 to a bitmap, and 16 bitmaps to spare for
        // the rounding. With 16 buffers of exactly 0x70000 nibbles that is 7340032 / 4 / 15 =
        // 122333, plus 16.
        for (std::uint64_t i = 0; i < capture.samples / 4 / 15 + 16; ++i) words.Bitmap(0x7FFF);
        capture.sideband = words.bytes();
        return capture;
    };
    // Both captures are built on the first call, whichever is asked for, so the benchmarks call
    // this before their timed loops.
    static const Capture plain = make(false);
    static const Capture withSideband = make(true);
    return sideband ? withSideband : plain;
}

void BM_StmDecodeSamples(benchmark::State& state)
{
    const bool sideband = state.range(0) == 1;
    const Capture& capture = CaptureOf(sideband);
    std::uint64_t samples = 0;
    std::uint64_t routed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DecoderTesting::ScriptedDataSource source;
        for (const auto& buffer : capture.buffers) source.AddBuffer(0, buffer);
        if (sideband) {
            source.SetProperty("STM_has_sideband", TracePropertyValue{2, "", 1});
            // In buffers of the decoder's sideband room.
            for (std::size_t at = 0; at < capture.sideband.size(); at += 0x10000) {
                // The last slice is cut at the end of the stream and may be shorter.
                const std::size_t end = std::min(capture.sideband.size(), at + 0x10000);
                source.AddBuffer(1, std::vector<std::uint8_t>(capture.sideband.begin() + at, capture.sideband.begin() + end));
            }
        }
        DecoderTesting::MapConfigManager config;
        for (const char* key : {"STM_Buffer_Wrapped", "STM_RIVO_target_clock_hz", "STM_RIVO_fprocess_clock_hz",
                                "STM_RIVO_target_pins"})
            config.SetTraceProperty(key, TracePropertyValue{2, "", 0});
        DecoderTesting::RecordingRouter router;
        router.KeepBatches(false);
        router.SetOutputBytes(0);
        CpuInfo cpu;
        CStmDecode decoder;
        decoder.SetDeviceConfigManager(&config);
        decoder.SetRouter(&router);
        decoder.Init(&source, &cpu, 2);
        std::uint32_t outputSize = 0x10000;
        std::uint8_t* output = new std::uint8_t[outputSize];
        bool outputReady = false;
        bool endOfData = false;
        state.ResumeTiming();
        // The first call seeks to the start and may already report the end of data; otherwise
        // pages are read until it does. Size and buffer pass by address, so the delete below
        // releases whatever pointer the last call left.
        decoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 0, &outputSize, &output, &outputReady, &endOfData);
        while (!endOfData)
            decoder.SeekRead(eTraceSeekNextPage, 0, TracePosition{}, 0, &outputSize, &output, &outputReady,
                             &endOfData);
        samples += capture.samples;
        // The router is new in each iteration, so this is the count of one decode and is reported
        // as a plain number, while samples adds up over all of them.
        routed = router.RoutedCount();
        delete[] output;
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(routed);
}
BENCHMARK(BM_StmDecodeSamples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the same buffers' bytes added up.
void BM_StmDecodePlainScan(benchmark::State& state)
{
    const Capture& capture = CaptureOf(state.range(0) == 1);
    std::uint64_t samples = 0;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Only the main buffers are scanned, not the sideband. A word packs four nibbles into two
        // bytes, so at equal byte speed the sideband capture shows about twice the samples per
        // second of the plain one.
        for (const auto& buffer : capture.buffers)
            for (std::uint8_t byte : buffer) sum += byte;
        benchmark::DoNotOptimize(sum);
        samples += capture.samples;
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StmDecodePlainScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
