// The managers' Start and Stop over pyll_access's simulated probe: the
// order in which the pipeline comes up (decoder, collector, the probe's
// sampling) and goes down (the probe, the pause, the collector, the buffer's
// end, the decoder, the deletions), seen through a probe access that records
// its calls and a decoder factory that records the decoder's; the failures
// of both; and two measurements at once, each with spill files of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PyllAccessTesting.h"
#include "joulemark_fernhi.h"
#include "joulemark_manager_base.h"
#include "joulemark_nojm.h"
#include "joulemark_rflo.h"
#include "joulemark_testing/call_logs.h"
#include "joulemark_testing/counting_notifier.h"
#include "last_error.h"
#include "manager_testing.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"
#include "uEnvironment.h"

namespace {

using namespace Joulemark;
using JoulemarkManagerTesting::SimulatedProbe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

// What one measurement's probe access and decoder did, in order.
class Timeline {
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

    std::atomic<uint64_t> reads{0};
    std::atomic<int64_t> stoppedAtMs{0};

private:
    mutable std::mutex lock_;
    std::vector<std::string> events_;
};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The probe access of a manager, forwarding every call to the simulated
// probe. Its sampling starts once the collector has read the data port (or
// after 2 s), so that a start before the collector's thread shows.
class RecordingComm final : public IEmulatorComm {
public:
    RecordingComm(IEmulatorComm& probe, Timeline& timeline) : probe_(probe), timeline_(timeline) {}

    int32_t Start() override
    {
        QxTesting::Eventually([&] { return timeline_.reads > 0; }, std::chrono::seconds(2));
        timeline_.Add("probe start");
        return probe_.Start();
    }
    int32_t Stop() override
    {
        timeline_.stoppedAtMs = NowMs();
        timeline_.Add("probe stop");
        return probe_.Stop();
    }
    int32_t NoOperation() override { return probe_.NoOperation(); }
    int32_t Calibrate(int32_t loadIndex, uint32_t* sum, uint32_t* count) override
    {
        return probe_.Calibrate(loadIndex, sum, count);
    }
    int32_t Setup(uint32_t deviceKind, uint32_t samplingFrequency, uint32_t mode, uint8_t trigger) override
    {
        return probe_.Setup(deviceKind, samplingFrequency, mode, trigger);
    }
    int32_t SetupRange(uint32_t range) override { return probe_.SetupRange(range); }
    int32_t SetupDig(uint32_t digital) override { return probe_.SetupDig(digital); }
    int32_t GetDcdcVersion(uint32_t kind, uint32_t* version) override { return probe_.GetDcdcVersion(kind, version); }
    int32_t RestartDcdc(uint32_t kind) override { return probe_.RestartDcdc(kind); }
    int32_t PowerDownDcdc(uint32_t kind) override { return probe_.PowerDownDcdc(kind); }
    int32_t Cleanup() override
    {
        timeline_.Add("probe cleanup");
        return probe_.Cleanup();
    }
    int32_t ProductTest(uint32_t test, uint32_t* result) override { return probe_.ProductTest(test, result); }
    int32_t ReadDataPort(void* buffer, uint32_t bufferBytes, int32_t* bytesRead) override
    {
        // The event before the count, which the start waits for; the
        // collector is the only reader.
        if (timeline_.reads == 0) {
            timeline_.Add("the collector's first read");
        }
        ++timeline_.reads;
        return probe_.ReadDataPort(buffer, bufferBytes, bytesRead);
    }
    int32_t GetHardwareVersion(uint32_t* version) override { return probe_.GetHardwareVersion(version); }

private:
    IEmulatorComm& probe_;
    Timeline& timeline_;
};

// <profile>/.QX-trace/data/jm_data, where the managers spill.
std::string SpillPrefix()
{
    std::string path;
    QX_KEL::uEnvironment::GetTraceDataDirectory(path);
    QX_KEL::uEnvironment::AppendPath(path, "jm_data");
    return path;
}

// The prefix a new buffer would get: the managers' own while no live buffer
// of theirs spills under it.
std::string NextPrefix()
{
    return TraceBuffer::WithUnusedPrefix(SpillPrefix(), "bin")->Prefix();
}

// Whether a live buffer spills under the prefix.
bool PrefixInUse(const std::string& prefix)
{
    return TraceBuffer::WithUnusedPrefix(prefix, "bin")->Prefix() != prefix;
}

// A decoder that records its wait and its deletion, reading nothing: at the
// wait whether the buffer's end is marked and the collector still reads,
// at the deletion whether the buffer is gone.
class RecordingDecoder final : public IJoulemark_Decoder {
public:
    RecordingDecoder(const DecoderOrder& order, Timeline& timeline)
        : buffer_(order.buffer), prefix_(order.buffer->Prefix()), timeline_(timeline)
    {
        const char* kinds[] = {"RFLO", "Fernhi", "NoJM"};
        timeline_.Add(std::string(kinds[static_cast<int>(order.kind)]) + " decoder at " +
                      std::to_string(order.samplingFrequency) + " Hz, digital setting " +
                      std::to_string(order.digitalSetting));
    }
    ~RecordingDecoder() override
    {
        timeline_.Add(PrefixInUse(prefix_) ? "decoder deleted, the buffer live" : "decoder deleted after the buffer");
    }

