// What the on-chip channel's data side costs on the simulated target:
// SaveFile of a stopped buffer as a "BinTraceData" section of a trace data
// file, beside one plain write of the same bytes timed in the same
// iterations (plain_write_ratio: the save's time over the write's), and
// SeekReadTraceData of a full buffer fetched afresh, word by word through the
// read-data register or in one block read, with the adapter calls of one
// read. Run by hand:
//
//     build/benchmarks/onchip_save_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "TdfFile.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "device_numbers.h"
#include "etb_channel_driver.h"
#include "etb_options.h"
#include "etb_receiver.h"
#include "ip_testing/tbr_model.h"
#include "ip_testing/xetb_model.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_export.h"
#include "xmtr_dummy.h"

namespace {

using ChipIdLookupTesting::DatabaseRegister;
using Clock = std::chrono::steady_clock;
using Qx::Kel::Trace::ETBChannelDriver;

// The CPU the channel traces, and the processor its buffer is connected
// through, which answers the registers by name and reads the buffer as
// word-addressed memory.
constexpr const char* kCpu = "Board/EtbCore_0";
constexpr const char* kBufferProcessor = "Board/EtbCore_0 ETB";
constexpr uint32_t kEtbBase = 0xE0001000;
constexpr uint32_t kPartNumber = 0x907;
constexpr int kChannel = 1;
constexpr uint32_t kArmId = EvxTrace::CPU_FAMILY_ARM << 22 | 0x5 << 10;
constexpr uint32_t kDspId = EvxTrace::CPU_FAMILY_DSP << 22;
constexpr const char* kRegisters[] = {"RDP", "STS", "RRD", "RRP", "RWP", "TRG", "CTL", "FFSR", "FFCR"};

// An Arm CPU's stopped channel whose full buffer holds depth words counting
// from 1. The buffer is read in one block when its processor belongs to the
// Arm family, else word by word.
class StoppedChannel {
public:
    StoppedChannel(uint32_t depth, bool blockRead)
    {
        for (const char* processor : {kCpu, kBufferProcessor}) {
            EmuTgtLinkTesting::SimulateProcessor(processor, false, true);
            EmuTgtLinkTesting::Reset(processor);
        }
        EmuTgtLinkTesting::SetProcessorInfo(kCpu, kArmId, 0, nullptr);
        EmuTgtLinkTesting::SetProcessorInfo(kBufferProcessor, blockRead ? kArmId : kDspId, 0, nullptr);
        EmuTgtLinkTesting::SetFeature(kBufferProcessor, kEmuTgtLinkFeatureWordAddressed, true);
        ChipIdLookupTesting::DatabaseEntry& buffer = database_.AddDevice(kCpu).AddModule("Buffer");
        buffer.SetType("etb11");
        buffer.SetConnectionName(kBufferProcessor);
        for (const char* name : kRegisters) {
            buffer.AddRegister(DatabaseRegister::Debugger(name, name));
        }
        model_ = std::make_unique<IpTesting::XetbModel>(kCpu, 0, kEtbBase, kPartNumber, depth);
        model_->AttachByName(kBufferProcessor);
        transmitter_.AddExport(kChannel, new QxTesting::RecordingExport("x", &calls_));
        receiver_ = std::make_unique<Qx::Kel::Trace::CETBReceiver>(&database_);
        driver_ = receiver_->AllocateChannel(kCpu, &transmitter_, kChannel, 0);

        Qx::Kel::Trace::ChannelOptionsHandler options;
        Qx::Kel::Trace::ChannelOptionList values = options.BuildDefaultOptions();
        for (auto& option : values) {
            if (option.key == "ENABLETARGETSYNCHRONIZATION") {
                option.value = "0";
            }
        }
        options.Save(values, folder_ / "options.xml");
        driver_->SetConfiguration((folder_ / "options.xml").c_str());
        driver_->StartRecording(0);
        model_->Fill(IpTesting::CountingWords(depth));
        driver_->StopRecording();
    }
    ~StoppedChannel()
    {
        receiver_.reset();
        model_.reset();
    }

