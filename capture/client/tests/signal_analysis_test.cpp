// The analysis of an oversampled capture on synthetic sample buffers: the
// sampling position, margins, deskew by clock and by data, delays made
// register values, stretch, the settings from the oversampling, the clock
// delay and the margin check of a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calibration_fixture.h"
#include "capture_failure.h"
#include "patterns.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::ExpectFailure;
using CaptureTesting::FillSamples;

constexpr uint32_t kWords = 512;
constexpr uint32_t kSamples = kWords * 16;

// At 100 MHz the probe takes 14 samples a clock period: the clock changes
// every 7 samples, at multiples of 7.
int Clock(uint32_t sample)
{
    return static_cast<int>(sample / 7 % 2);
}

// A fixed pseudo-random bit for each bit period.
int RandomBit(int64_t bit)
{
    uint32_t state = static_cast<uint32_t>(bit) * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    return static_cast<int>(state & 1);
}

// Data centred between the clock's transitions (changing at 7k + 3), later
// by the skew.
int CentredData(uint32_t sample, int skew)
{
    return RandomBit((static_cast<int64_t>(sample) - 3 - skew + 700) / 7);
}

class SignalAnalysisTest : public CaptureTesting::CalibrationTest {
protected:
    std::unique_ptr<ChannelUnderTest> Channel(uint32_t lines, double frequency = 100e6)
    {
        auto channel = OpenChannel(lines);
        channel->applyFrequencyChange(frequency);
        FillSamples(channel->lineSampleBuffer(0), kWords, Clock);
        return channel;
    }
    static void Fill(ChannelUnderTest& channel, uint32_t line, const std::function<int(uint32_t)>& level)
    {
        FillSamples(channel.lineSampleBuffer(line), kWords, level);
    }
    // A line that changes at the positions given, and nowhere else.
    static std::function<int(uint32_t)> ChangesAt(std::vector<uint32_t> positions)
    {
        return [positions](uint32_t sample) {
            int level = 0;
            for (uint32_t position : positions) {
                level ^= sample >= position ? 1 : 0;
            }
            return level;
        };
    }
};

// Transitions after 7 + 16 samples at 7k + 3 are centred (4 samples from
// both clock transitions), at 7k on the clock's edge.
TEST_F(SignalAnalysisTest, TheSamplingPosition)
{
    const auto positions = [](int centred, int edge) {
        std::vector<uint32_t> at;
        for (int index = 0; index < centred; ++index) {
            at.push_back(7 * (10 + 2 * index) + 3);
        }
        for (int index = 0; index < edge; ++index) {
            at.push_back(7 * (100 + 2 * index));
        }
        return at;
    };
    const struct {
        int centred;
        int edge;
        const char* found;  // null: not detected
    } rows[] = {
        {10, 3, "center"}, {10, 4, nullptr}, {0, 0, nullptr}, {3, 10, "edge"}, {1, 0, "center"}, {0, 2, "edge"},
    };
    auto channel = Channel(3);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.centred) + " centred, " + std::to_string(row.edge) + " at the edge");
        channel->samplingPos = "detect";
        Fill(*channel, 1, ChangesAt(positions(row.centred, row.edge)));
        // A change inside the first samples is not looked at.
        Fill(*channel, 2, ChangesAt({7 * 2 + 3}));
        if (row.found != nullptr) {
            channel->detectSamplingPosition();
            EXPECT_EQ(channel->samplingPos, row.found);
        } else {
            ExpectFailure([&] { channel->detectSamplingPosition(); }, Exception::eCALIBRATE,
                          "unable to detect sampling position");
        }
    }
}

