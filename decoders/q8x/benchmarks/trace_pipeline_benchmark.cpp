// Throughput of the stages of the trace pipeline, each on its thread: the
// unpacker alone over a capture of random opcodes, the unpacker with the
// protocol decode over a capture of well-formed sequences, and those two
// with the synchroniser over the same capture; a consumer pops and frees
// what the last stage hands on. Beside each, a plain single-thread loop cuts
// the same bytes into 10-bit values and sums them. Last, all four stages
// over the trace of a loop program decoded with the real opcode table,
// beside the bare packet fetch of the same program. And rows paged out of
// Q8xDecoder.so, bound by name, over captures of the loop program of 2, 16
// and 64 MiB, against a plain cut of the same bytes in the same rounds.
// The program counts its heap allocations, so that the unpacker reports
// them per opcode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "execute_packet_fetch.h"
#include "host_cpu_ids.h"
#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "protocol_decode.h"
#include "q8x_trace_testing/decoder_setup.h"
#include "q8x_trace_testing/loop_program.h"
#include "q8x_trace_testing/opcode_packer.h"
#include "q8x_trace_testing/opcode_sequence.h"
#include "sync_page.h"
#include "synchronize.h"
#include "trace_decode.h"
#include "trace_events.h"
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
constexpr int kSequencesBetweenSyncs = 200;

using Capture = const std::vector<uint8_t>& (*)();

std::vector<uint8_t> CaptureBytes(const q8xtesting::OpcodePacker& packer)
{
    std::vector<uint8_t> bytes = packer.Bytes();
    bytes.resize(kCaptureBytes);
    return bytes;
}

// Cuts the bytes into 10-bit values on one thread and adds them up into
// `sum`, as the floor the stages are compared with; gives the count of
// values.
uint64_t CutIntoOpcodes(const std::vector<uint8_t>& capture, uint64_t& sum)
{
    uint64_t opcodes = 0;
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
    return opcodes;
}

// Opcodes other than 0x000, so that the stream aligns only where meant to,
// with an alignment sequence every kOpcodesBetweenAlignments.
const std::vector<uint8_t>& RandomOpcodes()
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
        return CaptureBytes(packer);
    }();
    return capture;
}

// The sequences of a running program: PC, timing and memory-reference syncs
// every kSequencesBetweenSyncs sequences, and between them branch and
// timing bits, register branches and loads with their data, in turn.
const std::vector<uint8_t>& ProtocolSequences()
{
    static const std::vector<uint8_t> capture = [] {
        using q8xtesting::LowBytes;
        q8xtesting::OpcodePacker packer;
        packer.AddAlignment();
        uint32_t state = 12345;
        for (int sequence = 0; packer.BitCount() < 8 * kCaptureBytes; ++sequence) {
            state = state * 1103515245u + 12345u;
            const uint32_t draw = state >> 8;
            const uint64_t pc = 0x10000 + 4 * (draw & 0xFFF);
            q8xtesting::OpcodeSequence opcodes;
            if (sequence % kSequencesBetweenSyncs == 0) {
                // Sync ids run 1 to 255, as the core sends them.
                const auto id = static_cast<uint8_t>(1 + sequence / kSequencesBetweenSyncs % 255);
                opcodes.PcSync(0x08E, 0x10, id, LowBytes(pc, 7)).TimingSync(id).MemRefSync(id);
            }
            switch (sequence % 4) {
            case 0:
                opcodes.BranchBits(static_cast<uint8_t>(draw));
                break;
            case 1:
                opcodes.TimingBits(static_cast<uint8_t>(draw));
                break;
            case 2:
                // A load of eight bytes through LDR 1, its PC and its data.
                opcodes.MemRefCommand(0x0A9, 0x3B, {}, LowBytes(pc, 7)).MemRefData(0x099, 0x00, LowBytes(draw, 8));
                break;
            default:
                opcodes.BranchAddress(pc);
                break;
            }
            for (const uint16_t opcode : opcodes.Opcodes()) {
                packer.Add(opcode);
            }
        }
        return CaptureBytes(packer);
    }();
    return capture;
}

