// The engine's reading worker over a real decoder: Q8xDecoder.so through
// DecoderHost over a 16 MiB capture of the loop program, set as the decoder
// of a trace's application instance (the trace made over the tree whose
// PipeFactory.so is the double). The worker reads into its blocks, then into
// a row sink that only counts, each beside the same seek-read loop without
// the worker (pages of 32768 rows into one buffer set), by turns in rounds
// so that a busy machine slows both alike. Prints the rows a second, the
// two ratios and the time of first touching as many bytes as the blocks
// keep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "host_cpu_ids.h"
#include "q8x_trace_testing/decoder_setup.h"
#include "q8x_trace_testing/loop_program.h"
#include "trace_app.h"
#include "web_java_interface.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCpu = "vell2/Armv8a_0";
constexpr std::size_t kCaptureBytes = 16 << 20;
constexpr int kBranchBytesBetweenSyncs = 2;
constexpr std::uint32_t kSourceBlockBytes = 0x10000 - 64;
constexpr std::uint32_t kPageRows = 32768;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The engine over the double's tree, and the real decoder's parts.
class Bench {
public:
    Bench()
    {
        ConfigManagerTesting::TestProfile();
        WebJavaInterface::getInstance()->setBaseDir(QX_TRACE_TREE "/wkb_base/");
        engine_ = WebLumenTools::GetInstance();
        if (engine_ == nullptr) {
            throw std::runtime_error("no engine over " QX_TRACE_TREE);
        }
        pipe_.AddCpu(kCpu, "");
        pipe_.AddReceiver("ETB");
        pipe_.AddColumn("Index", 1, 32, false);
        image_.Map(q8xtesting::kLoopStart, q8xtesting::LoopProgramBytes()).SetCallLog(false);
        config_.SetCpu(Qx::Kel::Trace::HostCpuId::kQ8xFamily, 0, "Q8x_0");
    }

    // The worker's reading of the whole capture, into blocks or the sink:
    // its time and rows, and the bytes the blocks keep.
    struct Reading {
        Clock::duration time{};
        std::uint64_t rows = 0;
        std::uint64_t keptBytes = 0;
    };

