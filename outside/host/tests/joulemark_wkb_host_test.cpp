// The IDE host's road: joulemarkwkb.so loaded by name, a measurement stream
// made by its factory over a board installed in build/bin/boards (the
// simulated probe's stream given as fast as it is read), the load's samples
// received as records through the host's data sink and the library's
// messages through its callback, released, made again and ended with the
// factory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host_testing/data_stream_host.h"
#include "qx_testing/eventually.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using HostTesting::RecordingCallback;
using HostTesting::RecordingSink;
using HostTesting::SampleRecord;
using KTFCallbacks::IDataStream;
using KTFCallbacks::IDataStreamFactory;
using KTFCallbacks::StreamSettings;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kSupplyMv = 3300;
constexpr double kLoadNa = 1000000;  // the boards' current_na
constexpr uint64_t kActiveWord = 0x1000001f0;     // the stand-in's first program counter, active
constexpr uint64_t kLowPowerWord = 0x300002000;  // its second, in low power

class WkbHostRoad : public ::testing::Test {
protected:
    ~WkbHostRoad() override { library_.destroy(); }

    // The installed board with the probe's stream of 2 s given as fast as it
    // is read, and the settings given.
    std::string Board(const std::string& name, const std::string& moreSettings = "")
    {
        const std::string path = folder_ / name;
        QxTesting::WriteFile(path, QxTesting::ReadFile(std::string(JOULEMARK_BOARDS_DIR "/") + name) +
                                       "pace = free\nlength_ms = 2000\n" + moreSettings);
        return path;
    }

    IDataStreamFactory* Factory(const std::string& board)
    {
        IDataStreamFactory* factory = library_.create(board.c_str());
        EXPECT_NE(factory, nullptr) << board;
        return factory;
    }

    QxTesting::TemporaryFolder folder_;
    // The host's objects outlive the library's stream.
    RecordingSink sink_;
    RecordingCallback callback_;
    HostTesting::JoulemarkWkb library_;
};

// Each record of the constant load: of kind 8, later than the one before,
// with the load's current and the supply's voltage, and the energy since the
// first record that of V x I over the time between them.
void ExpectEnergyOfTheLoad(const RecordingSink& sink)
{
    const std::vector<std::vector<uint8_t>> records = sink.Records();
    ASSERT_FALSE(records.empty());
    const std::vector<SampleRecord> samples = sink.Samples();
    const SampleRecord& first = samples.front();
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const SampleRecord& sample = samples[index];
        ASSERT_EQ(records[index].size(), 18u) << index;
        ASSERT_EQ(sample.kind, 8) << index;
        ASSERT_NEAR(sample.current, kLoadNa, kLoadNa * 0.01) << index;
        ASSERT_EQ(sample.voltage, kSupplyMv) << index;
        if (index == 0) {
            continue;
        }
        ASSERT_GT(sample.time, samples[index - 1].time) << index;
        // mV x nA x us is 1e-18 J; the energy counts 0.1 uJ, and each end
        // of the difference is truncated.
        const double expected = kSupplyMv * kLoadNa * static_cast<double>(sample.time - first.time) * 1e-11;
        ASSERT_NEAR(sample.energy - first.energy, expected, expected * 0.01 + 1) << index;
    }
}

TEST_F(WkbHostRoad, Fernhi)
{
    IDataStreamFactory* factory = Factory(Board("pyll_fernhi.dat"));
    ASSERT_NE(factory, nullptr);
    const StreamSettings energy{0, 0, 0, 0, 0};
    IDataStream* stream = factory->CreateStream(&energy, &sink_, &callback_);
    ASSERT_NE(stream, nullptr) << ::testing::PrintToString(callback_.Texts());
    // An energy record a ms of the 2 s, less the ten skipped and those
    // waiting at the end for a computation (one for each 2000 pulses, about
    // 167 ms of the load).
    ASSERT_TRUE(sink_.WaitForRecords(1500));
    library_.cleanup();
    stream->Release();
    EXPECT_GT(sink_.Records().size(), 1800u);
    ExpectEnergyOfTheLoad(sink_);

    // The next stream measures the same, until the factory goes with it.
    RecordingSink next;
    IDataStream* again = factory->CreateStream(&energy, &next, &callback_);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(callback_.Texts());
    ASSERT_TRUE(next.WaitForRecords(1500));
    library_.destroy();
    ExpectEnergyOfTheLoad(next);
    EXPECT_THAT(callback_.Texts(), IsEmpty());
}

