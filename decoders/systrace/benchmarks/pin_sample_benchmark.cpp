// Samples per second through the packet manager's Next/Get at width codes 0
// (words of four nibbles) and 1 (a nibble a byte) over a 64 MiB capture of
// data-source buffers, beside a plain scan of the same bytes; and the data
// flipper's load of a 16 MiB capture of reversed packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "data_flipper.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "packet_manager.h"

using namespace Qx::Kel::Trace;

namespace {

// Builds its captures in memory once with StpRecordWriter, hands them buffer by buffer to a
// ScriptedDataSource, and times how fast PacketManager walks them sample by sample. Capture makes
// the buffers for both width codes and CaptureOfWidth keeps them for the whole run, so the sample
// walk and the plain scan read identical bytes and their byte rates compare directly.
// FlippedCapture feeds a separate measurement, in which a new CDataFlipper binds to the manager in
// each iteration. Building captures and filling the source stay ahead of the timed loops.
constexpr std::size_t kCaptureBytes = 64u << 20;
constexpr std::size_t kFlipperCaptureBytes = 16u << 20;
constexpr std::uint32_t kAtbId = 26;

// Buffers of one data record each, every buffer but the last ending with a
// continuation, together about the given size.
std::vector<std::vector<std::uint8_t>> Capture(std::uint32_t widthCode, std::size_t bytes)
{
    std::mt19937 random(0x5A3);
    const std::size_t recordOverhead = 13 + 9 + 4 + 1;  // position, data head and count, trailer, continuation
    const std::size_t elementBytes = widthCode == 1 ? 1 : 2;
    // Fills a buffer up to what the manager offers its source: 27 bytes go to the records, the
    // rest to elements. BM_PlainScan copies each buffer into a vector of kOfferedBytes, so buffers
    // must not grow past that size.
    const std::size_t elementsPerBuffer = (PacketManager::kOfferedBytes - recordOverhead) / elementBytes;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::uint32_t position = 0;
    for (std::size_t total = 0; total < bytes;) {
        std::vector<std::uint16_t> elements(elementsPerBuffer);
        // A byte element carries one nibble, so width code 1 keeps to 0-15; a word takes 16 random
        // bits, which are four nibbles.
        for (auto& element : elements)
            element = std::uint16_t(widthCode == 1 ? random() % 16 : random());
        DecoderTesting::StpRecordWriter records;
        records.Position(position).Samples(widthCode, elements);
        // The closing record is not written yet, but the total decides which one it will be, so
        // its one byte is counted ahead. The loop tests the same total, so the buffer that gets
        // End is also the last one made.
        total += records.buffer().size() + 1;
        if (total < bytes) {
            records.More();
        } else {
            records.End();
        }
        // Positions count nibbles, not elements: 1000 words advance it by 4000, 1000 byte elements
        // by 1000.
        position += std::uint32_t(elements.size() * (widthCode == 0 ? 4 : 1));
        buffers.push_back(records.buffer());
    }
    return buffers;
}

// The first call builds both captures, whichever is asked for, so callers fetch their reference
// before the timed loop. A code other than 0 gets the byte capture.
const std::vector<std::vector<std::uint8_t>>& CaptureOfWidth(std::uint32_t widthCode)
{
    static const std::vector<std::vector<std::uint8_t>> words = Capture(0, kCaptureBytes);
    static const std::vector<std::vector<std::uint8_t>> bytes = Capture(1, kCaptureBytes);
    return widthCode == 0 ? words : bytes;
}

std::size_t TotalBytes(const std::vector<std::vector<std::uint8_t>>& buffers)
{
    return std::accumulate(buffers.begin(), buffers.end(), std::size_t(0),
                           [](std::size_t sum, const std::vector<std::uint8_t>& buffer) { return sum + buffer.size(); });
}

void BM_PacketManagerSamples(benchmark::State& state)
{
    const auto widthCode = std::uint32_t(state.range(0));
    const auto& buffers = CaptureOfWidth(widthCode);
    DecoderTesting::ScriptedDataSource source;
    for (const auto& buffer : buffers)
        source.AddBuffer(0, buffer);
    PacketManager manager;
    manager.Init(&source, 0, widthCode == 0 ? 0 : 4, kAtbId);
    std::uint64_t samples = 0;
    for (auto _ : state) {
        manager.Seek(DataSeekStart, 0);
        std::uint32_t status = 0, value = 0, sum = 0;
        std::uint64_t run = 0;
        const std::uint8_t* payload = nullptr;
        // The first read is a Get without a step, so that the sample at the start is counted too.
        for (manager.Get(&status, &value, &run, &payload); status == PacketStatusSample;
             manager.NextAndGet(&status, &value, &run, &payload)) {
            sum += value;
            ++samples;
        }
        // The walk stops at the first status that is not a sample. Only the end status shows that
        // the whole capture was read; a rate from a shorter walk would not match the bytes
        // reported below.
        if (status != PacketStatusEnd) {
            state.SkipWithError("the capture did not read to its end");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The sample count has grown over all iterations, while TotalBytes is one pass and has to be
    // multiplied.
    state.SetItemsProcessed(std::int64_t(samples));
    state.SetBytesProcessed(std::int64_t(state.iterations() * TotalBytes(buffers)));
}
BENCHMARK(BM_PacketManagerSamples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: every byte of the same buffers added up, copied as the data
// source copies them into the record buffer.
void BM_PlainScan(benchmark::State& state)
{
    const auto& buffers = CaptureOfWidth(std::uint32_t(state.range(0)));
    std::vector<std::uint8_t> recordBuffer(PacketManager::kOfferedBytes);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const auto& buffer : buffers) {
            std::copy(buffer.begin(), buffer.end(), recordBuffer.begin());
            for (std::size_t i = 0; i < buffer.size(); ++i)
                sum += recordBuffer[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * TotalBytes(buffers)));
}
BENCHMARK(BM_PlainScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opcode 4 with its two payload nibbles stored reversed, then a NULL.
std::vector<std::vector<std::uint8_t>> FlippedCapture()
{
    std::vector<std::vector<std::uint8_t>> buffers;
    // Rounded down to whole groups of four nibbles, so no packet is split between buffers; the 64
    // bytes held back leave room for the records around the data.
    const std::size_t perBuffer = (PacketManager::kOfferedBytes - 64) / 4 * 4;
    std::size_t total = 0;
    while (total < kFlipperCaptureBytes) {
        std::vector<std::uint16_t> nibbles;
        nibbles.reserve(perBuffer);
        while (nibbles.size() < perBuffer)
            nibbles.insert(nibbles.end(), {2, 1, 4, 0});
        total += nibbles.size();
        DecoderTesting::StpRecordWriter records;
        records.Samples(1, nibbles);
        if (total < kFlipperCaptureBytes) {
            records.More();
        } else {
            records.End();
        }
        buffers.push_back(records.buffer());
    }
    return buffers;
}

void BM_FlipperLoad(benchmark::State& state)
{
    static const std::vector<std::vector<std::uint8_t>> buffers = FlippedCapture();
    DecoderTesting::ScriptedDataSource source;
    for (const auto& buffer : buffers)
        source.AddBuffer(0, buffer);
    PacketManager manager;
    manager.Init(&source, 0, 4, kAtbId);
    for (auto _ : state) {
        // A new flipper each time, so that every iteration pays for a full load and not for one
        // already held.
        CDataFlipper flipper;
        if (flipper.Bind(&manager) != 0) {
            state.SkipWithError("the capture did not load");
            return;
        }
        benchmark::DoNotOptimize(flipper.Count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kFlipperCaptureBytes));
}
BENCHMARK(BM_FlipperLoad)->Unit(benchmark::kMillisecond);

}  // namespace
