// A capture channel's export clock on the probe stand-in's frequency
// counter: one measurement, the verified measurement with its retries and
// failures, the rates, the search over the transmitter's settings, the start
// setting and the timer ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration_fixture.h"
#include "capture_failure.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

class FrequencyTest : public CaptureTesting::CalibrationTest {
protected:
    // The reads of channel 0's count register since the mark.
    int CountReads(std::size_t mark) const
    {
        const Lines log = Since(mark);
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("read 1 0x080080f0 ", 0) == 0;
        }));
    }
};

// With the defaults the gate is 4 * 3 * 1000000 / (50 MHz * 21) s, about
// 11.4 ms, and the wait 21 ms; a count of 2,285,715 is about 100 MHz.
TEST_F(FrequencyTest, OneMeasurementWithTheDefaults)
{
    auto channel = OpenChannel(2);
    probe_.SetExportClock(100000031.25);
    const std::size_t mark = Mark();
    const auto start = std::chrono::steady_clock::now();
    const double frequency = channel->measureFreq();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(21));
    EXPECT_NEAR(frequency, 100e6, 100);
    EXPECT_EQ(channel->exportFrequency, frequency);
    EXPECT_EQ(Since(mark), (Lines{"write(2)", "write 1 0x080080e0 0x00004240", "write 1 0x080080e2 0x0000000f",
                                  "read(2)", "read 1 0x080080f0 0x0000e093", "read 1 0x080080f2 0x00000022"}));
}

