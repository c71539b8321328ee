// One 128 MiB capture through the high-speed receiver, as the user's road
// takes it: RivoRcvr bound by name, its front end starting the data-server
// gateway of build/bin with the probe stand-in filling the buffer at once,
// the channel configured and calibrated, recorded with the target, uploaded,
// saved as a trace data file's section and the section read back whole.
// Beside it the floors: a plain loopback copy of the same bytes through
// QX_KEL::uSocket into a file, and memcpy of them. Run by hand:
//
//     build/benchmarks/rivo_capture_benchmark [benchmark options]
//
// Counters: calibration_s (the configuration's wall time), upload_MBps,
// save_MBps, read_back_MBps. The files go to a folder of the temporary
// folder, removed afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "TdfFile.h"
#include "channel_settings.h"
#include "corvane3_ids.h"
#include "loopback_exchange.h"
#include "qx_testing/temporary_folder.h"
#include "lumenToolsError.h"
#include "receiver_plugin.h"
#include "transmitter_testing/recording_transmitter.h"
#include "uDll.h"
#include "uSocket.h"

namespace {

using namespace Qx::Kel::Trace;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kCaptureBytes = 128u << 20;
// The buffer size the settings choose: 256 KiB << 9.
constexpr uint32_t kBufferSizeIndex = 9;
constexpr uint32_t kBlockBytes = 64u << 10;
// 251 does not divide the block size, so neighbouring 64 KiB blocks start at different bytes of
// the pattern: the second begins at 65536 % 251 = 25.
constexpr uint32_t kPatternBytes = 251;
constexpr const char* kCpu = "Vell2/Armv8a_0";
// Rates in MB/s of 10^6 bytes.
constexpr double kMegabyte = 1e6;

std::string Pattern()
{
    std::string bytes;
    for (uint32_t index = 0; index < kPatternBytes; ++index) {
        bytes += static_cast<char>(index);
    }
    return bytes;
}

// The capture as the probe records it: the pattern repeated.
std::string CaptureBytes()
{
    std::string bytes;
    bytes.reserve(kCaptureBytes);
    // Whole patterns overshoot: 534732 of them make 134217732 bytes, and resize cuts the last 4.
    while (bytes.size() < kCaptureBytes) {
        bytes += Pattern();
    }
    bytes.resize(kCaptureBytes);
    return bytes;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

ChannelStatus StatusOf(CChannelDriver& driver)
{
    ChannelStatus status;
    driver.GetChannelStatus(status);
    return status;
}

// Setup and teardown lie outside the timed loop. Within it each stage has its own clock, because
// the time the benchmark itself takes also covers the steps between the stages.
void ReceiverCapture(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    std::string hex;
    // Reading as unsigned char keeps values above 127 from being sign-extended, so byte 250 prints
    // as fa and each byte fills exactly two digits.
    for (const unsigned char byte : Pattern()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(folder / "scenario") << "export_clock 100000000\ntarget_pattern ramp0 4 1000\ncapture_bytes "
                                       << kCaptureBytes << " " << hex << "\n";
    std::ofstream(folder / "database.txt") << "device " << kCpu << "\nlookup 1 = pylhv2\nlookup 2 = \"55760\"\n"
                                           << "module PinMux_0\nproperty program.pinouts progA = pti=0,1,2,3,4\n";
    ::setenv("USERPROFILE", folder.Path().c_str(), 1);
    ::setenv("RIVO_SIM_SCENARIO", (folder / "scenario").c_str(), 1);
    ::setenv("CHIPIDLOOKUP_DATABASE", (folder / "database.txt").c_str(), 1);
    // The environment must be settled before the receiver starts other processes, which inherit
    // it; values left over from the user's shell are removed here.
    for (const char* variable : {"RIVO_SIM_LOG", "COMMON_SCANLIB", "QX_TRACE_LOGGING"}) {
        ::unsetenv(variable);
    }
    EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true);
    EmuTgtLinkTesting::SetProcessorInfo(kCpu, EvxTrace::Corvane3::kArmv8aProcessorId, 0, nullptr);
    QxTesting::RecordingTransmitter transmitter;
    transmitter.SetTraceType(TRACE_TYPE_PTI);
    transmitter.SetClockSteps(1);

    QX_KEL::uDll library;
    // A failed load, export or creation leaves a null pointer for the next step, so the one check
    // of driver covers them all.
    const auto create = library.FindAndLoad("RivoRcvr") ? library.GetFunction<CreateRcvrFunction>(kCreateRcvrExport)
                                                        : nullptr;
    const auto destroy = library.GetFunction<DestroyRcvrFunction>(kDestroyRcvrExport);
    CReceiver* receiver = create != nullptr ? create() : nullptr;
    CChannelDriver* driver = receiver != nullptr ? receiver->AllocateChannel(kCpu, &transmitter, 1, 0) : nullptr;
    if (driver == nullptr) {
        state.SkipWithError("no receiver or channel");
        return;
    }
    RivoRcvr::ChannelSettings settings;
    settings.numPins = 4;
    // 256 KiB << 9 is 128 MiB, just the capture's size, so this index and kCaptureBytes have to
    // change together.
    settings.bufSizeCurrent = kBufferSizeIndex;
    settings.Store(folder / "TraceCntrl-rivo.xml");
    // Allocated and zeroed before the loop, so first-touch page faults do not count as read-back
    // time.
    std::vector<char> section(kCaptureBytes);
    double calibration = 0, upload = 0, save = 0, readBack = 0;
    for (auto _ : state) {
        try {
            Clock::time_point start = Clock::now();
            driver->SetConfiguration((folder / "TraceCntrl-rivo.xml").c_str());
            calibration += Seconds(start);

            receiver->OnTargetStateChange(kCpu, kTargetRunning);
            // Upload time starts at the halt; the running notice before it is left out.
            start = Clock::now();
            receiver->OnTargetStateChange(kCpu, kTargetHaltedToo);
            const auto deadline = Clock::now() + std::chrono::minutes(2);
            // Polling can add about one 500 microsecond step to the measured time, and the
            // two-minute deadline ends the wait if the text does not come.
            while (StatusOf(*driver).text.find("upload complete") == std::string::npos && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            upload += Seconds(start);
            // The sample count decides, whether the text came or the wait ran out: 134217728 / 8 =
            // 16777216 samples are due.
            if (driver->GetNumSamples() != kCaptureBytes / 8) {
                state.SkipWithError(("the upload did not complete: " + StatusOf(*driver).text).c_str());
                break;
            }

            const std::string tdf = folder / "capture.tdf";
            TdfFile::Create(tdf.c_str());
            start = Clock::now();
            driver->SaveFile(tdf, 0);
            save += Seconds(start);

            start = Clock::now();
            uint32_t read = 0;
            TdfFile::ReadSectionData(tdf.c_str(), "BinTraceData", 1, section.data(), kCaptureBytes, read);
            readBack += Seconds(start);
            if (read != kCaptureBytes) {
                state.SkipWithError("the section was not read back whole");
                break;
            }
        } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
            state.SkipWithError(error.GetErrorText());
            // SkipWithError does not leave the loop by itself, hence the break here and after the
            // other failures.
            break;
        }
    }
    // Errors inside the loop break rather than return, so the receiver is destroyed after them as
    // well.
    destroy(receiver);
    const double runs = static_cast<double>(state.iterations());
    // Two runs are 268.4 MB; if their uploads took 2 seconds together, upload_MBps is 134.2. A
    // stage whose total is 0 reports 0 instead of dividing by it.
    const double megabytes = runs * kCaptureBytes / kMegabyte;
    state.counters["calibration_s"] = runs > 0 ? calibration / runs : 0;
    state.counters["upload_MBps"] = upload > 0 ? megabytes / upload : 0;
    state.counters["save_MBps"] = save > 0 ? megabytes / save : 0;
    state.counters["read_back_MBps"] = readBack > 0 ? megabytes / readBack : 0;
}

// The same bytes sent over loopback in 64 KiB blocks and written to a file
// as they arrive.
void LoopbackCopy(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string capture = CaptureBytes();
    QX_KEL::uSocket server;
    // Port 0 lets the system pick a free port, which the client learns through GetLocalPort.
    if (server.Listen(0, "127.0.0.1") != QX_KEL::uSocket::kSuccess) {
        state.SkipWithError("no listening socket");
        return;
    }
    // One connection serves all iterations. Each byte from the client releases one full capture,
    // and the thread ends when the client closes and ReceiveAll fails.
    std::thread sender([&server, &capture] {
        std::unique_ptr<QX_KEL::uSocket> connection = server.AcceptClient();
        char go = 0;
        while (connection && GatewayBench::ReceiveAll(*connection, &go, 1)) {
            if (!GatewayBench::SendAll(*connection, capture.data(), kCaptureBytes)) {
                return;
            }
        }
    });
    QX_KEL::uSocket client;
    const bool connected = client.Connect("127.0.0.1", server.GetLocalPort()) == QX_KEL::uSocket::kSuccess;
    std::vector<char> block(kBlockBytes);
    double copy = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::FILE* file = std::fopen((folder / "capture.bin").c_str(), "wb");
        const char go = 'g';
        bool complete = connected && file != nullptr && GatewayBench::SendAll(client, &go, 1);
        // Receive may return less than a block, so bytes are counted. Receiving 0 bytes means the
        // other end closed, and without that test the loop would not end.
        for (uint32_t got = 0; complete && got < kCaptureBytes;) {
            uint32_t received = 0;
            complete = client.Receive(block.data(), kBlockBytes, 0, received) == QX_KEL::uSocket::kSuccess &&
                       received != 0 && std::fwrite(block.data(), 1, received, file) == received;
            got += received;
        }
        // fclose stands before complete in the condition so that the file is closed after a
        // failure too, and a failed final flush counts as a failed copy.
        complete = file != nullptr && std::fclose(file) == 0 && complete;
        copy += Seconds(start);
        if (!complete) {
            state.SkipWithError("the loopback copy failed");
            break;
        }
    }
    // Must come before join: the sender is waiting for the next byte and ends only when the
    // connection closes.
    client.Close();
    sender.join();
    const double megabytes = static_cast<double>(state.iterations()) * kCaptureBytes / kMegabyte;
    state.counters["copy_MBps"] = copy > 0 ? megabytes / copy : 0;
}

void Memcpy(benchmark::State& state)
{
    const std::string capture = CaptureBytes();
    std::vector<char> target(kCaptureBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), capture.data(), kCaptureBytes);
        // Without these two calls the compiler could drop a copy whose result is never read.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCaptureBytes);
}

// Wall time is used because much of the work runs in other threads and processes, which this
// thread's CPU time would miss; the fixed two iterations keep the run short.
BENCHMARK(ReceiverCapture)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LoopbackCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
