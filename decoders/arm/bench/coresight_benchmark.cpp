// ETMv4 trace through CoresightDecoder.so, paged in reads of 1,000 rows
// through CreateFmtrIn, beside OpenCSD's C API alone decoding the same
// bytes (an element callback counting instructions), both over the program
// image in memory. The capture is a few megabytes of the A32 loop and the
// Thumb block with time stamps and an exception now and then.
#include <benchmark/benchmark.h>

#include <opencsd/c_api/opencsd_c_api.h>

#include <cstdint>
#include <vector>

#include "arm_trace_testing/coresight_library.h"
#include "arm_trace_testing/opencsd_tree.h"
#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "decoder_testing/decoder_page.h"

namespace {

using ArmTraceTesting::Etmv4Encoder;
using ArmTraceTesting::ProgramImage;
using ArmTraceTesting::Protocol;

constexpr std::size_t kCaptureBytes = 4 << 20;
constexpr std::uint32_t kBlockBytes = 0x10000;
constexpr unsigned kPageRows = 1000;

const std::vector<std::uint8_t>& Capture()
{
    static const std::vector<std::uint8_t> capture = [] {
        Etmv4Encoder trace;
        trace.Async().TraceInfo(false).TraceOn();
        for (std::uint64_t round = 0; trace.Bytes().size() < kCaptureBytes; ++round) {
            if (round % 64 == 0) trace.Async().TraceInfo(false).Timestamp(round);
            trace.AddressWithContext32(ProgramImage::kA32Loop, false);
            for (int atom = 0; atom < 30; ++atom) trace.Atom(true);
            trace.Atom(false);
            if (round % 16 == 0) {
                trace.Exception(0x0E).LongAddress32(ProgramImage::kA32AfterLoop, false);
                trace.LongAddress32(ProgramImage::kIrqVector, false).Atom(true).Atom(false);
            }
            trace.AddressWithContext32(ProgramImage::kThumbBlock, true);
            for (int atom = 0; atom < 10; ++atom) trace.Atom(true);
            trace.Atom(false);
        }
        return trace.Bytes();
    }();
    return capture;
}

void CoresightDecoderPages(benchmark::State& state)
{
    const std::vector<std::uint8_t>& capture = Capture();
    std::uint64_t rows = 0;
    for (auto _ : state) {
        ArmTraceTesting::CoresightLibrary library(capture, Protocol::Etmv4, false, kBlockBytes);
        const std::vector<int> columns =
            library.AddColumns({"Program Address", "Program Data", "Cycles", "Trace Status", "Global Time Stamp"});
        std::vector<DecoderTesting::AddedColumn> added;
        for (const int column : columns) added.push_back({column, false});
        added[3].asText = true;
        DecoderTesting::DecoderPage page(library.Decoder(), added, kPageRows);
        for (auto seek = Qx::Kel::Trace::eTraceSeekStart;; seek = Qx::Kel::Trace::eTraceSeekNextPage) {
            const unsigned returned = page.Read(seek);
            rows += returned;
            if (returned < kPageRows) break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(CoresightDecoderPages)->Unit(benchmark::kMillisecond)->UseRealTime();

struct InstructionCount {
    std::uint64_t instructions = 0;
};

ocsd_datapath_resp_t CountInstructions(const void* context, const ocsd_trc_index_t, const std::uint8_t,
                                       const ocsd_generic_trace_elem* element)
{
    if (element->elem_type == OCSD_GEN_TRC_ELEM_INSTR_RANGE) {
        static_cast<InstructionCount*>(const_cast<void*>(context))->instructions += element->num_instr_range;
    }
    return OCSD_RESP_CONT;
}

void OpencsdAlone(benchmark::State& state)
{
    const std::vector<std::uint8_t>& capture = Capture();
    ArmTraceTesting::ProgramImageSource image;
    InstructionCount count;
    for (auto _ : state) {
        ArmTraceTesting::OpencsdTree tree(Protocol::Etmv4, false, OCSD_CREATE_FLG_FULL_DECODER);
        tree.ReadProgramFrom(image);
        ocsd_dt_set_gen_elem_outfn(tree.Handle(), CountInstructions, &count);
        tree.Decode(capture, kBlockBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(count.instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(OpencsdAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
