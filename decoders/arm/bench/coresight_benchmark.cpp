// ETMv4 trace through CoresightDecoder.so (whose OpenCSD runs in its decode
// worker), paged in reads of 1,000 rows through CreateFmtrIn, beside
// OpenCSD's C API alone decoding the same bytes (an element callback
// counting instructions), both over the program image in memory. The capture is a few megabytes of the A32 loop and the
// Thumb block with time stamps and an exception now and then.
//
// CoresightAgainstOpencsd times both in one run, a round each in turn, and
// prints the medians; CoresightPeakMemory gives the peak memory each adds
// to the process that decodes, captures of 16 and 64 MiB (the library's
// worker has its own).
#include <benchmark/benchmark.h>

#include <opencsd/c_api/opencsd_c_api.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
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
constexpr int kRounds = 7;

std::vector<std::uint8_t> MakeCapture(std::size_t bytes)
{
    Etmv4Encoder trace;
    trace.Async().TraceInfo(false).TraceOn();
    for (std::uint64_t round = 0; trace.Bytes().size() < bytes; ++round) {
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
}

const std::vector<std::uint8_t>& Capture()
{
    static const std::vector<std::uint8_t> capture = MakeCapture(kCaptureBytes);
    return capture;
}

// The library set up over the capture with the columns a trace view shows.
class LibraryDecode {
public:
    explicit LibraryDecode(const std::vector<std::uint8_t>& capture)
        : library_(capture, Protocol::Etmv4, false, kBlockBytes)
    {
        const std::vector<int> columns = library_.AddColumns(
            {"Program Address", "Program Data", "Cycles", "Trace Status", "Global Time Stamp"});
        std::vector<DecoderTesting::AddedColumn> added;
        for (const int column : columns) added.push_back({column, false});
        added[3].asText = true;
        page_ = std::make_unique<DecoderTesting::DecoderPage>(library_.Decoder(), added, kPageRows);
    }

    // Every row, from the start: the rows read. Not inlined, so that a
    // profiler can count inside it alone.
    [[gnu::noinline]] std::uint64_t Run()
    {
        std::uint64_t rows = 0;
        for (auto seek = Qx::Kel::Trace::eTraceSeekStart;; seek = Qx::Kel::Trace::eTraceSeekNextPage) {
            const unsigned returned = page_->Read(seek);
            rows += returned;
            if (returned < kPageRows) break;
        }
        return rows;
    }

private:
    ArmTraceTesting::CoresightLibrary library_;
    std::unique_ptr<DecoderTesting::DecoderPage> page_;
};

ocsd_datapath_resp_t CountInstructions(const void* context, const ocsd_trc_index_t, const std::uint8_t,
                                       const ocsd_generic_trace_elem* element)
{
    if (element->elem_type == OCSD_GEN_TRC_ELEM_INSTR_RANGE) {
        *static_cast<std::uint64_t*>(const_cast<void*>(context)) += element->num_instr_range;
    }
    return OCSD_RESP_CONT;
}

// A decode tree of OpenCSD alone over the capture, counting instructions.
class OpencsdDecode {
public:
    explicit OpencsdDecode(const std::vector<std::uint8_t>& capture)
        : capture_(capture), tree_(Protocol::Etmv4, false, OCSD_CREATE_FLG_FULL_DECODER)
    {
        tree_.ReadProgramFrom(image_);
        ocsd_dt_set_gen_elem_outfn(tree_.Handle(), CountInstructions, &instructions_);
    }

    // The instructions of the capture.
    [[gnu::noinline]] std::uint64_t Run()
    {
        instructions_ = 0;
        tree_.Decode(capture_, kBlockBytes);
        return instructions_;
    }

private:
    const std::vector<std::uint8_t>& capture_;
    ArmTraceTesting::ProgramImageSource image_;
    ArmTraceTesting::OpencsdTree tree_;
    std::uint64_t instructions_ = 0;
};

void CoresightDecoderPages(benchmark::State& state)
{
    const std::vector<std::uint8_t>& capture = Capture();
    std::uint64_t rows = 0;
    for (auto _ : state) {
        rows += LibraryDecode(capture).Run();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(CoresightDecoderPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpencsdAlone(benchmark::State& state)
{
    const std::vector<std::uint8_t>& capture = Capture();
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        instructions += OpencsdDecode(capture).Run();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * capture.size()));
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(OpencsdAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU time of the calling thread and of the children it has reaped (the
// library's decode worker, once the decode is destroyed), in seconds.
double DecodeCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

struct Seconds {
    double wall = 0;
    double cpu = 0;  // of the thread both decodes run on, and of the library's worker
};

Seconds SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = DecodeCpuSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            DecodeCpuSeconds() - cpuStart};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Both decodes of the same capture, kRounds rounds of one each, the order
// turning every round so that neither always runs on a warmer machine:
// library_MBps and opencsd_MBps are the trace bytes over the median time of
// each, ratio the median of the rounds' rate ratios (library over OpenCSD;
// the goal is 0.8). A round sets each up afresh, as a reader does.
// cpu_ratio is the same ratio of the CPU times, the decoding thread's and
// (for the library) its decode worker's, which the time spent waiting for a
// core on a busy machine leaves out.
void CoresightAgainstOpencsd(benchmark::State& state)
{
    const std::vector<std::uint8_t>& capture = Capture();
    std::vector<double> librarySeconds, opencsdSeconds, ratios, cpuRatios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            Seconds library, opencsd;
            const auto runLibrary = [&] { library = SecondsOf([&] { LibraryDecode(capture).Run(); }); };
            const auto runOpencsd = [&] { opencsd = SecondsOf([&] { OpencsdDecode(capture).Run(); }); };
            if (round % 2 == 0) {
                runLibrary();
                runOpencsd();
            } else {
                runOpencsd();
                runLibrary();
            }
            librarySeconds.push_back(library.wall);
            opencsdSeconds.push_back(opencsd.wall);
            ratios.push_back(opencsd.wall / library.wall);
            cpuRatios.push_back(opencsd.cpu / library.cpu);
        }
    }
    const double megabytes = static_cast<double>(capture.size()) / 1e6;
    state.counters["library_MBps"] = megabytes / Median(librarySeconds);
    state.counters["opencsd_MBps"] = megabytes / Median(opencsdSeconds);
    state.counters["ratio"] = Median(ratios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
}
BENCHMARK(CoresightAgainstOpencsd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
long StatusKib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The peak memory, in KiB, that Decode's Run adds once the Decode is set up,
// measured in a child process of its own (the peak of this process cannot
// be lowered again); -1 when the child fails.
template <typename Decode>
long PeakKibOfDecode(const std::vector<std::uint8_t>& capture)
{
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        long peak = -1;
        {
            Decode decode(capture);
            // "5" sets the peak back to the present resident size.
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = StatusKib("VmRSS");
            decode.Run();
            peak = StatusKib("VmHWM") - before;
        }
        const bool written = write(channel[1], &peak, sizeof(peak)) == static_cast<ssize_t>(sizeof(peak));
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    long peak = -1;
    if (child < 0 || read(channel[0], &peak, sizeof(peak)) != static_cast<ssize_t>(sizeof(peak))) peak = -1;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return peak;
}

// The memory each decode adds at its peak (MiB) over a capture of
// state.range(0) MiB: the library's should stay the same whatever the
// capture's size, and near OpenCSD's.
void CoresightPeakMemory(benchmark::State& state)
{
    const std::vector<std::uint8_t> capture = MakeCapture(static_cast<std::size_t>(state.range(0)) << 20);
    long library = -1, opencsd = -1;
    for (auto _ : state) {
        library = PeakKibOfDecode<LibraryDecode>(capture);
        opencsd = PeakKibOfDecode<OpencsdDecode>(capture);
    }
    if (library < 0 || opencsd < 0) state.SkipWithError("a measuring child failed");
    state.counters["library_peak_MiB"] = static_cast<double>(library) / 1024;
    state.counters["opencsd_peak_MiB"] = static_cast<double>(opencsd) / 1024;
}
BENCHMARK(CoresightPeakMemory)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