TEST_F(WkbHostRoad, NoJMStates)
{
    IDataStreamFactory* factory = Factory(Board("pyll_nojm.dat"));
    ASSERT_NE(factory, nullptr);
    const StreamSettings states{1, 0, 0, 0, 0};
    IDataStream* stream = factory->CreateStream(&states, &sink_, &callback_);
    ASSERT_NE(stream, nullptr) << ::testing::PrintToString(callback_.Texts());
    ASSERT_TRUE(sink_.WaitForRecords(1000));
    stream->Release();
    const std::vector<std::vector<uint8_t>> records = sink_.Records();
    const std::vector<SampleRecord> samples = sink_.Samples();
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const SampleRecord& sample = samples[index];
        ASSERT_EQ(records[index].size(), 26u) << index;
        ASSERT_EQ(sample.kind, 7) << index;
        // No energy sample ever comes.
        ASSERT_EQ(sample.current, -1) << index;
        ASSERT_EQ(sample.voltage, -1) << index;
        ASSERT_EQ(sample.energy, -1) << index;
        ASSERT_EQ(sample.digitalWord, index % 2 == 0 ? kActiveWord : kLowPowerWord) << index;
        if (index > 0) {
            ASSERT_GT(sample.time, samples[index - 1].time) << index;
        }
    }
    EXPECT_THAT(callback_.Texts(), IsEmpty());
}

TEST_F(WkbHostRoad, OverCurrent)
{
    IDataStreamFactory* factory = Factory(Board("pyll_fernhi.dat", "overcurrent_at_ms = 300\n"));
    ASSERT_NE(factory, nullptr);
    const StreamSettings energy{0, 0, 0, 0, 0};
    IDataStream* stream = factory->CreateStream(&energy, &sink_, &callback_);
    ASSERT_NE(stream, nullptr) << ::testing::PrintToString(callback_.Texts());
    EXPECT_TRUE(QxTesting::Eventually([&] { return !callback_.Texts().empty(); }));
    stream->Release();
    EXPECT_THAT(callback_.Texts(), ElementsAre("Joulemark was stopped. Target current exceeded the maximum current "
                                               "(75mA) supported by Joulemark."));
    // The records of the load until then.
    EXPECT_GT(sink_.Records().size(), 100u);
    ExpectEnergyOfTheLoad(sink_);
}

// A host that ends while it measures: the process ends without a fault, the
// stream's threads still running.
TEST_F(WkbHostRoad, ExitsHoldingAStreamThatRuns)
{
    const std::string board = folder_ / "realtime.dat";
    QxTesting::WriteFile(board, QxTesting::ReadFile(JOULEMARK_BOARDS_DIR "/pyll_fernhi.dat"));
    QxTesting::InChildProcess(folder_, [&] {
        // The host's own objects live as long as the process.
        auto* sink = new RecordingSink;
        auto* callback = new RecordingCallback;
        IDataStreamFactory* factory = library_.create(board.c_str());
        QxTesting::ChildRequire(factory != nullptr, "no factory");
        const StreamSettings energy{0, 0, 0, 0, 0};
        QxTesting::ChildRequire(factory->CreateStream(&energy, sink, callback) != nullptr, "no stream");
        QxTesting::ChildRequire(sink->WaitForRecords(10), "no records");
        return std::string();
    });
}

}  // namespace