    int32_t Wait() override
    {
        const bool pauseTaken = NowMs() - timeline_.stoppedAtMs >= 500;
        const uint64_t reads = timeline_.reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timeline_.Add(std::string("decoder wait, ") + (buffer_->IsEnded() ? "end marked" : "end not marked") +
                      (pauseTaken ? ", 500 ms after the stop" : ", too soon") +
                      (timeline_.reads == reads ? ", the collector finished" : ", the collector reading"));
        return 0;
    }

private:
    TraceBuffer* const buffer_;
    const std::string prefix_;
    Timeline& timeline_;
};

// While it lives, the managers' decoders are RecordingDecoders on the
// timeline of their sink, or none for a sink without one.
class ScopedDecoderFactory {
public:
    ScopedDecoderFactory()
        : replaced_(ReplaceDecoderMaker([this](const DecoderOrder& order) -> IJoulemark_Decoder* {
              std::lock_guard<std::mutex> hold(lock_);
              const auto found = timelines_.find(order.notifier);
              return found == timelines_.end() ? nullptr : new RecordingDecoder(order, *found->second);
          }))
    {
    }
    ~ScopedDecoderFactory() { ReplaceDecoderMaker(std::move(replaced_)); }

    void Serve(IDataNotifierWrapper* sink, Timeline& timeline)
    {
        std::lock_guard<std::mutex> hold(lock_);
        timelines_[sink] = &timeline;
    }

private:
    std::mutex lock_;
    std::map<IDataNotifierWrapper*, Timeline*> timelines_;
    DecoderMaker replaced_;
};

class ManagerPipeline : public ::testing::Test {
protected:
    ManagerPipeline()
    {
        PyllAccessSim_Reset();
        ClearLastError();
    }
    ~ManagerPipeline() override
    {
        manager_.reset();
        PyllAccessSim_Reset();
    }

    // The manager of hardware 40 on a probe of those settings, made and
    // calibrated; the call log starts after it.
    IJoulemarkManager& Fernhi(const std::string& moreSettings)
    {
        probe_ = std::make_unique<SimulatedProbe>(folder_, "probe", "hardware = 40\n" + moreSettings);
        manager_.reset(CreateJoulemarkManager(&params_, &probe_->Comm()));
        EXPECT_NE(manager_, nullptr);
        EXPECT_EQ(manager_->Calibrate(), 0);
        PyllAccessSim_Reset();
        return *manager_;
    }

