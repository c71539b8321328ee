// STP version 2 messages: CStm2Decoder over data-source buffers beside
// OpenCSD's full STM decoder (packets and messages) over the same nibbles
// packed two a byte, in interleaved rounds of one run; and CStm2Decoder over
// a long capture made buffer by buffer as it is read, whose peak memory is
// the decoder's own (run it under /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <opencsd/c_api/opencsd_c_api.h>
#include <opencsd/stm/trc_pkt_types_stm.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu_info.h"
#include "data_source.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_random_stream.h"
#include "decoder_testing/stp_record_writer.h"
#include "stm2_decoder.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::StpNibbleWriter;

namespace {

// Packets of one buffer's stream: about 0.4 MiB of nibbles, under the
// decoder's 0.5 MiB input buffer with its records.
constexpr int kPacketsPerBuffer = 40000;
constexpr std::uint8_t kBinaryFormat = 3;
constexpr std::uint8_t kGrayFormat = 4;

// The stream of one buffer in the timestamp format: random packets of every
// kind (random masters and 8- and 16-bit channels, so that a long capture
// meets ever new pairs).
std::vector<std::uint8_t> BufferStream(std::mt19937_64& random, std::uint8_t format)
{
    return DecoderTesting::RandomStpStream(random, format, kPacketsPerBuffer).nibbles();
}

std::vector<std::uint8_t> RecordBuffer(const std::vector<std::uint8_t>& nibbles, bool last)
{
    DecoderTesting::StpRecordWriter records;
    records.Data(nibbles);
    last ? records.End() : records.More();
    if (records.buffer().size() > CStm2Decoder::kInputBufferBytes) throw std::length_error("a buffer overflows");
    return records.buffer();
}

// The decoder as a host holds it: a configuration manager that says the
// buffer did not wrap, a router that keeps nothing and writes no rows.
struct Stm2Rig {
    explicit Stm2Rig(CDataSourceBillow* source)
    {
        router.KeepBatches(false);
        router.SetOutputBytes(0);
        config.SetTraceProperty("STM_Buffer_Wrapped", TracePropertyValue{2, "", 0});
        decoder.SetDeviceConfigManager(&config);
        decoder.SetRouter(&router);
        decoder.Init(source, &cpu, 1);
    }
    ~Stm2Rig() { delete[] output; }

    void DecodeAll()
    {
        bool outputReady = false;
        bool endOfData = false;
        decoder.SeekRead(eTraceSeekStart, 0, TracePosition{}, 0, &outputSize, &output, &outputReady, &endOfData);
    }

