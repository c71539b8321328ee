// The pyll_access stand-in's data port: the pulse stream its generator makes
// for device kind 2, in free pace and with the clock, the chunk limit, a
// fixed stream from a file or from PyllAccessSim_SetStream, and the settings
// it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PyllAccessTesting.h"
#include "pyll_access.h"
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
                  uint32_t frequency = 1000, uint32_t digital = 0)
    {
        for (const auto& [key, value] : settings) {
            PyllAccessSim_Set(key, value);
        }
        EXPECT_EQ(JM_Setup(probe_, kind, frequency, 2, 0), 0);
        EXPECT_EQ(JM_Setup_Dig(probe_, digital), 0);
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
    ASSERT_EQ(Start(kShortStream, 0), 0);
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
        {"pace", "fast"}, {"chunk", "0"},        {"length_ms", "ten"}, {"pc_ticks", "-1"},
        {"pc", "0x1f0"},  {"pc", "0x1f0/256"},  {"pause_at_ms", "5,x"},
    };
    for (const auto& [key, value] : malformed) {
        PyllAccessSim_Reset();
        EXPECT_EQ(Start({{key, value}}), 16) << key << " = " << value;
        EXPECT_TRUE(ReadOnce(64).empty()) << key << " = " << value;
    }
}

}  // namespace
