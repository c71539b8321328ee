// Throughput of the unpacker: a synthetic capture fed in 64 KiB pages
// through its thread while a consumer pops and frees the records, beside a
// plain single-thread loop that cuts the same bytes into 10-bit values and
// sums them. The program counts its heap allocations, so that the pipeline
// reports them per opcode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "q8x_trace_testing/opcode_packer.h"
#include "unpacker.h"

namespace {

std::atomic<uint64_t> allocations{0};

// Out of line, so that the compiler does not pair the free with operator new.
[[gnu::noinline]] void Release(void* block)
{
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    Release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Release(block);
}

namespace {

constexpr std::size_t kCaptureBytes = 4 << 20;
constexpr std::size_t kPageBytes = 64 << 10;
constexpr int kOpcodesBetweenAlignments = 1000;

// Opcodes other than 0x000, so that the stream aligns only where meant to,
// with an alignment sequence every kOpcodesBetweenAlignments.
const std::vector<uint8_t>& Capture()
{
    static const std::vector<uint8_t> capture = [] {
        q8xtesting::OpcodePacker packer;
        uint32_t state = 12345;
        for (int opcode = 0; packer.BitCount() < 8 * kCaptureBytes; ++opcode) {
            if (opcode % kOpcodesBetweenAlignments == 0) {
                packer.AddAlignment();
            }
            state = state * 1103515245u + 12345u;
            packer.Add(static_cast<uint16_t>(1 + (state >> 16) % 0x3FF));
        }
        std::vector<uint8_t> bytes = packer.Bytes();
        bytes.resize(kCaptureBytes);
        return bytes;
    }();
    return capture;
}

void UnpackerPipeline(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = Capture();
    uint64_t opcodes = 0;
    uint64_t allocationsDuring = 0;
    for (auto _ : state) {
        q8x::PipelineQueue_t<q8x::TracePage_t> pages;
        q8x::PipelineQueue_t<q8x::OpcodeRecord_t> records;
        q8x::Unpacker_t unpacker(&pages, &records);
        const uint64_t allocationsBefore = allocations.load();
        unpacker.Start(true);
        std::thread consumer([&records, &opcodes] {
            for (;;) {
                const std::unique_ptr<q8x::OpcodeRecord_t> record = records.Pop();
                if (record->kind == q8x::OpcodeRecord_t::EndOfData) {
                    return;
                }
                opcodes += record->kind == q8x::OpcodeRecord_t::Opcode ? 1 : 0;
            }
        });
        for (std::size_t at = 0; at < capture.size(); at += kPageBytes) {
            auto page = std::make_unique<q8x::TracePage_t>();
            page->position = at;
            page->data.assign(capture.begin() + at, capture.begin() + std::min(at + kPageBytes, capture.size()));
            page->length = page->data.size();
            pages.Push(std::move(page));
        }
        auto end = std::make_unique<q8x::TracePage_t>();
        end->kind = q8x::TracePage_t::End;
        pages.Push(std::move(end));
        consumer.join();
        allocationsDuring += allocations.load() - allocationsBefore;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["opcodes"] = benchmark::Counter(static_cast<double>(opcodes), benchmark::Counter::kIsRate);
    state.counters["allocations_per_opcode"] =
        benchmark::Counter(static_cast<double>(allocationsDuring) / static_cast<double>(opcodes));
}
BENCHMARK(UnpackerPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainScan(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = Capture();
    uint64_t opcodes = 0;
    for (auto _ : state) {
        uint64_t sum = 0;
        uint64_t pending = 0;
        uint32_t pendingBits = 0;
        for (const uint8_t byte : capture) {
            pending |= uint64_t{byte} << pendingBits;
            pendingBits += 8;
            while (pendingBits >= 10) {
                sum += pending & 0x3FF;
                pending >>= 10;
                pendingBits -= 10;
                ++opcodes;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["opcodes"] = benchmark::Counter(static_cast<double>(opcodes), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