// Margins from data transitions to the clock's before and after; a line
// without transitions keeps none and a clock-based delay of 0.
TEST_F(SignalAnalysisTest, MarginsAndTheLineWithoutTransitions)
{
    auto channel = Channel(3);
    Fill(*channel, 1, [](uint32_t sample) { return CentredData(sample, 1); });
    Fill(*channel, 2, [](uint32_t) { return 1; });
    Metrics& metrics = channel->metrics;
    channel->samplingPos = "center";
    channel->alignDataWithClock(metrics);
    // At 7k + 4: 5 samples after the clock's last old one, 3 before its next.
    EXPECT_EQ(metrics.procs[1].marginBefore, 5u);
    EXPECT_EQ(metrics.procs[1].marginAfter, 3u);
    EXPECT_EQ(metrics.procs[1].delay, -1);
    EXPECT_EQ(metrics.procs[2].marginBefore, 2147483647u);
    EXPECT_EQ(metrics.procs[2].marginAfter, 2147483647u);
    EXPECT_EQ(metrics.procs[2].delay, 0);

    // At the edge with no clock delay the transitions are looked at half a
    // bit earlier.
    channel->samplingPos = "edge";
    channel->findMargin(metrics);
    EXPECT_EQ(metrics.procs[1].marginBefore, 5u);
    EXPECT_EQ(metrics.procs[1].marginAfter, 3u);
    Fill(*channel, 1, [](uint32_t sample) { return CentredData(sample, 4); });
    channel->findMargin(metrics);
    EXPECT_EQ(metrics.procs[1].marginBefore, 1u);
    EXPECT_EQ(metrics.procs[1].marginAfter, 7u);
}

// Lines later by 1, -2 and 2 samples: the clock strategy finds each line's
// own skew, the data strategy each against the reference line 1.
TEST_F(SignalAnalysisTest, BothDeskewStrategiesFindAKnownSkew)
{
    const int skews[] = {0, 1, -2, 2};
    auto channel = Channel(4);
    for (uint32_t line = 1; line < 4; ++line) {
        Fill(*channel, line, [&skews, line](uint32_t sample) { return CentredData(sample, skews[line]); });
    }
    Metrics& metrics = channel->metrics;
    channel->samplingPos = "center";
    channel->alignDataWithClock(metrics);
    for (uint32_t line = 1; line < 4; ++line) {
        EXPECT_EQ(metrics.procs[line].delay, -skews[line]) << line;
    }
    channel->alignDataWithData(metrics);
    for (uint32_t line = 1; line < 4; ++line) {
        EXPECT_EQ(metrics.procs[line].delay, -(skews[line] - skews[1])) << line;
        // Past the end of a line the samples count as 0: nearly 1 for a
        // positive shift.
        EXPECT_NEAR(metrics.procs[line].corr[31 + skews[line] - skews[1]], 1.0, 1e-3) << line;
    }
    // Shifts beyond the half bit (7) are not tried.
    EXPECT_EQ(metrics.procs[2].corr[31 + 8], 0.0);
    channel->computeOvsDataCorrelation(metrics);
    EXPECT_NEAR(metrics.procs[1].corr[64], 1.0, 1e-9);
    EXPECT_LT(metrics.procs[2].corr[64], 0.9);

    // align: the delays made register values; at the edge half a bit more
    // for the clock first.
    channel->align(metrics, 1);
    EXPECT_EQ(metrics.procs[0].delay, 1);
    EXPECT_EQ(metrics.procs[2].delay, 4);
    EXPECT_EQ(metrics.procs[3].delay, 0);
    channel->samplingPos = "edge";
    channel->align(metrics, 1);
    EXPECT_EQ(metrics.procs[0].delay, 9);
    ExpectFailure([&] { channel->align(metrics, 2); }, Exception::eFAIL, "invalid software state");
}

TEST_F(SignalAnalysisTest, BestShiftAndTheCorrelationText)
{
    ProcMetrics proc;
    int32_t delay = 99;
    EXPECT_EQ(proc.bestShift(31, delay), 0.0);
    EXPECT_EQ(delay, 0);
    proc.corr[31 - 2] = -0.8;
    proc.corr[31 + 3] = 0.8;
    proc.corr[31 + 5] = 0.9;
    proc.corr[31 - 3] = 0.25;
    proc.corr[64] = 0.5;
    // The first of equal magnitudes wins; a shift beyond m is not looked at.
    EXPECT_DOUBLE_EQ(proc.bestShift(4, delay), 0.8);
    EXPECT_EQ(delay, 2);
    EXPECT_DOUBLE_EQ(proc.bestShift(5, delay), 0.9);
    EXPECT_EQ(delay, -5);
    // The text takes the entry of the delay (-5), not that of the best shift.
    EXPECT_EQ(proc.formatCorrelation(), "0.000,0.500");
    proc.corr[31 - 5] = 0.125;
    EXPECT_EQ(proc.formatCorrelation(), "0.125,0.500");
    // A window without a change gives no number, which is never the best.
    proc.corr[31 - 4] = std::nan("");
    EXPECT_DOUBLE_EQ(proc.bestShift(5, delay), 0.9);
}

