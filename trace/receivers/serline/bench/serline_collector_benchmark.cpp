// The serial-wire collector beside a plain read-and-write copy (what cat
// does) of the same feed through a pseudo-terminal: megabytes per second
// from the terminal into the file, each checked byte for byte, their ratio,
// and the collector's processor time over an idle second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_testing/pty_pair.h"
#include "uart_data_collector.h"

namespace {

using Qx::Kel::Trace::SerlineRcvr::UARTDataCollector;

constexpr int kPort = 4;
constexpr std::size_t kFeedBytes = 16u << 20;
constexpr std::size_t kWriteSize = 4096;
constexpr double kTraceClock = 48000000.0;

using Clock = std::chrono::steady_clock;

// The collector's trace set-up publishes its folders in the user profile:
// one of the benchmark's own.
void UseOwnProfile()
{
    static const QxTesting::TemporaryFolder profile;
    Platform::SetEnvironmentVariable("USERPROFILE", profile.Path().string());
}

const std::string& Feed()
{
    static const std::string feed = [] {
        std::mt19937 generator(16);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string bytes(kFeedBytes, '\0');
        for (char& value : bytes) {
            value = static_cast<char>(byte(generator));
        }
        return bytes;
    }();
    return feed;
}

void SendFeed(const ReceiverTesting::ListedPtyPair& pty)
{
    const std::string& feed = Feed();
    for (std::size_t sent = 0; sent < feed.size(); sent += kWriteSize) {
        pty.Send(feed.substr(sent, kWriteSize));
    }
}

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// Seconds from the first byte sent until the file holds the whole feed,
// timed alike for both copies.
double FeedSeconds(const ReceiverTesting::ListedPtyPair& pty, const std::string& file)
{
    const Clock::time_point start = Clock::now();
    SendFeed(pty);
    while (FileSize(file) < kFeedBytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CollectorSeconds(const std::string& file)
{
    const ReceiverTesting::ListedPtyPair pty(kPort);
    uint32_t prescaler = 23;
    UARTDataCollector collector(kPort, kTraceClock, false, prescaler, file, false);
    std::thread copier([&] { collector.Run(); });
    const double seconds = FeedSeconds(pty, file);
    collector.Stop();
    copier.join();
    return seconds;
}

// The same feed copied by a bare loop: a blocking read of what has arrived,
// written whole.
double PlainCopySeconds(const std::string& file)
{
    const ReceiverTesting::ListedPtyPair pty(kPort);
    const int port = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    const int output = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::thread copier([&] {
        char buffer[kWriteSize];
        for (std::size_t copied = 0; copied < kFeedBytes;) {
            const ssize_t received = ::read(port, buffer, sizeof buffer);
            if (received <= 0) {
                return;
            }
            for (ssize_t written = 0; written < received;) {
                const ssize_t count = ::write(output, buffer + written, static_cast<std::size_t>(received - written));
                if (count <= 0) {
                    return;
                }
                written += count;
            }
            copied += static_cast<std::size_t>(received);
        }
    });
    const double seconds = FeedSeconds(pty, file);
    copier.join();
    ::close(output);
    ::close(port);
    return seconds;
}

void BM_CollectorAgainstPlainCopy(benchmark::State& state)
{
    UseOwnProfile();
    const QxTesting::TemporaryFolder folder;
    const std::string file = folder / "swotrace_cpu.bin";
    double collectorSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        collectorSeconds += CollectorSeconds(file);
        if (QxTesting::ReadFile(file) != Feed()) {
            state.SkipWithError("the collector's file differs from the feed");
            return;
        }
        plainSeconds += PlainCopySeconds(file);
        if (QxTesting::ReadFile(file) != Feed()) {
            state.SkipWithError("the plain copy's file differs from the feed");
            return;
        }
    }
    const double megabytes = static_cast<double>(kFeedBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["collector_MBps"] = megabytes / collectorSeconds;
    state.counters["plain_copy_MBps"] = megabytes / plainSeconds;
    state.counters["collector_to_plain"] = plainSeconds / collectorSeconds;
}
BENCHMARK(BM_CollectorAgainstPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A recording of one second with nothing arriving: the collector thread's
// processor time as a share of one core.
void BM_CollectorIdleSecond(benchmark::State& state)
{
    UseOwnProfile();
    const QxTesting::TemporaryFolder folder;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const ReceiverTesting::ListedPtyPair pty(kPort);
        uint32_t prescaler = 23;
        UARTDataCollector collector(kPort, kTraceClock, false, prescaler, folder / "swotrace_cpu.bin", false);
        std::thread copier([&] {
            collector.Run();
            cpuSeconds += ThreadCpuSeconds();
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        collector.Stop();
        copier.join();
    }
    state.counters["idle_cpu_percent"] = 100.0 * cpuSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollectorIdleSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