    QxTesting::TemporaryFolder folder_;
    JoulemarkTesting::CountingNotifier sink_;
    JoulemarkManagerParams params_{0, 0, 1000, &sink_, 0, 0, 3300, 1};
    std::unique_ptr<SimulatedProbe> probe_;
    std::unique_ptr<IJoulemarkManager> manager_;
};

TEST_F(ManagerPipeline, StartsTheDecoderThenTheCollectorThenTheProbeAndStopsTheOtherWayRound)
{
    const struct {
        const char* what;
        uint32_t hardware;
        uint32_t mode;
        const char* decoder;
    } cases[] = {
        {"RFLO", 35, 0, "RFLO decoder at 48000 Hz, digital setting 1"},
        {"Fernhi", 40, 0, "Fernhi decoder at 1000 Hz, digital setting 0"},
        {"NoJM", 43, 1, "NoJM decoder at 48000 Hz, digital setting 1"},
    };
    ScopedDecoderFactory factory;
    struct Measurement {
        std::unique_ptr<SimulatedProbe> probe;
        Timeline timeline;
        std::unique_ptr<RecordingComm> comm;
        JoulemarkTesting::CountingNotifier sink;
        std::unique_ptr<IJoulemarkManager> manager;
        int32_t started = -1;
        int32_t stopped = -1;
    };
    std::vector<std::unique_ptr<Measurement>> measurements;
    for (const auto& c : cases) {
        auto measurement = std::make_unique<Measurement>();
        measurement->probe = std::make_unique<SimulatedProbe>(
            folder_, c.what, "hardware = " + std::to_string(c.hardware) + "\npace = free\nlength_ms = 50\n");
        measurement->comm = std::make_unique<RecordingComm>(measurement->probe->Comm(), measurement->timeline);
        factory.Serve(&measurement->sink, measurement->timeline);
        measurements.push_back(std::move(measurement));
    }
    // Made, calibrated and started one after the other, as a library drives
    // a manager; then each stopped, cleaned up and deleted on a thread of
    // its own, the three pauses at once.
    for (std::size_t index = 0; index < measurements.size(); ++index) {
        Measurement& m = *measurements[index];
        JoulemarkManagerParams params{0, cases[index].mode, 1000, &m.sink, 0, 0, 3300, 1};
        m.manager.reset(CreateJoulemarkManager(&params, m.comm.get()));
        ASSERT_NE(m.manager, nullptr);
        ASSERT_EQ(m.manager->Calibrate(), 0);
        m.started = m.manager->Start();
    }
    std::vector<std::thread> stops;
    for (auto& measurement : measurements) {
        stops.emplace_back([&m = *measurement] {
            m.stopped = m.manager->Stop();
            m.manager->Cleanup();
            m.timeline.Add("deleting the manager");
            m.manager.reset();
        });
    }
    for (std::thread& stop : stops) {
        stop.join();
    }
    for (std::size_t index = 0; index < measurements.size(); ++index) {
        SCOPED_TRACE(cases[index].what);
        const Measurement& m = *measurements[index];
        EXPECT_EQ(m.started, 0);
        EXPECT_EQ(m.stopped, 0);
        // The deletion stops and cleans up again, the pause included.
        EXPECT_THAT(m.timeline.Events(),
                    ElementsAre(cases[index].decoder, "the collector's first read", "probe start", "probe stop",
                                "decoder wait, end marked, 500 ms after the stop, the collector finished",
                                "decoder deleted after the buffer", "probe cleanup", "deleting the manager",
                                "probe stop", "probe cleanup"));
    }
}

TEST_F(ManagerPipeline, AStartWithoutADecoderKeepsTheBufferForTheStop)
{
    ScopedDecoderFactory factory;  // serving no sink: no decoder
    IJoulemarkManager& manager = Fernhi("");
    EXPECT_EQ(manager.Start(), kSetupStepFailed);
    LastError error = LastErrorRecord();
    EXPECT_EQ(error.code, kSetupStepFailed);
    EXPECT_EQ(error.message, "Failed to allocate JM decoder instance");
    EXPECT_EQ(error.place, 10);
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre()) << "the probe was not started";
    EXPECT_EQ(NextPrefix(), SpillPrefix() + "-2") << "the buffer stays";

    EXPECT_EQ(manager.Stop(), 0);
    EXPECT_EQ(NextPrefix(), SpillPrefix()) << "and goes with the stop";
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("JM_Stop"));
}