    Reading Worker(bool toSink)
    {
        Reading reading;
        WithTrace([&](int handle, const std::shared_ptr<WebOperation>& record, CTraceApp&) {
            std::uint64_t sunk = 0;
            if (toSink) {
                record->rowSink = [&sunk](int rows, unsigned char*, unsigned char*, Qx::Kel::Trace::TracePosition*,
                                          const std::string&) {
                    sunk += static_cast<std::uint64_t>(std::max(rows, 0));
                    return 0;
                };
            }
            const Clock::time_point start = Clock::now();
            Locked([&] { return engine_->FetchTraceData(handle); });
            while (!(record->readDone.load() && record->activeReaders.load() == 0)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            reading.time = Clock::now() - start;
            reading.rows = toSink ? sunk : record->rowsRead.load();
            const std::uint64_t rowBytes = record->columnInfo->RowBytes() + record->columnInfo->ValidBytes() +
                                           sizeof(Qx::Kel::Trace::TracePosition);
            reading.keptBytes = toSink ? 0 : reading.rows * rowBytes;
        });
        return reading;
    }

    // The same decoder read through the instance without the worker, in
    // pages of kPageRows into one buffer set.
    Reading Plain()
    {
        Reading reading;
        WithTrace([&](int, const std::shared_ptr<WebOperation>& record, CTraceApp& app) {
            const std::uint32_t rowBytes = record->columnInfo->RowBytes();
            const std::uint32_t validBytes = record->columnInfo->ValidBytes();
            std::vector<std::uint8_t> data(std::size_t{kPageRows} * rowBytes);
            std::vector<std::uint8_t> valid(std::size_t{kPageRows} * validBytes);
            std::vector<Qx::Kel::Trace::TracePosition> positions(kPageRows);
            const Clock::time_point start = Clock::now();
            int seek = Qx::Kel::Trace::eTraceSeekStart;
            for (;;) {
                const std::uint32_t rows = app.DecodeTraceData(seek, 0, Qx::Kel::Trace::TracePosition{}, kPageRows,
                                                               data.data(), valid.data(), positions.data());
                reading.rows += rows;
                if (rows < kPageRows) {
                    break;
                }
                seek = Qx::Kel::Trace::eTraceSeekNextPage;
            }
            reading.time = Clock::now() - start;
        });
        return reading;
    }

private:
    template <typename Call>
    int Locked(const Call& call)
    {
        const std::lock_guard<boost::mutex> hold(engine_->EngineLock());
        return call();
    }

    // A trace of kCpu whose instance reads a fresh Q8x decoder over the
    // capture; the double's decoder is put back before the trace goes.
    template <typename Use>
    void WithTrace(const Use& use)
    {
        DecoderTesting::FileRecordSource source(capture_, kSourceBlockBytes);
        Qx::Kel::Trace::CFmtrInInit& decoder = host_.Open(q8xtesting::Q8xDecoderSetup(&source, &image_, &config_));
        const int handle = WebOperation::CreateHandle();
        std::shared_ptr<WebOperation> record = WebOperation::FindShared(handle);
        record->kind = WebOperation::kTrace;
        record->name = kCpu;
        if (Locked([&] { return engine_->CreateTrace(handle); }) != 0) {
            throw std::runtime_error("no trace: " + engine_->LastError());
        }
        const std::shared_ptr<CTraceApp> app = CTraceApp::GetInstance(record->traceIndex);
        Qx::Kel::Trace::CFmtrIn* const own = app->m_pFmtrIn;
        app->m_pFmtrIn = &decoder;
        std::vector<std::string> names;
        if (Locked([&] { return engine_->ReadTraceColumnNames(handle, names); }) != 0) {
            throw std::runtime_error("no columns: " + engine_->LastError());
        }
        use(handle, record, *app);
        app->m_pFmtrIn = own;
        Locked([&] { return engine_->DestroyTrace(handle); });
        host_.Close();
    }

    WebLumenTools* engine_ = nullptr;
    ConfigManagerTesting::PipeFactoryDouble pipe_;
    const std::vector<std::uint8_t> capture_ = q8xtesting::LoopTrace(kCaptureBytes, kBranchBytesBetweenSyncs);
    DecoderTesting::ByteMapProgramSource image_;
    DecoderTesting::MapConfigManager config_;
    DecoderTesting::DecoderHost host_{"Q8xDecoder"};
};

// The time of first touching that many bytes (fresh pages, one write each).
double TouchSeconds(std::uint64_t bytes)
{
    const Clock::time_point start = Clock::now();
    std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
    for (std::uint64_t at = 0; at < bytes; at += 4096) {
        block[at] = 1;
    }
    benchmark::DoNotOptimize(block.get());
    return Seconds(Clock::now() - start);
}

// Each iteration one round: the worker into blocks, the plain loop, the
// worker into the sink, the plain loop. The counters are the rounds'
// medians.
void WorkerAgainstPlainReads(benchmark::State& state)
{
    Bench bench;
    std::vector<double> blockRates;
    std::vector<double> sinkRates;
    std::vector<double> plainRates;
    std::vector<double> blockRatios;
    std::vector<double> sinkRatios;
    std::vector<double> touch;
    for (auto _ : state) {
        const Bench::Reading blocks = bench.Worker(false);
        const Bench::Reading plainBeforeSink = bench.Plain();
        const Bench::Reading sink = bench.Worker(true);
        const Bench::Reading plain = bench.Plain();
        if (blocks.rows != plain.rows || sink.rows != plain.rows || plainBeforeSink.rows != plain.rows) {
            state.SkipWithError("the readings gave different row counts");
            return;
        }
        const double rows = static_cast<double>(plain.rows);
        blockRates.push_back(rows / Seconds(blocks.time));
        sinkRates.push_back(rows / Seconds(sink.time));
        plainRates.push_back(rows / Seconds(plain.time));
        blockRatios.push_back(Seconds(plainBeforeSink.time) / Seconds(blocks.time));
        sinkRatios.push_back(Seconds(plain.time) / Seconds(sink.time));
        touch.push_back(TouchSeconds(blocks.keptBytes));
        state.counters["rows"] = rows;
        state.counters["kept_MiB"] = static_cast<double>(blocks.keptBytes) / (1 << 20);
    }
    state.counters["blocks_Mrows/s"] = Median(blockRates) / 1e6;
    state.counters["sink_Mrows/s"] = Median(sinkRates) / 1e6;
    state.counters["plain_Mrows/s"] = Median(plainRates) / 1e6;
    state.counters["blocks_ratio"] = Median(blockRatios);
    state.counters["sink_ratio"] = Median(sinkRatios);
    state.counters["touch_kept_ms"] = Median(touch) * 1e3;
}
BENCHMARK(WorkerAgainstPlainReads)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