TEST_F(SignalAnalysisTest, DelaysBecomeRegisterValues)
{
    auto channel = Channel(3);
    Metrics& metrics = channel->metrics;
    const int32_t delays[] = {3, -2, 40};
    for (uint32_t line = 0; line < 3; ++line) {
        metrics.procs[line].delay = delays[line];
    }
    metrics.procs[3].delay = -50;
    channel->formatDelaysForFpga(metrics);
    EXPECT_EQ(metrics.procs[0].delay, 5);
    EXPECT_EQ(metrics.procs[1].delay, 0);
    EXPECT_EQ(metrics.procs[2].delay, 31);
    EXPECT_EQ(metrics.procs[3].delay, -50);

    Cal cal = channel->cal;
    channel->getCalFromMetrics(metrics, cal);
    EXPECT_EQ(cal.procs[2].delay, 31);
    EXPECT_EQ(cal.procs[3].delay, kUnset);
}

// The stretch estimate from the ones of a line against the pattern's ones
// density (0.5 here), rounded half away from 0 and limited to -5..5. The
// oversampling is chosen so that the samples analysed are a whole number of
// bits.
TEST_F(SignalAnalysisTest, Stretch)
{
    const struct {
        double oversampling;
        uint32_t ones;
        int32_t stretch;
    } rows[] = {
        // 7433 samples analysed, 5 bits: (7433 - 2 * 3698) / 5 = 7.4.
        {1486.6, 3698, 5},
        // 6541 samples, 2 bits: (6541 - 2 * 3273) / 2 = -2.5.
        {3270.5, 3273, -3},
        {3270.5, 3271, -1},
        {3270.5, 3270, 1},
        {3270.5, 3269, 2},
        {3270.5, 0, 5},
    };
    auto channel = Channel(2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.oversampling);
        channel->oversampling = row.oversampling;
        for (uint32_t line = 0; line < 2; ++line) {
            Fill(*channel, line, [&row](uint32_t sample) { return sample < row.ones ? 1 : 0; });
        }
        channel->stretch(channel->metrics);
        for (uint32_t line = 0; line < 2; ++line) {
            EXPECT_EQ(channel->metrics.procs[line].ones, row.ones);
            EXPECT_EQ(channel->metrics.procs[line].stretch, row.stretch) << line;
        }
    }
    // A pattern of density 2/3 counts zeros twice for the data lines.
    transmitter_.pattern = CreatePattern("ff0", 1);
    channel->oversampling = 3270.5;
    Fill(*channel, 1, [](uint32_t sample) { return sample < 4360 ? 1 : 0; });
    channel->stretch(channel->metrics);
    EXPECT_EQ(channel->metrics.procs[1].stretch, 1);
    transmitter_.pattern.reset();
    ExpectFailure([&] { channel->stretch(channel->metrics); }, Exception::eSEQUENCE, "no pattern programmed");
}

// e = 0.85 * oversampling picks the filter (left as it is below 10) and the
// plateau and debounce.
TEST_F(SignalAnalysisTest, SettingsFromTheOversampling)
{
    const struct {
        double oversampling;
        int32_t filter;
        int32_t plateau;
        int32_t debounce;
    } rows[] = {
        {17, 7, 7, 8},     {15, 3, 7, 8},     {12.5, 1, 7, 8},   {10, kUnset, 7, 8}, {8.5, kUnset, 7, 7},
        {7.5, kUnset, 5, 6}, {6, kUnset, 5, 5}, {5, kUnset, 3, 4}, {4, kUnset, 3, 3},  {3, kUnset, 3, 0},
    };
    auto channel = Channel(3);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.oversampling);
        channel->oversampling = row.oversampling;
        Cal cal;
        channel->computeFreqBasedCal(cal);
        for (uint32_t line = 0; line < 3; ++line) {
            EXPECT_EQ(cal.procs[line].filter, row.filter);
            EXPECT_EQ(cal.procs[line].plateau, row.plateau);
            EXPECT_EQ(cal.procs[line].debounce, row.debounce);
        }
        EXPECT_EQ(cal.procs[3].plateau, kUnset);
    }
}

