// The sampling pipeline as a manager runs it: pyll_access's data port read
// by the collector thread into a trace buffer with a small ring and small
// spill files, decoded by the NoJM decoder's thread; the notifications are
// compared with those the stream's records call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PyllAccessTesting.h"
#include "collector.h"
#include "decoders.h"
#include "emulator_comm.h"
#include "joulemark_testing/counting_notifier.h"
#include "pyll_access.h"
#include "qx_testing/eventually.h"
#include "qx_testing/process_threads.h"
#include "qx_testing/temporary_folder.h"
#include "trace_buffer.h"
#include "uThread.h"

namespace {

using namespace Joulemark;
using JoulemarkTesting::CountingNotifier;

constexpr uint64_t kRingBytes = 64 * 1024;
constexpr uint64_t kSpillFileBytes = 1024 * 1024;
constexpr uint32_t kFrequency = 48000;

// What the generator is set to; the fixture pulse_stream_48k.bin was made
// with the settings of kFixtureStream (tests/data/make_pulse_stream.py).
struct StreamPlan {
    uint32_t lengthMs;
    uint32_t pcTicks;
    std::vector<uint32_t> pauseAtMs;
};
const StreamPlan kFixtureStream{40, 20, {10, 30}};
// 9.6 million ticks of one 7-byte record each: 64.1 MiB.
const StreamPlan kLongStream{200000, 1, {}};
const std::pair<uint32_t, uint32_t> kPcStates[] = {{0x1f0, 1}, {0x2000, 3}};

// What the decoder tells the sink for the generator's stream: a record per
// pcTicks ticks, cycling through the pc list, pauses, and the time base
// advanced by each heartbeat. A program counter's record is told once a
// record follows it: the stream's last record, when it is one, waits for
// bytes that never come.
void ExpectedNotifications(const StreamPlan& plan, CountingNotifier& expected)
{
    const double msPerTick = 1000.0 / kFrequency;
    const uint64_t ticks = static_cast<uint64_t>(plan.lengthMs) * kFrequency / 1000;
    std::vector<uint64_t> pauseTicks;
    for (uint32_t milliseconds : plan.pauseAtMs) {
        pauseTicks.push_back(static_cast<uint64_t>(milliseconds) * kFrequency / 1000);
    }
    std::sort(pauseTicks.begin(), pauseTicks.end());
    expected.Configure(2, 0);
    struct {
        bool waiting = false;
        double time = 0;
        uint32_t pc = 0;
        uint32_t state = 0;
    } untold;
    const auto tellUntold = [&] {
        if (untold.waiting) {
            expected.OnPcState(untold.time, untold.pc, untold.state);
            untold.waiting = false;
        }
    };
    double timeBase = 0;
    std::size_t nextPc = 0;
    std::size_t nextPause = 0;
    for (uint64_t tick = 0; tick < ticks; ++tick) {
        if (tick > 0 && tick % 256 == 0) {
            tellUntold();
            timeBase += 256 * msPerTick;
        }
        const double time = static_cast<double>(tick % 256) * msPerTick + timeBase;
        if (tick % plan.pcTicks == 0) {
            tellUntold();
            const auto& [pc, state] = kPcStates[nextPc++ % std::size(kPcStates)];
            untold = {true, time, pc, state};
        }
        for (; nextPause < pauseTicks.size() && pauseTicks[nextPause] == tick; ++nextPause) {
            tellUntold();
            expected.OnTriggerOff(time);
        }
    }
}

class StreamPipeline : public ::testing::Test {
protected:
    StreamPipeline()
    {
        PyllAccessSim_Reset();
        EXPECT_EQ(PYL_Open(&probe_, 0, 0, 0), 0);
    }
    ~StreamPipeline() override
    {
        PYL_Close(&probe_);
        PyllAccessSim_Reset();
    }

    static void SetGenerator(const StreamPlan& plan)
    {
        std::string pauses;
        for (uint32_t milliseconds : plan.pauseAtMs) {
            pauses += (pauses.empty() ? "" : ",") + std::to_string(milliseconds);
        }
        PyllAccessSim_Set("pace", "free");
        PyllAccessSim_Set("length_ms", std::to_string(plan.lengthMs).c_str());
        PyllAccessSim_Set("pc_ticks", std::to_string(plan.pcTicks).c_str());
        PyllAccessSim_Set("pause_at_ms", pauses.empty() ? nullptr : pauses.c_str());
    }

