// The serial-wire collector beside a plain read-and-write loop over the same
// pseudo-terminal: bytes per second from the terminal into the data file,
// and the collector's processor time over one idle second (its reads wait
// rather than spin).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "qx_testing/serial_ports.h"
#include "qx_testing/temporary_folder.h"
#include "swo_uart_collector.h"

namespace {

using EvxTrace::Trace::SwoUARTCollector_t;
using EvxTrace::Trace::SwoUartSettings_t;

constexpr int kPort = 5;
constexpr std::size_t kBytes = 4u << 20;
constexpr std::size_t kChunk = 4096;

struct Bench {
    QxTesting::TemporaryFolder folder;
    QxTesting::PtyPair pty;
    QxTesting::ScopedSerialPortList list{{{kPort, "Probe (COM5)", pty.SlavePath()}}};
    const std::string dataFile = folder / "swotrace.bin";

    SwoUartSettings_t Settings() const
    {
        SwoUartSettings_t settings;
        settings.comPort = kPort;
        settings.systemClockHz = 48000000;
        settings.prescalerAuto = false;
        settings.prescaler = 23;
        settings.dataFilePath = dataFile;
        return settings;
    }

    // Sends kBytes and waits until the file holds them all.
    void SendAndWait()
    {
        const std::string chunk(kChunk, '\x5A');
        for (std::size_t sent = 0; sent < kBytes; sent += kChunk) {
            pty.Send(chunk);
        }
        std::error_code ignored;
        while (std::filesystem::file_size(dataFile, ignored) < kBytes) {
            std::this_thread::yield();
        }
    }
};

double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_CollectorPtyToFile(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        SwoUartSettings_t settings = bench.Settings();
        SwoUARTCollector_t collector(settings);
        std::thread copier([&] { collector.Run(); });
        bench.SendAndWait();
        collector.Stop();
        copier.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_CollectorPtyToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same copy as a bare loop: reads of 100 bytes, each written and
// flushed at once.
void BM_PlainReadWriteLoop(benchmark::State& state)
{
    for (auto _ : state) {
        Bench bench;
        Platform::SerialPort port;
        port.Open(kPort);
        port.SetRawLine(2000000);
        std::FILE* file = std::fopen(bench.dataFile.c_str(), "wb");
        std::atomic<bool> running{true};
        std::thread copier([&] {
            char buffer[100];
            while (running) {
                std::size_t received = 0;
                if (port.Read(buffer, sizeof buffer, received) != 0) {
                    break;
                }
                if (received != 0) {
                    std::fwrite(buffer, 1, received, file);
                    std::fflush(file);
                }
            }
        });
        bench.SendAndWait();
        running = false;
        copier.join();
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_PlainReadWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CollectorIdleSecond(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        Bench bench;
        SwoUartSettings_t settings = bench.Settings();
        SwoUARTCollector_t collector(settings);
        const double before = ProcessCpuSeconds();
        std::thread copier([&] { collector.Run(); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        collector.Stop();
        copier.join();
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_seconds"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CollectorIdleSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
