// What a channel costs its producers and its savers.
//
// Events: the cost of one channel event to the thread that produces it (a
// route's status thread), with 1 and 10 clients registered, one of which
// blocks 100 ms in every call while the producer runs; beside a plain
// std::mutex + std::deque push of the same record. The producer only queues,
// so the clients do not show in its cost.
//
// Saves: 64 Mi samples (512 MiB) of a route saved as a raw file and as a
// "BinTraceData" section of a trace data file, beside plain 64 KiB write
// calls of the same bytes; the peak resident memory of the process is
// reported after each, to show that a save keeps one page in memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TdfFile.h"
#include "channel_client_list.h"
#include "device_channel_driver.h"
#include "qx_testing/temporary_folder.h"
#include "trace_route.h"

namespace {

// ---------------------------------------------------------------------------
// Events

// Blocks 100 ms in each call while the producer runs, then no longer, so
// that the queue drains when the benchmark ends.
class BlockingClient : public Qx::Kel::Trace::ChannelClient {
public:
    void OnChannelEvent(const std::string&, EvxTrace::channel_status_t) override
    {
        if (blocking) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::atomic<bool> blocking{true};
};

class QuietClient : public Qx::Kel::Trace::ChannelClient {};

EvxTrace::channel_status_t Recording()
{
    EvxTrace::channel_status_t status;
    status.code = Qx::Kel::Trace::traceChannelRecording;
    status.text = "Recording trace data ";
    return status;
}

void ChannelEventToClients(benchmark::State& state)
{
    BlockingClient blocking;
    std::vector<QuietClient> quiet(static_cast<size_t>(state.range(0) - 1));
    const std::string cpu = "soc/cpu0";
    const EvxTrace::channel_status_t status = Recording();
    {
        EvxTrace::channel_client_list_t clients;
        clients.RegisterClient(&blocking);
        for (QuietClient& client : quiet) {
            clients.RegisterClient(&client);
        }
        for (auto _ : state) {
            clients.OnChannelEvent(cpu, status);
        }
        blocking.blocking = false;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChannelEventToClients)->ArgName("clients")->Arg(1)->Arg(10)->Iterations(200000);

// The same record pushed onto a plain locked queue.
void PlainLockedPush(benchmark::State& state)
{
    struct Record {
        int32_t kind;
        std::string cpu;
        EvxTrace::channel_status_t status;
    };
    std::mutex mutex;
    std::deque<Record> queue;
    const std::string cpu = "soc/cpu0";
    const EvxTrace::channel_status_t status = Recording();
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(Record{1, cpu, status});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainLockedPush)->Iterations(200000);

// ---------------------------------------------------------------------------
// Saves

constexpr uint64_t kSamples = uint64_t{64} << 20;

// A route that holds kSamples samples, sample i holding i, made as they are
// read.
class CountingRoute : public EvxTrace::TraceRoute_t {
public:
    std::string GetSettingsFileName() override { return ""; }
    bool GetStatus(EvxTrace::TraceStatus_t&) override { return true; }
    bool Connect(std::string&) override { return true; }
    void Disconnect() override {}
    bool IsConnected() override { return true; }
    bool IsEnabled() override { return false; }
    std::string GetName() override { return "soc/cpu0"; }
    bool Calibrate(std::string&) override { return true; }
    bool Enable(bool, std::string&) override { return true; }
    bool Disable(std::string&) override { return true; }
    bool Reset(bool, std::string&) override { return true; }
    std::string GetReceiverType() override { return "ETB"; }
    bool SetConfiguration(const std::string&, std::string&) override { return true; }
    bool GetTraceAttribute(const std::string&, std::string&, int32_t&, std::string&) override { return false; }
    bool SetTraceAttribute(const std::string&, const std::string&, std::string&) override { return false; }
    uint64_t DataAvailable() override { return kSamples; }
    bool ReadData(uint64_t first, uint64_t count, uint64_t* buffer, uint64_t& read, std::string&) override
    {
        read = 0;
        for (; read < count && first + read < kSamples; ++read) {
            buffer[read] = first + read;
        }
        return true;
    }
    bool GetDspStreamDecoderInfo(int32_t&, int32_t&, std::string&, std::string&) override { return false; }
    bool RefreshTraceProperties(TargetOperations::IProperty*) override { return false; }
    void GetModules(int32_t, std::vector<EvxTrace::TraceModule_t*>& modules) override { modules.clear(); }
    int GetDataType() override { return 0; }
    EvxTrace::TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver*, const EvxTrace::CpuInfo_t&,
                                                 const std::string&, void*, std::string&) override
    {
        return nullptr;
    }
};

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSamples * sizeof(uint64_t)));
}

void SaveChannel(benchmark::State& state)
{
    const int32_t fileType = static_cast<int32_t>(state.range(0));
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / (fileType == 2 ? "trace.bin" : "trace.tdf");
    CountingRoute route;
    for (auto _ : state) {
        state.PauseTiming();
        if (fileType == 2) {
            std::remove(path.c_str());
        } else {
            TdfFile::Create(path.c_str());
        }
        state.ResumeTiming();
        EvxTrace::SaveChannelSamples("soc/cpu0", path, fileType,
                                     [&]() -> EvxTrace::TraceRoute_t& { return route; });
    }
    ReportPeakMemory(state);
}
BENCHMARK(SaveChannel)->ArgName("type")->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same samples written with plain 64 KiB write calls.
void PlainWrites(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "plain.bin";
    std::vector<uint64_t> page(EvxTrace::kSavePageSamples);
    for (auto _ : state) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (uint64_t start = 0; start < kSamples; start += page.size()) {
            for (uint64_t index = 0; index < page.size(); ++index) {
                page[index] = start + index;
            }
            if (write(file, page.data(), page.size() * sizeof(uint64_t)) < 0) {
                state.SkipWithError("write failed");
                break;
            }
        }
        close(file);
    }
    ReportPeakMemory(state);
}
BENCHMARK(PlainWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
