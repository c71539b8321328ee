// The pyll_access stand-in's data port: the pulse stream its generator makes
// for device kind 2, in free pace and with the clock, the chunk limit, a
// fixed stream from a file or from PyllAccessSim_SetStream, and the settings
// it refuses; the load model's streams of kinds 0 and 1 and the readings of
// JM_Calibrate.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PyllAccessTesting.h"
#include "pyll_access.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PyllAccessDataPort : public ::testing::Test {
protected:
    PyllAccessDataPort()
    {
        PyllAccessSim_Reset();
        EXPECT_EQ(PYL_Open(&probe_, 0, 0, 0), 0);
    }
    ~PyllAccessDataPort() override
    {
        PYL_Close(&probe_);
        PyllAccessSim_Reset();
    }

    // Sets the settings, sets the probe up for the kind at the frequency and
    // starts the stream: JM_Start's status.
    int32_t Start(const std::vector<std::pair<const char*, const char*>>& settings, uint32_t kind = 2,
                  uint32_t frequency = 1000, uint32_t digital = 0, uint32_t mode = 2, uint32_t range = 0)
    {
        for (const auto& [key, value] : settings) {
            PyllAccessSim_Set(key, value);
        }
        EXPECT_EQ(JM_Setup(probe_, kind, frequency, mode, 0), 0);
        EXPECT_EQ(JM_Setup_Dig(probe_, digital), 0);
        EXPECT_EQ(JM_Setup_Range(probe_, range), 0);
        return JM_Start(probe_);
    }

    // One read of at most capacity bytes.
    Bytes ReadOnce(uint32_t capacity)
    {
        Bytes block(capacity);
        int32_t count = -1;
        EXPECT_EQ(PYL_ReadDataPort(probe_, block.data(), capacity, &count), 0);
        block.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
        return block;
    }

    // Everything until the first read that brings nothing; the size of the
    // largest read.
    Bytes ReadAll(uint32_t capacity = 4096, std::size_t* largest = nullptr)
    {
        Bytes all;
        for (int reads = 0; reads < 100000; ++reads) {
            const Bytes block = ReadOnce(capacity);
            if (block.empty()) {
                break;
            }
            if (largest != nullptr) {
                *largest = std::max(*largest, block.size());
            }
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    void* probe_ = nullptr;
};

// 600 ticks at 1000 Hz, a record every 200 ticks, a pause at 300 ms.
const std::vector<std::pair<const char*, const char*>> kShortStream{
    {"pace", "free"}, {"length_ms", "600"}, {"pc_ticks", "200"}, {"pause_at_ms", "300"}};

TEST_F(PyllAccessDataPort, GeneratesThePulseStreamTickByTick)
{
    EXPECT_TRUE(ReadOnce(64).empty()) << "before JM_Start";
    ASSERT_EQ(Start(kShortStream), 0);
    const Bytes expected{
        0x22, 0xe8, 0x03,                          // configuration, 1000 Hz
        0x65, 0x00, 0xf0, 0x01, 0x00, 0x00, 0x01,  // tick 0: 0x1f0, state 1
        0x65, 0xc8, 0x00, 0x20, 0x00, 0x00, 0x03,  // tick 200: 0x2000, state 3
        0x40,                                      // tick 256
        0xa0, 0x2c,                                // tick 300: pause
        0x65, 0x90, 0xf0, 0x01, 0x00, 0x00, 0x01,  // tick 400
        0x40,                                      // tick 512
    };
    EXPECT_EQ(ReadAll(), expected);
    EXPECT_TRUE(ReadOnce(64).empty()) << "after the end";

    // Digital words in place of program counters, and a list of its own.
    PyllAccessSim_Set("pc", "0x12345678/0x9a");
    ASSERT_EQ(Start({{"length_ms", "1"}}, 2, 1000, 1), 0);
    const Bytes words{0x22, 0xe8, 0x03, 0x71, 0x00, 0x08, 0x00, 0x78, 0x56, 0x34, 0x12, 0x9a, 0x00, 0x00, 0x00};
    EXPECT_EQ(ReadAll(), words);
}

TEST_F(PyllAccessDataPort, CutsReadsAtTheChunkAndTheBuffer)
{
    PyllAccessSim_Set("chunk", "5");
    ASSERT_EQ(Start(kShortStream), 0);
    std::size_t largest = 0;
    EXPECT_EQ(ReadAll(4096, &largest).size(), 28u);
    EXPECT_EQ(largest, 5u);

    PyllAccessSim_Set("chunk", nullptr);
    ASSERT_EQ(Start(kShortStream), 0);
    largest = 0;
    EXPECT_EQ(ReadAll(3, &largest).size(), 28u);
    EXPECT_EQ(largest, 3u);

    // Kinds without a stream give nothing.
    ASSERT_EQ(Start(kShortStream, 3), 0);
    EXPECT_TRUE(ReadOnce(64).empty());
}

TEST_F(PyllAccessDataPort, StreamsTheBytesOfAFileOrOfTheTest)
{
    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "capture.bin";
    QxTesting::WriteFile(path, std::string("\x40\x40\xa0\x07\x00", 5));
    ASSERT_EQ(Start({{"stream", path.c_str()}, {"chunk", "2"}}), 0);
    std::size_t largest = 0;
    EXPECT_EQ(ReadAll(4096, &largest), (Bytes{0x40, 0x40, 0xa0, 0x07, 0x00}));
    EXPECT_EQ(largest, 2u);

    // The test's bytes come before the file's, and all of them whatever
    // JM_Stop does.
    const uint8_t own[] = {0x22, 0x10, 0x00};
    PyllAccessSim_SetStream(own, sizeof own);
    ASSERT_EQ(JM_Start(probe_), 0);
    ASSERT_EQ(JM_Stop(probe_), 0);
    EXPECT_EQ(ReadAll(), (Bytes{0x22, 0x10, 0x00}));

    PyllAccessSim_SetStream(nullptr, 0);
    PyllAccessSim_Set("stream", (folder / "missing.bin").c_str());
    EXPECT_EQ(JM_Start(probe_), 16);
}

TEST_F(PyllAccessDataPort, RunsWithTheClockUntilJmStopAndStillDeliversWhatWasSampled)
{
    // A record every tick at 1000 Hz: about one a millisecond.
    ASSERT_EQ(Start({{"pc_ticks", "1"}}), 0);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(JM_Stop(probe_), 0);
    const auto stopped = std::chrono::steady_clock::now();
    const Bytes all = ReadAll();
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(stopped - started).count();
    const std::size_t records = (all.size() - 3) / 7;
    EXPECT_GE(records, 30u);
    EXPECT_LE(records, static_cast<std::size_t>(elapsedMs) + 2);
    EXPECT_TRUE(ReadOnce(64).empty());

    // A tick's records are ready once its period is over; with nothing ready
    // the read waits up to 2 ms and gives nothing.
    ASSERT_EQ(Start({{"pc_ticks", "100000"}}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ReadOnce(64).size(), 3u + 7u) << "the configuration and tick 0";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadOnce(64).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));

    // In free pace JM_Stop changes nothing: the whole length comes.
    ASSERT_EQ(Start({{"pace", "FREE"}, {"pc_ticks", "1"}, {"length_ms", "50"}}), 0);
    ASSERT_EQ(JM_Stop(probe_), 0);
    EXPECT_EQ(ReadAll().size(), 3u + 50u * 7u);
}