TEST_F(ManagerPipeline, AStopOfNothingStartedStillStopsTheProbeAndPauses)
{
    IJoulemarkManager& manager = Fernhi("fail = JM_Stop:-5, JM_Cleanup:-6\n");
    const Clock::time_point before = Clock::now();
    EXPECT_EQ(manager.Stop(), -5);
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(500));
    LastError error = LastErrorRecord();
    EXPECT_EQ(error.message, "Failed to stop JM trace collection");
    EXPECT_EQ(error.place, 15);
    EXPECT_EQ(manager.Cleanup(), -6);
    error = LastErrorRecord();
    EXPECT_EQ(error.message, "Failed to cleanup JM state");
    EXPECT_EQ(error.place, 17);
    manager_.reset();
    EXPECT_THAT(JoulemarkTesting::ProbeCalls(), ElementsAre("JM_Stop", "JM_Cleanup", "JM_Stop", "JM_Cleanup"));
}

TEST_F(ManagerPipeline, AStartThatFailsAtTheProbeLeavesThePipelineToTheStop)
{
    IJoulemarkManager& manager = Fernhi("fail = JM_Start:-8\n");
    EXPECT_EQ(manager.Start(), -8);
    const LastError error = LastErrorRecord();
    EXPECT_EQ(error.message, "Failed to start JM trace collection");
    EXPECT_EQ(error.place, 14);
    // A second start replaces what the first left.
    EXPECT_EQ(manager.Start(), -8);
    EXPECT_EQ(NextPrefix(), SpillPrefix() + "-2") << "one buffer";
    EXPECT_EQ(manager.Stop(), 0);
    EXPECT_EQ(NextPrefix(), SpillPrefix());
    EXPECT_EQ(sink_.Summary(), "Configure 2") << "a decoder each start, ended at its buffer's end";
}

TEST_F(ManagerPipeline, TwoMeasurementsAtOnceSpillIntoFilesOfTheirOwn)
{
    const std::filesystem::path first = SpillPrefix() + "_0.bin";
    const std::filesystem::path second = SpillPrefix() + "-2_0.bin";
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    SimulatedProbe probeA(folder_, "a", "hardware = 40\npace = free\nlength_ms = 2000\n");
    SimulatedProbe probeB(folder_, "b", "hardware = 40\npace = free\nlength_ms = 2000\n");
    JoulemarkTesting::CountingNotifier sinkA;
    JoulemarkTesting::CountingNotifier sinkB;
    JoulemarkManagerParams paramsA{0, 0, 1000, &sinkA, 0, 0, 3300, 1};
    JoulemarkManagerParams paramsB{0, 0, 1000, &sinkB, 0, 0, 3300, 1};
    std::vector<std::unique_ptr<IJoulemarkManager>> managers;
    managers.emplace_back(CreateJoulemarkManager(&paramsA, &probeA.Comm()));
    managers.emplace_back(CreateJoulemarkManager(&paramsB, &probeB.Comm()));
    for (auto& manager : managers) {
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->Calibrate(), 0);
        ASSERT_EQ(manager->Start(), 0);
    }
    std::vector<std::thread> stops;
    for (auto& manager : managers) {
        stops.emplace_back([&manager] { EXPECT_EQ(manager->Stop(), 0); });
    }
    for (std::thread& stop : stops) {
        stop.join();
    }
    JoulemarkManagerTesting::ReleaseTogether(managers);

    // Both streams whole: the same set-up gives the same bytes.
    const std::string bytesA = QxTesting::ReadFile(first);
    const std::string bytesB = QxTesting::ReadFile(second);
    ASSERT_GT(bytesA.size(), 4000u) << "an energy record every 2 ms";
    EXPECT_EQ(bytesA.size(), bytesB.size());
    EXPECT_TRUE(bytesA == bytesB);
    EXPECT_EQ(static_cast<uint8_t>(bytesA[0]), 0x20) << "the stream's configuration record first";
    EXPECT_EQ(sinkA.Summary(), sinkB.Summary());
    EXPECT_THAT(sinkA.Summary(), Not(HasSubstr("OnBadData")));
}

}  // namespace