    DecoderTesting::MapConfigManager config;
    DecoderTesting::RecordingRouter router;
    CpuInfo cpu;
    CStm2Decoder decoder;
    std::uint32_t outputSize = 0x10000;
    std::uint8_t* output = new std::uint8_t[0x10000];
};

// ---- CStm2Decoder beside OpenCSD's full STM decoder, interleaved

constexpr int kRatioBuffers = 40;  // about 16 MiB of nibbles
constexpr int kRounds = 7;

struct RatioCapture {
    DecoderTesting::ScriptedDataSource source;  // a data record a buffer
    std::vector<std::uint8_t> packed;  // every buffer's nibbles, two a byte
    std::uint64_t nibbles = 0;
};

std::unique_ptr<RatioCapture> MakeCapture(std::uint8_t format)
{
    auto made = std::make_unique<RatioCapture>();
    std::mt19937_64 random(0x5354503264ull);
    StpNibbleWriter all;
    for (int i = 0; i < kRatioBuffers; ++i) {
        const std::vector<std::uint8_t> stream = BufferStream(random, format);
        made->source.AddBuffer(0, RecordBuffer(stream, i + 1 == kRatioBuffers));
        for (std::uint8_t nibble : stream) all.Nibble(nibble);
    }
    made->nibbles = all.nibbles().size();
    made->packed = all.Packed();
    return made;
}

RatioCapture& Capture(std::uint8_t format)
{
    if (format == kGrayFormat) {
        static const std::unique_ptr<RatioCapture> gray = MakeCapture(kGrayFormat);
        return *gray;
    }
    static const std::unique_ptr<RatioCapture> binary = MakeCapture(kBinaryFormat);
    return *binary;
}

ocsd_datapath_resp_t TakeElement(const void* context, const ocsd_trc_index_t, const std::uint8_t,
                                 const ocsd_generic_trace_elem* element)
{
    auto* taken = static_cast<std::uint64_t*>(const_cast<void*>(context));
    taken[0] += 1;
    if (element->elem_type == OCSD_GEN_TRC_ELEM_SWTRACE) taken[1] += element->sw_trace_info.swt_master_id;
    return OCSD_RESP_CONT;
}

// One full decode by OpenCSD; false when it did not take every byte.
bool OpenCsdDecode(const std::vector<std::uint8_t>& bytes, std::uint64_t* elements)
{
    dcd_tree_handle_t tree = ocsd_create_dcd_tree(OCSD_TRC_SRC_SINGLE, 0);
    if (tree == C_API_INVALID_TREE_HANDLE) return false;
    ocsd_stm_cfg config;
    std::memset(&config, 0, sizeof config);
    config.reg_tcsr = 0x10 << 16;
    unsigned char id = 0;
    std::uint64_t taken[2] = {0, 0};
    bool ok =
        ocsd_dt_create_decoder(tree, OCSD_BUILTIN_DCD_STM, OCSD_CREATE_FLG_FULL_DECODER, &config, &id) == OCSD_OK &&
        ocsd_dt_set_gen_elem_outfn(tree, &TakeElement, taken) == OCSD_OK;
    std::uint32_t processed = 0;
    ok = ok && ocsd_dt_process_data(tree, OCSD_OP_DATA, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(),
                                    &processed) == OCSD_RESP_CONT;
    ok = ok && processed == bytes.size();
    ocsd_dt_process_data(tree, OCSD_OP_EOT, 0, 0, nullptr, &processed);
    ocsd_destroy_dcd_tree(tree);
    benchmark::DoNotOptimize(taken[1]);
    *elements = taken[0];
    return ok;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A round decodes the capture once with each, the order alternating from
// round to round so that neither always runs on a cache the other warmed.
// The counters are medians over the rounds: each one's nibbles per second
// and the ratio of the two in the same round. Arg: the timestamp format, 3
// natural binary (timestamps of up to 16 nibbles) or 4 Gray (up to 8).
void BM_Stm2MessagesVsOpenCsd(benchmark::State& state)
{
    RatioCapture& capture = Capture(static_cast<std::uint8_t>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, peer, ratio;
    std::uint64_t messages = 0;
    std::uint64_t elements = 0;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (ours.size() % 2 == 0);
            const Clock::time_point start = Clock::now();
            if (oursNow) {
                Stm2Rig rig(&capture.source);
                rig.DecodeAll();
                messages = rig.router.RoutedCount();
            } else if (!OpenCsdDecode(capture.packed, &elements)) {
                state.SkipWithError("OpenCSD did not take the capture");
                return;
            }
            seconds[oursNow ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ours.push_back(capture.nibbles / seconds[0]);
        peer.push_back(capture.nibbles / seconds[1]);
        ratio.push_back(seconds[1] / seconds[0]);
    }
    state.counters["stp2_nibbles/s"] = Median(ours);
    state.counters["opencsd_nibbles/s"] = Median(peer);
    state.counters["ratio"] = Median(ratio);
    state.counters["stp2_batches"] = static_cast<double>(messages);
    state.counters["opencsd_elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_Stm2MessagesVsOpenCsd)
    ->Arg(kBinaryFormat)
    ->Arg(kGrayFormat)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

// ---- A long capture, made as it is read

// Serves a capture of random streams, a buffer at a time from a generator
// that a seek to the start rewinds, so that the capture itself takes no
// memory however long it is.
class GeneratedStpSource : public CDataSourceBillow {
public:
    explicit GeneratedStpSource(std::uint64_t nibbles) : nibbles_(nibbles) { }

    void Init(std::uint32_t, std::uint32_t) override { }
    bool GetProperty(const std::string&, TracePropertyValue&) override { return false; }
    void SeekReadTraceData(std::uint32_t seekType, std::uint32_t, std::uint8_t* buffer, std::uint32_t bufferSize,
                           std::uint32_t* bytesWritten, std::uint32_t, std::uint32_t) override
    {
        *bytesWritten = 0;
        if (seekType != DataSeekNext) {
            random_.seed(0x5354503265ull);
            served_ = 0;
        }
        if (served_ >= nibbles_) return;
        const std::vector<std::uint8_t> stream = BufferStream(random_, kBinaryFormat);
        served_ += stream.size();
        const std::vector<std::uint8_t> records = RecordBuffer(stream, served_ >= nibbles_);
        const std::size_t bytes = std::min<std::size_t>(records.size(), bufferSize);
        std::copy(records.begin(), records.begin() + bytes, buffer);
        *bytesWritten = static_cast<std::uint32_t>(bytes);
    }
    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override
    {
        *bitSize = 0;
        *secondValue = 0;
        name[0] = description[0] = thirdText[0] = '\0';
    }
    void GetRawDataText(const void*, char* text) override { text[0] = '\0'; }
    void GetNumSamples(std::uint64_t* count) override { *count = nibbles_; }
    void SetChannelDriver(CChannelDriver*) override { }
    void LoadFile(std::string, std::uint64_t, std::uint32_t) override { }
    void SaveFile(std::string, std::uint32_t) override { }

    std::uint64_t Served() const { return served_; }

private:
    std::uint64_t nibbles_;
    std::mt19937_64 random_;
    std::uint64_t served_ = 0;
};

// Arg: MiB of nibbles. Compare the peak memory of /16 and /64, each run
// alone (--benchmark_filter), under /usr/bin/time -v; peak_rss_MiB is the
// same from getrusage. The rate includes making the capture.
void BM_Stm2DecoderLongCapture(benchmark::State& state)
{
    GeneratedStpSource source(static_cast<std::uint64_t>(state.range(0)) << 20);
    Stm2Rig rig(&source);
    for (auto _ : state) rig.DecodeAll();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["nibbles/s"] = benchmark::Counter(static_cast<double>(source.Served()) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
    state.counters["stp2_batches"] = static_cast<double>(rig.router.RoutedCount());
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_Stm2DecoderLongCapture)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
