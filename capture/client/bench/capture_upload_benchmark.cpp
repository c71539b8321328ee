// A capture channel's run uploading a 128 MiB capture into <file>.bin, from
// the probe stand-in loaded in-process and from the stand-in inside the
// data-server gateway of build/bin, beside the floor: a raw loopback copy of
// the same bytes through QX_KEL::uSocket into a file. Each iteration is one
// run: started, stopped by the user, and timed until its collection ends.
// Beside them one automatic calibration with its verification, in-process
// and through the gateway, with the data-client calls it makes. The files
// go to a folder of the temporary folder, removed afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_testing/data_client.h"
#include "loopback_exchange.h"
#include "rivo_dataclient_testing.h"
#include "transmitters.h"
#include "uSocket.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

constexpr uint32_t kCaptureBytes = 128u << 20;
constexpr uint32_t kBlockBytes = 64u << 10;
constexpr uint32_t kPatternBytes = 251;

std::string Pattern()
{
    std::string bytes;
    for (uint32_t index = 0; index < kPatternBytes; ++index) {
        bytes += static_cast<char>(index);
    }
    return bytes;
}

// A folder of the temporary folder for the run's files, removed at the end.
class Folder {
public:
    Folder()
        : path_(std::filesystem::temp_directory_path() /
                ("capture_upload_benchmark_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A channel as a calibration leaves it, ready to record.
class ReadyChannel : public FrontEndChannel_1 {
public:
    using FrontEndChannel_1::FrontEndChannel_1;
    void MarkCalibrated() { channelState = 2; }
};

// The channel's files "cap..." in the folder, the settings of its property
// file "rivo.props" (channel 0 on the pins of the map) applied.
void ApplyFolderSettings(FrontEndChannel_1& channel, const Folder& folder, const std::string& pinMap)
{
    {
        std::ofstream props(folder / "rivo.props");
        props << "[Global]\nrivo=usb:1\ndrmXmtr=pti\n[Channel 0]\npinMap=" << pinMap << "\n";
    }
    channel.setProperty("file", (folder / "cap").c_str());
    channel.setProperty("propsFile", (folder / "rivo.props").c_str());
    channel.applySettings();
}

// One run after another on a channel of the front end: each a recording
// of 128 MiB that fills the probe's buffer, stopped by the full buffer or
// the user, whichever comes first, and its upload.
void UploadRuns(benchmark::State& state, FrontEnd_1* frontEnd, const Folder& folder)
{
    Transmitter* transmitter = AcquireTransmitter(frontEnd, "external", nullptr, 0, 0, 0, nullptr);
    {
        ReadyChannel channel(frontEnd, transmitter);
        channel.setProperty("rivoBufSize", std::to_string(kCaptureBytes).c_str());
        ApplyFolderSettings(channel, folder, "0,1");
        channel.MarkCalibrated();
        for (auto _ : state) {
            channel.start();
            channel.stop();
            CaptureStatus status{};
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            for (channel.getStatus(status); !status.collectionDone && std::chrono::steady_clock::now() < deadline;
                 channel.getStatus(status)) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            if (!status.collectionDone || status.hasError || status.bytesWritten != kCaptureBytes) {
                state.SkipWithError(status.hasError ? status.errorText : "the upload did not complete");
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCaptureBytes);
}

// The front end over the probe stand-in in this process, the probe reset
// and then set up by `setUp`.
FrontEnd_1* InProcessFrontEnd(RivoDataClientTesting::Controls& probe, const std::function<void()>& setUp)
{
    ::unsetenv("RIVO_SIM_SCENARIO");
    ::unsetenv("RIVO_SIM_LOG");
    probe.Reset();
    setUp();
    FrontEndTesting::UseDataClient([&probe] { return probe.Create(1); },
                                   [&probe](QX_KEL::RIVO::DataClient* client) { probe.Destroy(client); });
    return acquireFrontEnd();
}

// The front end through the real gateway, whose probe stand-in reads the
// folder's "scenario" and, when `logged`, writes its access log to the
// folder's "log". Null, the benchmark skipped, when it cannot connect.
FrontEnd_1* GatewayFrontEnd(benchmark::State& state, const Folder& folder, bool logged)
{
    ::setenv("COMMON_SCANLIB", QX_BIN_DIR, 1);
    ::setenv("RIVO_SIM_SCENARIO", (folder / "scenario").c_str(), 1);
    if (logged) {
        ::setenv("RIVO_SIM_LOG", (folder / "log").c_str(), 1);
    } else {
        ::unsetenv("RIVO_SIM_LOG");
    }
    try {
        return acquireFrontEnd();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void InProcessUpload(benchmark::State& state)
{
    Folder folder;
    RivoDataClientTesting::Controls probe;
    FrontEnd_1* frontEnd = InProcessFrontEnd(probe, [&probe] { probe.SetCaptureBytes(Pattern(), kCaptureBytes); });
    UploadRuns(state, frontEnd, folder);
    releaseFrontEnd(frontEnd);
}

void GatewayUpload(benchmark::State& state)
{
    Folder folder;
    std::string hex;
    for (unsigned char byte : Pattern()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    std::ofstream(folder / "scenario") << "capture_bytes " << kCaptureBytes << " " << hex << "\n";
    FrontEnd_1* frontEnd = GatewayFrontEnd(state, folder, false);
    if (frontEnd == nullptr) {
        return;
    }
    UploadRuns(state, frontEnd, folder);
    releaseFrontEnd(frontEnd);
}

// The data-client calls among the stand-in's log lines: each one request
// through the gateway.
int64_t DataClientCalls(const std::vector<std::string>& lines)
{
    static const std::regex kCall(
        "(connect|disconnect|read|write|openChannel|closeChannel|start|status|peek|request|stop|cancel|flush)\\(.*");
    int64_t calls = 0;
    for (const std::string& line : lines) {
        calls += std::regex_match(line, kCall) ? 1 : 0;
    }
    return calls;
}

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One automatic calibration after another of a channel of two data lines on
// the probe's generator at the model's 100 MHz, each verified; the calls
// counted by the log lines before and after.
void Calibrations(benchmark::State& state, FrontEnd_1* frontEnd, const Folder& folder,
                  const std::function<std::vector<std::string>()>& log)
{
    Transmitter* transmitter = AcquireTransmitter(frontEnd, "fpga", nullptr, 0, 0, 0, nullptr);
    {
        FrontEndChannel_1 channel(frontEnd, transmitter);
        ApplyFolderSettings(channel, folder, "0,1,2");
        const int64_t before = DataClientCalls(log());
        for (auto _ : state) {
            try {
                channel.calibrate();
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
                break;
            }
        }
        const int64_t calls = DataClientCalls(log()) - before;
        state.counters["requests"] = static_cast<double>(calls) / std::max<int64_t>(state.iterations(), 1);
    }
}

void InProcessCalibration(benchmark::State& state)
{
    Folder folder;
    RivoDataClientTesting::Controls probe;
    FrontEnd_1* frontEnd = InProcessFrontEnd(probe, [&probe] { probe.SetExportClock(100e6); });
    Calibrations(state, frontEnd, folder, [&probe] { return probe.AccessLog(); });
    releaseFrontEnd(frontEnd);
}

void GatewayCalibration(benchmark::State& state)
{
    Folder folder;
    std::ofstream(folder / "scenario") << "export_clock 100000000\n";
    FrontEnd_1* frontEnd = GatewayFrontEnd(state, folder, true);
    if (frontEnd == nullptr) {
        return;
    }
    Calibrations(state, frontEnd, folder, [&folder] { return FileLines(folder / "log"); });
    releaseFrontEnd(frontEnd);
    ::unsetenv("RIVO_SIM_LOG");
}

// The same bytes sent over loopback in 64 KiB blocks and written to a file
// as they arrive.
void RawLoopbackCopy(benchmark::State& state)
{
    Folder folder;
    std::string tile;
    while (tile.size() < kBlockBytes + kPatternBytes) {
        tile += Pattern();
    }
    QX_KEL::uSocket server;
    if (server.Listen(0, "127.0.0.1") != QX_KEL::uSocket::kSuccess) {
        state.SkipWithError("no listening socket");
        return;
    }
    std::thread sender([&server, &tile] {
        std::unique_ptr<QX_KEL::uSocket> connection = server.AcceptClient();
        char go = 0;
        while (connection && GatewayBench::ReceiveAll(*connection, &go, 1)) {
            for (uint32_t sent = 0; sent < kCaptureBytes; sent += kBlockBytes) {
                if (!GatewayBench::SendAll(*connection, tile.data() + sent % kPatternBytes, kBlockBytes)) {
                    return;
                }
            }
        }
    });
    QX_KEL::uSocket client;
    const bool connected = client.Connect("127.0.0.1", server.GetLocalPort()) == QX_KEL::uSocket::kSuccess;
    std::vector<char> block(kBlockBytes);
    for (auto _ : state) {
        std::FILE* file = std::fopen((folder / "cap.bin").c_str(), "wb");
        const char go = 'g';
        bool complete = connected && file != nullptr && GatewayBench::SendAll(client, &go, 1);
        for (uint32_t got = 0; complete && got < kCaptureBytes;) {
            uint32_t received = 0;
            complete = client.Receive(block.data(), kBlockBytes, 0, received) == QX_KEL::uSocket::kSuccess &&
                       received != 0 && std::fwrite(block.data(), 1, received, file) == received;
            got += received;
        }
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!complete) {
            state.SkipWithError("the loopback copy failed");
            break;
        }
    }
    client.Close();
    sender.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCaptureBytes);
}

}  // namespace

BENCHMARK(RawLoopbackCopy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(InProcessUpload)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GatewayUpload)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(InProcessCalibration)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GatewayCalibration)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