TEST_F(PyllAccessDataPort, RefusesMalformedSettings)
{
    const std::pair<const char*, const char*> malformed[] = {
        {"pace", "fast"},        {"chunk", "0"},          {"length_ms", "ten"},     {"pc_ticks", "-1"},
        {"pc", "0x1f0"},         {"pc", "0x1f0/256"},     {"pause_at_ms", "5,x"},   {"current_na", "-1"},
        {"profile", "5"},        {"profile", "0:1mA"},    {"energy_ticks", "0"},    {"noload_rate", "fast"},
        {"pulses_per_ma", "-1"}, {"digital_rate", "8192"}, {"words", "0xfg"},       {"words", ","},
        {"adc_zero", "1e999"},   {"adc_per_ma", "x"},     {"overcurrent_at_ms", ""}, {"hardware", "33.0"},
    };
    for (const auto& [key, value] : malformed) {
        PyllAccessSim_Reset();
        EXPECT_EQ(Start({{key, value}}), 16) << key << " = " << value;
        EXPECT_TRUE(ReadOnce(64).empty()) << key << " = " << value;
    }
}

// The bytes from the offset on.
Bytes From(const Bytes& bytes, std::size_t offset)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(offset, bytes.size())), bytes.end());
}

TEST_F(PyllAccessDataPort, CountsTheLoadsEnergyPulsesForKindZero)
{
    // 1 mA: 2 + 10 pulses a ms, 24 for each record at ticks 2 and 4.
    ASSERT_EQ(Start({{"pace", "free"}, {"length_ms", "6"}}, 0, 1000, 0, 0), 0);
    EXPECT_EQ(ReadAll(), (Bytes{0x20, 0xe8, 0x03, 0x70, 0x02, 24, 0x00, 0x70, 0x04, 24, 0x00}));

    // Program counters in mode 2 only; a profile's steps.
    ASSERT_EQ(Start({{"pc_ticks", "4"}, {"profile", "3:3000000"}}, 0, 1000, 0, 2), 0);
    EXPECT_EQ(ReadAll(), (Bytes{0x20, 0xe8, 0x03,
                                0x65, 0x00, 0xf0, 0x01, 0x00, 0x00, 0x01,  // tick 0
                                0x70, 0x02, 24, 0x00,                      // 1 mA
                                0x65, 0x04, 0x00, 0x20, 0x00, 0x00, 0x03,  // tick 4
                                0x70, 0x04, 44, 0x00}));                   // a ms at 1 mA, one at 3: 12 + 32

    // The fraction of a pulse waits for the next record; an over-current
    // ends the stream.
    ASSERT_EQ(Start({{"pc_ticks", "0"}, {"profile", nullptr}, {"noload_rate", "0.5"}, {"pulses_per_ma", "0"},
                     {"energy_ticks", "1"}, {"overcurrent_at_ms", "4"}, {"length_ms", "100"}},
                    0, 1000, 0, 0),
              0);
    EXPECT_EQ(ReadAll(), (Bytes{0x20, 0xe8, 0x03, 0x70, 0x01, 0, 0, 0x70, 0x02, 1, 0, 0x70, 0x03, 0, 0, 0x80}));
}