// Hands the capture to the page queue in pages of kPageBytes, then an End
// page.
void FeedPages(q8x::PipelineQueue_t<q8x::TracePage_t>& pages, const std::vector<uint8_t>& capture)
{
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
}

// Feeds the capture while `consume` takes what the last stage hands on, on
// a thread of its own.
template <typename Consume>
void FeedAndConsume(q8x::PipelineQueue_t<q8x::TracePage_t>& pages, const std::vector<uint8_t>& capture,
                    Consume consume)
{
    std::thread consumer(consume);
    FeedPages(pages, capture);
    consumer.join();
}

void UnpackerPipeline(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = RandomOpcodes();
    uint64_t opcodes = 0;
    uint64_t allocationsDuring = 0;
    for (auto _ : state) {
        q8x::PipelineQueue_t<q8x::TracePage_t> pages;
        q8x::PipelineQueue_t<q8x::OpcodeRecord_t> records;
        q8x::Unpacker_t unpacker(&pages, &records);
        const uint64_t allocationsBefore = allocations.load();
        unpacker.Start(true);
        FeedAndConsume(pages, capture, [&records, &opcodes] {
            // Read in place, as the protocol decode reads them.
            for (;;) {
                const q8x::OpcodeRecord_t& record = records.Next([] {});
                if (record.kind == q8x::OpcodeRecord_t::EndOfData) {
                    return;
                }
                opcodes += record.kind == q8x::OpcodeRecord_t::Opcode ? 1 : 0;
            }
        });
        allocationsDuring += allocations.load() - allocationsBefore;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["opcodes"] = benchmark::Counter(static_cast<double>(opcodes), benchmark::Counter::kIsRate);
    state.counters["allocations_per_opcode"] =
        benchmark::Counter(static_cast<double>(allocationsDuring) / static_cast<double>(opcodes));
}
BENCHMARK(UnpackerPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The unpacker and the protocol decode, each started on its thread, between
// queues of their own.
struct DecodeStages {
    DecodeStages()
    {
        unpacker.Start(true);
        decode.Start();
    }

    q8x::PipelineQueue_t<q8x::TracePage_t> pages;
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> records;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events;
    q8x::Unpacker_t unpacker{&pages, &records};
    q8x::ProtocolDecode_t decode{0, &records, &events};
};

void UnpackAndDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = ProtocolSequences();
    uint64_t events = 0;
    for (auto _ : state) {
        DecodeStages stages;
        FeedAndConsume(stages.pages, capture, [&stages, &events] {
            while (stages.events.Pop()->type != q8x::kEventEnd) {
                ++events;
            }
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["events"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(UnpackAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnpackDecodeAndSynchronize(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = ProtocolSequences();
    uint64_t pageCount = 0;
    for (auto _ : state) {
        DecodeStages stages;
        q8x::PipelineQueue_t<q8x::SyncPage_t> syncPages;
        q8x::Synchronize_t synchronize(&stages.events, &syncPages);
        synchronize.Start();
        FeedAndConsume(stages.pages, capture, [&syncPages, &pageCount] {
            while (syncPages.Pop()->kind != q8x::SyncPage_t::EndOfTrace) {
                ++pageCount;
            }
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["pages"] = benchmark::Counter(static_cast<double>(pageCount), benchmark::Counter::kIsRate);
}
BENCHMARK(UnpackDecodeAndSynchronize)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The whole pipeline over a loop program ------------------------------------

constexpr std::size_t kLoopCaptureBytes = 256 << 10;
constexpr int kBranchBytesBetweenSyncs = 64;

// The program image of the loop program, answered from memory.
class LoopImage : public q8x::MemoryAccess_t {
public:
    bool Read(uint64_t address, uint32_t, uint32_t, uint32_t size, uint64_t* imageLocation, uint64_t* byteCount,
              uint8_t* buffer) override
    {
        if (address < q8xtesting::kLoopStart || address - q8xtesting::kLoopStart >= bytes_.size()) {
            return false;
        }
        const uint64_t offset = address - q8xtesting::kLoopStart;
        const uint64_t available = std::min<uint64_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, available);
        *imageLocation = address;
        *byteCount = available;
        return true;
    }

private:
    const std::vector<uint8_t> bytes_ = q8xtesting::LoopProgramBytes();
};

// The loop program's trace: each page goes round the loop eight times per
// byte of branch decisions.
const std::vector<uint8_t>& LoopTrace()
{
    static const std::vector<uint8_t> capture = q8xtesting::LoopTrace(kLoopCaptureBytes, kBranchBytesBetweenSyncs);
    return capture;
}

void UnpackDecodeSynchronizeAndWalk(benchmark::State& state)
{
    const std::vector<uint8_t>& capture = LoopTrace();
    LoopImage image;
    uint64_t packets = 0;
    for (auto _ : state) {
        DecodeStages stages;
        q8x::PipelineQueue_t<q8x::SyncPage_t> syncPages;
        q8x::PipelineQueue_t<q8x::DecodeOutput_t> output;
        q8x::Synchronize_t synchronize(&stages.events, &syncPages);
        q8x::TraceDecode_t walk(0, 1, &image, &syncPages, &output);
        synchronize.Start();
        walk.Start();
        FeedAndConsume(stages.pages, capture, [&output, &packets] {
            for (;;) {
                const std::unique_ptr<q8x::DecodeOutput_t> item = output.Pop();
                if (item->kind == q8x::DecodeOutput_t::End) {
                    return;
                }
                packets += item->kind == q8x::DecodeOutput_t::Samples ? 1 : 0;
            }
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["packets"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(UnpackDecodeSynchronizeAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The packets of the same loop fetched and decoded on one thread, in the
// order the walk reads them.
void LoopFetchExecutePacket(benchmark::State& state)
{
    LoopImage image;
    q8x::OpcodeTable table;
    q8x::ExecutePacket packet;
    uint64_t address = q8xtesting::kLoopStart;
    for (auto _ : state) {
        if (q8x::FetchExecutePacket(table, &image, 0, 0, address, &packet) != q8x::FetchResult::Decoded) {
            state.SkipWithError("a packet of the loop did not decode");
            break;
        }
        benchmark::DoNotOptimize(packet);
        address = address == q8xtesting::kLoopStart ? q8xtesting::kLoopBranch : q8xtesting::kLoopStart;
    }
    state.counters["packets"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LoopFetchExecutePacket);

// ---- Rows through the decoder library ------------------------------------------

// A sync after every two bytes of branch decisions (32 rows): a capture of
// some megabytes reads in seconds.
constexpr int kDecoderBranchBytesBetweenSyncs = 2;
constexpr unsigned kRowsPerRead = 1000;
// What the decoder asks of the data source per read.
constexpr uint32_t kSourceBlockBytes = 0x10000 - 64;
// A plain scan pass is repeated for at least this long in each round.
constexpr std::chrono::milliseconds kLeastScanTime{20};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when unreadable.
double StatusKib(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    double kib = 0;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            kib = std::strtod(line + length + 1, nullptr);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// Sets the peak resident memory of the process back to what it holds now.
void ResetPeakResident()
{
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

// Rows read in pages of kRowsPerRead from the start to the end of the
// capture through a decoder of its own, so that every row is decoded; the
// time and the rise of the peak resident memory over what the process held
// before the decoder was opened (the data source's copy of the capture is
// made before).
struct DecoderRun {
    Clock::duration time{};
    uint64_t rows = 0;
    double peakRiseMib = 0;
};

DecoderRun ReadThroughDecoder(const std::vector<uint8_t>& capture, DecoderTesting::DecoderHost& host,
                              Qx::Kel::Trace::CProgramDataSourceCoffIF& image, DecoderTesting::MapConfigManager& config)
{
    using namespace Qx::Kel::Trace;
    DecoderTesting::FileRecordSource source(capture, kSourceBlockBytes);
    ResetPeakResident();
    const double residentBefore = StatusKib("VmRSS");
    CFmtrInInit& decoder = host.Open(q8xtesting::Q8xDecoderSetup(&source, &image, &config));
    const std::vector<DecoderTesting::AddedColumn> columns = {{0, false}, {1, false}, {13, true}};
    DecoderTesting::AddColumns(decoder, columns);
    DecoderTesting::DecoderPage page(decoder, columns, kRowsPerRead);
    DecoderRun run;
    const Clock::time_point start = Clock::now();
    for (unsigned read = page.Read(eTraceSeekStart); read > 0; read = page.Read(eTraceSeekNextPage)) {
        run.rows += read;
    }
    run.time = Clock::now() - start;
    host.Close();
    run.peakRiseMib = (StatusKib("VmHWM") - residentBefore) / 1024;
    return run;
}

// The plain cut of the capture, repeated for at least kLeastScanTime:
// seconds per pass.
double PlainScanSeconds(const std::vector<uint8_t>& capture)
{
    uint64_t passes = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    do {
        uint64_t sum = 0;
        CutIntoOpcodes(capture, sum);
        benchmark::DoNotOptimize(sum);
        ++passes;
        spent = Clock::now() - start;
    } while (spent < kLeastScanTime);
    return Seconds(spent) / static_cast<double>(passes);
}

// Q8xDecoder.so, bound by name, reading a capture of the loop program (the
// argument: its size in MiB) in pages of 1,000 rows, against a plain cut of
// the same bytes into 10-bit values, round by round in turn, so that a busy
// machine slows both alike. Each iteration is one round; the counters are
// the medians of the rounds: the decoder's trace bytes and rows per second,
// the plain scan's bytes per second, their ratio, and the largest rise of
// the peak resident memory while a decoder was open.
void DecoderSeekReadAgainstPlainScan(benchmark::State& state)
{
    const std::vector<uint8_t> capture =
        q8xtesting::LoopTrace(static_cast<std::size_t>(state.range(0)) << 20, kDecoderBranchBytesBetweenSyncs);
    DecoderTesting::ByteMapProgramSource image;
    image.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes()).SetCallLog(false);
    DecoderTesting::MapConfigManager config;
    config.SetCpu(Qx::Kel::Trace::HostCpuId::kQ8xFamily, 0, "Q8x_0");
    DecoderTesting::DecoderHost host("Q8xDecoder");
    const auto bytes = static_cast<double>(capture.size());
    std::vector<double> decoderRates;
    std::vector<double> rowRates;
    std::vector<double> scanRates;
    std::vector<double> ratios;
    double peakRiseMib = 0;
    for (auto _ : state) {
        const DecoderRun run = ReadThroughDecoder(capture, host, image, config);
        const double scanRate = bytes / PlainScanSeconds(capture);
        decoderRates.push_back(bytes / Seconds(run.time));
        rowRates.push_back(static_cast<double>(run.rows) / Seconds(run.time));
        scanRates.push_back(scanRate);
        ratios.push_back(decoderRates.back() / scanRate);
        peakRiseMib = std::max(peakRiseMib, run.peakRiseMib);
    }
    state.counters["decoder_MB/s"] = Median(decoderRates) / 1e6;
    state.counters["decoder_Mrows/s"] = Median(rowRates) / 1e6;
    state.counters["plain_scan_MB/s"] = Median(scanRates) / 1e6;
    state.counters["ratio"] = Median(ratios);
    state.counters["decode_peak_rise_MiB"] = peakRiseMib;
}
BENCHMARK(DecoderSeekReadAgainstPlainScan)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecoderSeekReadAgainstPlainScan)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainScan(benchmark::State& state, Capture makeCapture)
{
    const std::vector<uint8_t>& capture = makeCapture();
    uint64_t opcodes = 0;
    for (auto _ : state) {
        uint64_t sum = 0;
        opcodes += CutIntoOpcodes(capture, sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["opcodes"] = benchmark::Counter(static_cast<double>(opcodes), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(PlainScan, random_opcodes, &RandomOpcodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainScan, protocol_sequences, &ProtocolSequences)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