    ETBChannelDriver& Driver() { return *driver_; }
    // A start and a stop: the next read fetches the buffer again.
    void Restart()
    {
        driver_->StartRecording(0);
        driver_->StopRecording();
        calls_.clear();
    }
    std::string Path(const char* name) const { return folder_ / name; }

private:
    QxTesting::TemporaryFolder folder_;
    ChipIdLookupTesting::ChipIdDatabase database_;
    std::unique_ptr<IpTesting::XetbModel> model_;
    std::vector<std::string> calls_;
    Qx::Kel::Trace::XmtrDummy transmitter_;
    std::unique_ptr<Qx::Kel::Trace::CETBReceiver> receiver_;
    ETBChannelDriver* driver_ = nullptr;
};

// The samples of the buffer in the order SaveFile writes them.
std::vector<uint64_t> Samples(ETBChannelDriver& driver, uint32_t count)
{
    std::vector<uint64_t> samples(count);
    uint32_t read = 0;
    driver.SeekReadTraceData(0, count, samples.data(), &read);
    samples.resize(read);
    return samples;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// SaveFile type 0 of that many samples into a trace data file made anew
// (out of the time) each iteration; in the same iterations, out of the time
// too, one write of the same bytes into a new file, opened and closed.
void BM_SaveTraceDataFile(benchmark::State& state)
{
    const auto samples = static_cast<uint32_t>(state.range(0));
    StoppedChannel channel(2 * samples, true);
    ETBChannelDriver& driver = channel.Driver();
    const std::vector<uint64_t> data = Samples(driver, samples);
    if (data.size() != samples) {
        state.SkipWithError("the buffer did not read back whole");
        return;
    }
    const std::string tdf = channel.Path("capture.tdf");
    const std::string plain = channel.Path("plain.bin");
    const std::size_t bytes = data.size() * sizeof(uint64_t);
    Clock::duration saving{};
    Clock::duration writing{};
    for (auto _ : state) {
        state.PauseTiming();
        // New files both: a file truncated and rewritten may be flushed at
        // its close.
        ::unlink(tdf.c_str());
        TdfFile::Create(tdf.c_str());
        ::unlink(plain.c_str());
        const Clock::time_point writeStart = Clock::now();
        const int file = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = file >= 0 && ::write(file, data.data(), bytes) == static_cast<ssize_t>(bytes);
        if (file >= 0) {
            ::close(file);
        }
        writing += Clock::now() - writeStart;
        if (!written) {
            state.SkipWithError("the plain write failed");
            break;
        }
        state.ResumeTiming();
        const Clock::time_point saveStart = Clock::now();
        driver.SaveFile(tdf, 0);
        saving += Clock::now() - saveStart;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    if (writing.count() > 0) {
        state.counters["plain_write_ratio"] = Seconds(saving) / Seconds(writing);
        state.counters["plain_write_us"] = Seconds(writing) * 1e6 / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_SaveTraceDataFile)->Arg(32 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// SeekReadTraceData of a full 32K-word buffer from sample 0, which fetches
// it again after a start and a stop (out of the time): range 0 reads word by
// word, 1 in one block. adapter_calls counts the calls of one read on the
// buffer's processor.
void BM_SeekReadFullBuffer(benchmark::State& state)
{
    constexpr uint32_t kWords = 32 * 1024;
    constexpr uint32_t kSamples = kWords / 2;
    StoppedChannel channel(kWords, state.range(0) == 1);
    ETBChannelDriver& driver = channel.Driver();
    channel.Restart();
    const std::size_t before = EmuTgtLinkTesting::AccessLogLines(kBufferProcessor).size();
    if (Samples(driver, kSamples).size() != kSamples) {
        state.SkipWithError("the buffer did not read back whole");
        return;
    }
    const std::size_t calls = EmuTgtLinkTesting::AccessLogLines(kBufferProcessor).size() - before;
    std::vector<uint64_t> samples(kSamples);
    for (auto _ : state) {
        state.PauseTiming();
        channel.Restart();
        state.ResumeTiming();
        uint32_t read = 0;
        driver.SeekReadTraceData(0, kSamples, samples.data(), &read);
        benchmark::DoNotOptimize(read);
    }
    state.counters["adapter_calls"] = static_cast<double>(calls);
    state.counters["words_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeekReadFullBuffer)->ArgName("block")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