    // Brings the pipeline up in a manager's order (the decoder's thread, the
    // collector's, then the probe's sampling), waits until the sink has had
    // as many notifications as expected, and takes it down again: the probe
    // stopped, the collector stopped and finished, the buffer's end marked by
    // it, the decoder waited for. The spill files go to the folder.
    void Run(CountingNotifier& notifier, uint64_t notifications, const QxTesting::TemporaryFolder& folder)
    {
        EmulatorComm_PYLL comm(&probe_);
        ASSERT_EQ(comm.Setup(2, kFrequency, 1, 0), 0);
        ASSERT_EQ(comm.SetupDig(0), 0);
        TraceBuffer buffer(folder / "stream", "bin", kRingBytes, kSpillFileBytes);
        std::unique_ptr<IJoulemark_Decoder> decoder(CreateNoJMDecoder(kFrequency, &notifier, &buffer, 0));
        ASSERT_NE(decoder, nullptr);
        Joulemark_Collector collector(&comm, &buffer);
        QX_KEL::uThread collectorThread(&collector, 0, 0);
        ASSERT_TRUE(collectorThread.Start());
        ASSERT_EQ(comm.Start(), 0);

        EXPECT_TRUE(QxTesting::Eventually([&] { return notifier.Total() >= notifications; },
                                          std::chrono::minutes(5)));
        EXPECT_EQ(comm.Stop(), 0);
        collector.Stop();
        EXPECT_TRUE(QxTesting::Eventually([&] { return collector.IsFinished(); }));
        EXPECT_TRUE(buffer.IsEnded());
        EXPECT_EQ(decoder->Wait(), 0);
        decoder.reset();
        collectorThread.Wait();
    }

    void* probe_ = nullptr;
};

TEST_F(StreamPipeline, DecodesSixtyFourMebibytesThroughTheRingAndTheSpillFiles)
{
    const std::size_t threadsBefore = QxTesting::ThreadsOfThisProcess();
    CountingNotifier expected;
    ExpectedNotifications(kLongStream, expected);
    SetGenerator(kLongStream);
    QxTesting::TemporaryFolder folder;
    CountingNotifier decoded;
    Run(decoded, expected.Total(), folder);

    EXPECT_EQ(decoded.Summary(), expected.Summary());
    EXPECT_EQ(decoded.Digest(), expected.Digest()) << "the same notifications in the same order";
    uint64_t spilled = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_LE(file.file_size(), kSpillFileBytes) << file.path();
        spilled += file.file_size();
    }
    EXPECT_GT(spilled, 64ull * 1024 * 1024) << "the whole stream is in the spill files";
    EXPECT_EQ(QxTesting::ThreadsOfThisProcess(), threadsBefore) << "no thread left";
}

TEST_F(StreamPipeline, AFixtureReadAByteAtATimeDecodesAsTheGeneratorsStream)
{
    CountingNotifier expected;
    ExpectedNotifications(kFixtureStream, expected);

    SetGenerator(kFixtureStream);
    QxTesting::TemporaryFolder generatorFolder;
    CountingNotifier generated;
    Run(generated, expected.Total(), generatorFolder);

    PyllAccessSim_Reset();
    PyllAccessSim_Set("stream", JOULEMARK_STREAM_DATA_DIR "/pulse_stream_48k.bin");
    PyllAccessSim_Set("chunk", "1");
    QxTesting::TemporaryFolder fixtureFolder;
    CountingNotifier fromFixture;
    Run(fromFixture, expected.Total(), fixtureFolder);

    EXPECT_EQ(generated.Summary(), expected.Summary());
    EXPECT_EQ(generated.Digest(), expected.Digest());
    EXPECT_EQ(fromFixture.Summary(), expected.Summary());
    EXPECT_EQ(fromFixture.Digest(), expected.Digest());
    EXPECT_EQ(QxTesting::ReadFile(fixtureFolder / "stream_0.bin"),
              QxTesting::ReadFile(JOULEMARK_STREAM_DATA_DIR "/pulse_stream_48k.bin"))
        << "the spill file holds the stream as read";
}

}  // namespace