// The margins together must reach a third of a bit (5 samples at 14).
TEST_F(SignalAnalysisTest, TheClockDelayCentresTheClockBetweenTheMargins)
{
    auto channel = Channel(3);
    Metrics& metrics = channel->metrics;
    metrics.procs[1].marginBefore = 3;
    metrics.procs[1].marginAfter = 6;
    metrics.procs[2].marginBefore = 4;
    metrics.procs[2].marginAfter = 1;
    ExpectFailure([&] { channel->adjustClockDelay(metrics); }, Exception::eCALIBRATE, "clock margin too low");
    metrics.procs[2].marginAfter = 2;
    metrics.procs[0].delay = 0;
    metrics.procs[1].delay = 2;
    metrics.procs[2].delay = 2;
    channel->adjustClockDelay(metrics);
    // Line 1's margins: (3 - 6) / 2 = -1.5, -2 for the clock; then made 0 or more.
    EXPECT_EQ(metrics.procs[0].delay, 0);
    EXPECT_EQ(metrics.procs[1].delay, 4);
}

// During a recording: a clock transition too soon after a data change, or
// two data changes without a clock transition between, stop it after the
// sample dump, naming the word.
TEST_F(SignalAnalysisTest, TheMarginCheckOfARecording)
{
    auto channel = Channel(3);
    const Cal cal = channel->cal;
    const std::string dump = Base() + ".err.cap.txt";
    Fill(*channel, 1, [](uint32_t sample) { return static_cast<int>((sample + 4) / 7 % 2); });
    Fill(*channel, 2, [](uint32_t sample) { return CentredData(sample, 0); });
    channel->checkOvsMargins(cal, 0);
    channel->checkOvsMargins(cal, 1);
    EXPECT_FALSE(std::filesystem::exists(dump));
    // The first clock transition looked at, sample 21, is too soon.
    ExpectFailure([&] { channel->checkOvsMargins(cal, 2); }, Exception::eOVS,
                  "oversampling clock margin failure at index 1");
    EXPECT_TRUE(std::filesystem::exists(dump));
    std::filesystem::remove(dump);

    // The clock stops after sample 1995; line 1 goes on changing at 7k + 3,
    // a change taken every 14 samples: the one at 2012 follows the one at
    // 1998 with no clock transition between.
    FillSamples(channel->lineSampleBuffer(0), kWords, [](uint32_t sample) { return Clock(std::min(sample, 1995u)); });
    Fill(*channel, 2, [](uint32_t) { return 0; });
    ExpectFailure([&] { channel->checkOvsMargins(cal, 0); }, Exception::eOVS,
                  "oversampling data margin failure at index 125");
    EXPECT_TRUE(std::filesystem::exists(dump));
}

// At 21.875 MHz (64 samples a clock period) the deskew looks 31 samples
// past the end of a line: those count as 0, and nothing past the line's
// buffer is read (the sanitizer run checks).
TEST_F(SignalAnalysisTest, TheDeskewWindowEndsWithTheBuffer)
{
    auto channel = Channel(3, 1.4e9 / 64);
    ASSERT_EQ(channel->halfOvs, 32u);
    FillSamples(channel->lineSampleBuffer(0), kWords, [](uint32_t sample) { return static_cast<int>(sample / 32 % 2); });
    const auto data = [](uint32_t sample) { return RandomBit((static_cast<int64_t>(sample) + 16) / 32); };
    Fill(*channel, 1, data);
    Fill(*channel, 2, data);
    channel->lineSampleBuffer(2)[kWords - 1] = 0xFFFF;
    channel->alignDataWithData(channel->metrics);

    std::vector<uint16_t> padded(channel->lineSampleBuffer(2), channel->lineSampleBuffer(2) + kWords);
    padded.resize(kWords + 2, 0);
    const uint32_t window = 32 + 16;
    for (int32_t shift : {1, 16, 31}) {
        EXPECT_DOUBLE_EQ(channel->metrics.procs[2].corr[31 + shift],
                         BitCorrelation(channel->lineSampleBuffer(1), padded.data(), window, kSamples - window,
                                        static_cast<uint64_t>(shift)))
            << shift;
    }
    EXPECT_NEAR(channel->metrics.procs[2].corr[31], 1.0, 0.01);
    EXPECT_EQ(channel->metrics.procs[2].delay, 0);
}

}  // namespace