// Pairs of measurements until they agree within 0.5 %: the outcome, the
// frequency kept and the count reads it took.
TEST_F(FrequencyTest, TheVerifiedMeasurement)
{
    const struct {
        const char* name;
        double clock;
        double jitter;  // percent
        int status;     // 0: measured
        const char* text;
        int countReads;
    } rows[] = {
        // 100.4 and 100.0 MHz: 0.4 % apart, taken at the first try.
        {"jitter within", 100.2e6, 0.2 / 100.2 * 100, 0, "", 2},
        // 100.6 and 100.0 MHz: 0.6 % apart, 10 tries at each debounce.
        {"jitter beyond", 100.3e6, 0.3 / 100.3 * 100, Exception::eXMTR,
         "clock frequency not stable : frequencies=100.600 MHz, 100.000 MHz", 100},
        // A constant clock: no signal at debounce 4, 5 never tried.
        {"no clock", 0, 0, Exception::eCALIBRATE,
         "no signal on clock : check external pin configuration and clock circuit connection", 2},
        {"too fast", 400e6, 0, Exception::eXMTR,
         "the frequency measured exceeds hardware capabilities : frequencies=400.000 MHz, 400.000 MHz", 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto channel = OpenChannel(2);
        channel->cpi = 100000;
        probe_.SetExportClock(row.clock);
        probe_.SetFrequencyJitter(row.jitter);
        const std::size_t mark = Mark();
        if (row.status == 0) {
            channel->measureAndVerifyFreq();
            EXPECT_NEAR(channel->exportFrequency, row.clock, 1000);
            EXPECT_NEAR(channel->oversampling, 1.4e9 / row.clock, 1e-3);
        } else {
            ExpectFailure([&] { channel->measureAndVerifyFreq(); }, row.status, row.text);
        }
        EXPECT_EQ(CountReads(mark), row.countReads);
        const Lines log = Since(mark);
        const int calibrations = static_cast<int>(std::count(log.begin(), log.end(), "write(16)"));
        if (row.clock == 0) {
            // The line settings of debounce 4, the manual defaults filling the rest.
            EXPECT_EQ(calibrations, 1);
            EXPECT_NE(std::find(log.begin(), log.end(), "write 1 0x0800813e 0x00007804"), log.end());
            EXPECT_TRUE(std::filesystem::exists(Base() + ".cap.txt"));
            EXPECT_TRUE(std::filesystem::exists(Base() + ".reg.txt"));
        } else {
            EXPECT_EQ(calibrations, row.status == 0 ? 1 : 5);
        }
        probe_.Reset();
    }
}

// The transmitter's settings measured in turn: those the probe can follow,
// up to the first it cannot or that fails; none is eCALIBRATE after the dumps.
TEST_F(FrequencyTest, TheSettingSearch)
{
    const struct {
        const char* name;
        std::vector<double> clocks;
        int refused;
        uint32_t lines;
        std::vector<double> found;
        const char* text;  // when none is found
    } rows[] = {
        {"the fastest too fast", {50e6, 100e6, 130e6}, -1, 5, {50e6, 100e6}, nullptr},
        {"a failure ends the search", {50e6, 100e6}, 1, 5, {50e6}, nullptr},
        {"a failure at the first", {50e6}, 0, 5, {}, "transmitter frequency measured at 0 Hz"},
        {"too fast", {130e6}, -1, 5, {},
         "all transmitter frequencies are too fast, changing the PLL setting may help : transmitter frequency "
         "measured at 130.0 MHz"},
        {"too many data pins", {100e6}, -1, 8, {},
         "data rate exceeds bandwidth, reducing the number of pins may help : transmitter frequency measured at "
         "100.0 MHz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        transmitter_.clocks = row.clocks;
        transmitter_.refusedSetting = row.refused;
        transmitter_.calls.clear();
        auto channel = OpenChannel(row.lines);
        channel->cpi = 100000;
        Metrics metrics;
        Cal cal = channel->cal;
        if (row.text == nullptr) {
            channel->findAllFrequencySettings(metrics, cal);
            ASSERT_EQ(channel->frequencies.size(), row.found.size());
            for (std::size_t index = 0; index < row.found.size(); ++index) {
                EXPECT_NEAR(channel->frequencies[index], row.found[index], 1000);
            }
            // The fastest setting kept, or the one below the limit.
            int32_t start = -1;
            channel->findStartFrequencySetting(start);
            EXPECT_EQ(start, static_cast<int32_t>(row.found.size()) - 1);
            channel->setProperty("frequencyLimit", "90000000");
            channel->findStartFrequencySetting(start);
            EXPECT_EQ(start, 0);
        } else {
            ExpectFailure([&] { channel->findAllFrequencySettings(metrics, cal); }, Exception::eCALIBRATE,
                          row.text);
            EXPECT_TRUE(channel->frequencies.empty());
            EXPECT_TRUE(std::filesystem::exists(Base() + ".reg.txt"));
            EXPECT_TRUE(std::filesystem::exists(Base() + ".cap.txt"));
        }
        const Lines programs(transmitter_.calls.end() - 2, transmitter_.calls.end());
        EXPECT_EQ(programs[0], "shutdown");
        channel->deleteFiles();
        probe_.Reset();
    }
    EXPECT_EQ(transmitter_.calls.back(), "program calibration 0");
}

TEST_F(FrequencyTest, TheStartSettingFollowsTheLimit)
{
    auto channel = OpenChannel(5);
    channel->frequencies = {50e6, 100e6};
    int32_t index = -2;
    channel->findStartFrequencySetting(index);
    EXPECT_EQ(index, 1);
    channel->setProperty("frequencyLimit", "90000000");
    channel->findStartFrequencySetting(index);
    EXPECT_EQ(index, 0);
    channel->setProperty("frequencyLimit", "40000000");
    channel->findStartFrequencySetting(index);
    EXPECT_EQ(index, 0);
    channel->setProperty("frequencyLimit", "1e9");
    channel->findStartFrequencySetting(index);
    EXPECT_EQ(index, 1);
}

TEST_F(FrequencyTest, TheRatesAndTheirBlock)
{
    auto channel = OpenChannel(5);
    channel->applyFrequencyChange(100e6);
    EXPECT_EQ(channel->dataFrequency, 200e6);
    EXPECT_EQ(channel->dataRate, 800e6);
    EXPECT_EQ(channel->oversampling, 14.0);
    EXPECT_EQ(channel->halfOvs, 7u);
    EXPECT_EQ(channel->timerClock, 87.5e6);
    std::string text = "replaced";
    channel->formatFrequencies(text);
    EXPECT_EQ(text,
              "exportFrequency=100.00 MHz\ndataFrequency=200.00 Mwords/second\ndataRate=800.00 Mbits/second\n"
              "oversampling=14.00 samples/bit\n");
    // Without a frequency there is nothing to oversample.
    channel->applyFrequencyChange(0);
    EXPECT_EQ(channel->oversampling, 0.0);
    EXPECT_EQ(channel->halfOvs, 0u);
}

TEST_F(FrequencyTest, TimerTicks)
{
    auto channel = OpenChannel(5);
    // Before a frequency is known: the most.
    EXPECT_EQ(channel->toTimerTicks(2000, 2, 0x3FE0), 0x3FE0u);
    channel->applyFrequencyChange(100e6);
    const struct {
        uint32_t words;
        uint32_t minimum;
        uint32_t maximum;
        uint32_t ticks;
    } rows[] = {
        // 87.5 MHz ticks for 200 M words a second: 0.4375 a word, rounded.
        {2147483647, 2, 0x3FE0, 0x3FE0}, {2000, 2, 0x3FE0, 875}, {100, 2, 0x3800, 44},
        {0, 2, 0x3FE0, 1},               {3, 2, 0x3800, 1},      {0xFFFFFFFF, 2, 0x3800, 0x3800},
        {0, 0, 0x3800, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(channel->toTimerTicks(row.words, row.minimum, row.maximum), row.ticks) << row.words;
    }
}

// A receiver clock with a 0 among its frequency, multiplier and divider, and
// a counter period outside its 24 bits, are refused before anything divides.
TEST_F(FrequencyTest, ReceiverClocksAndPeriodsThatCannotBeMeasuredWith)
{
    const char* const kClockText = "invalid receiver clock, its frequency, multiplier and divider must not be 0";
    probe_.SetClock(50000000, 21, 0);
    auto channel = OpenChannel(2);
    ExpectFailure([&] { channel->measureFreq(); }, Exception::eCONFIG, kClockText);
    ExpectFailure([&] { channel->applyFrequencyChange(100e6); }, Exception::eCONFIG, kClockText);
    channel.reset();

    probe_.SetClock(50000000, 21, 3);
    channel = OpenChannel(2);
    for (const char* period : {"0", "0x1000000"}) {
        channel->setProperty("cpi", period);
        const std::size_t mark = Mark();
        ExpectFailure([&] { channel->measureFreq(); }, Exception::eCONFIG, "cpi must be from 1 to 16777215");
        EXPECT_TRUE(Since(mark).empty());
    }
}

}  // namespace