TEST_F(PyllAccessDataPort, SendsAPacketAMillisecondForKindOne)
{
    // Mode 0: analog packets of 256 readings 1000 + 2000 x I (mA), big-endian.
    ASSERT_EQ(Start({{"pace", "free"}, {"length_ms", "2"}, {"profile", "1:2000000"}}, 1, 48000, 0, 0), 0);
    const Bytes analog = ReadAll();
    ASSERT_EQ(analog.size(), 3u + 2 * (6 + 1024));
    EXPECT_EQ(Bytes(analog.begin(), analog.begin() + 13),
              (Bytes{0x21, 0x01, 0x00, 0x60, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0b, 0xb8, 0x00}));
    EXPECT_EQ(Bytes(analog.begin() + 1033, analog.begin() + 1043),
              (Bytes{0x60, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x13, 0x88, 0x00})) << "2 mA: 5000";

    // The high range's gain; mixed packets with the words cycled.
    ASSERT_EQ(Start({{"profile", nullptr}, {"digital_rate", "2"}, {"words", "1, 0x2, 3"}}, 1, 48000, 0, 2, 1), 0);
    const Bytes mixed = ReadAll();
    ASSERT_EQ(mixed.size(), 3u + 2 * (6 + 1024 + 16));
    EXPECT_EQ(Bytes(mixed.begin(), mixed.begin() + 13),
              (Bytes{0x21, 0x02, 0x00, 0x62, 0x00, 0x00, 0x04, 0x10, 0x00, 0x00, 0x04, 0xb0, 0x00}));
    EXPECT_EQ(Bytes(mixed.begin() + 1033, mixed.begin() + 1049),
              (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(mixed.end() - 16, mixed.end()), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

    // Mode 1: digital packets; a pause in place of a packet, counted; an
    // over-current that ends the stream.
    ASSERT_EQ(Start({{"length_ms", "10"}, {"pause_at_ms", "1"}, {"overcurrent_at_ms", "3"}}, 1, 48000, 0, 1), 0);
    EXPECT_EQ(From(ReadAll(), 3), (Bytes{0x61, 0x00, 0x10, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                         0xa0, 0x01,
                                         0x61, 0x02, 0x10, 0x00, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                         0x80}));
}

TEST_F(PyllAccessDataPort, CalibratesAtTheReferenceCurrentOfEachLoad)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    const struct {
        const char* load;
        const char* hardware;
        uint32_t kind;
        uint32_t range;
        int32_t index;
        int32_t status;
        uint32_t sum;
        uint32_t count;
    } loads[] = {
        {"no load, ADC", "33", 1, 0, 0, 0, 1000000, 1000},
        {"2200 ohm, ADC", "33", 1, 0, 4, 0, 4000000, 1000},
        {"82 ohm, ADC", "33", 1, 0, 1, 0, 81487805, 1000},
        {"36.865 ohm, ADC, high range", "33", 1, 1, 2, 0, 18903160, 1000},
        {"no load, pulses", "40", 0, 0, 0, 0, 2000, 48000},
        {"2200 ohm, pulses", "40", 0, 0, 1, 0, 17000, 48000},
        {"no load, pulses on hardware 33: -924 nA", "33", 0, 0, 0, 0, 1991, 48000},
        {"digital state sampling measures nothing", "40", 2, 0, 1, 0, 0, 0},
        {"a load hardware 40 does not have", "40", 0, 0, 4, 16, 0, 0},
        {"a load hardware 33 does not have", "33", 1, 0, 3, 16, 0, 0},
    };
    for (const auto& l : loads) {
        PyllAccessSim_Set("hardware", l.hardware);
        ASSERT_EQ(JM_Setup(probe_, l.kind, 48000, 0, 0), 0);
        ASSERT_EQ(JM_Setup_Range(probe_, l.range), 0);
        uint32_t sum = 7;
        uint32_t count = 7;
        EXPECT_EQ(JM_Calibrate(probe_, l.index, &sum, &count), l.status) << l.load;
        EXPECT_EQ(sum, l.sum) << l.load;
        EXPECT_EQ(count, l.count) << l.load;
    }

    // A negative sum is the 32-bit two's complement; hardware 33 takes the
    // board's supply, the others 3300 mV.
    PyllAccessSim_Set("adc_zero", "-3000");
    uint32_t sum = 0;
    uint32_t count = 0;
    ASSERT_EQ(JM_Setup(probe_, 1, 48000, 0, 0), 0);
    ASSERT_EQ(JM_Calibrate(probe_, 0, &sum, &count), 0);
    EXPECT_EQ(static_cast<int32_t>(sum), -3000000);
    PyllAccessSim_Reset();
    const std::string board = folder / "probe.dat";
    QxTesting::WriteFile(board, "[context]\nBRDK.POD_VOLTAGE = 3.0\n[sim]\nhardware = 33\n");
    environment.Set("PYLL_SIM_CONFIG", board);
    void* probe = nullptr;
    ASSERT_EQ(PYL_Open(&probe, 0, 0, 0), 0);
    ASSERT_EQ(JM_Setup(probe, 1, 48000, 0, 0), 0);
    ASSERT_EQ(JM_Calibrate(probe, 4, &sum, &count), 0);
    EXPECT_EQ(sum, 3727273u) << "3000 mV through 2200 ohm";
    PyllAccessSim_Set("hardware", "40");
    ASSERT_EQ(JM_Setup(probe, 0, 48000, 0, 0), 0);
    ASSERT_EQ(JM_Calibrate(probe, 1, &sum, &count), 0);
    EXPECT_EQ(sum, 17000u) << "3300 mV through 2200 ohm";
    PYL_Close(&probe);
}

}  // namespace
