// The RFLO and Fernhi decoders over the streams of pyll_access's load model:
// the probe set up and calibrated as the measurement managers do it, the
// calibration lists built from JM_Calibrate's readings, two seconds of stream
// decoded, and every current and the energy compared with the load the test
// set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PyllAccessTesting.h"
#include "decoder_testing.h"
#include "decoders.h"
#include "pyll_access.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;

constexpr uint32_t kVoltage = 3300;  // the probe's supply without a board
constexpr uint32_t kLengthMs = 2000;
constexpr double kTolerance = 0.01;
// An energy in units of 0.1 uJ from mV x nA x ms.
constexpr double kEnergyUnitsPerMvNaMs = 1e-8;
constexpr double kNoLoad = std::numeric_limits<double>::max();

// The load as the test knows it: a current from each step's time on.
struct TestLoad {
    const char* name;
    const char* profile;  // null: the constant default of 1 mA
    std::vector<std::pair<double, double>> steps;  // (ms, nA), the first at 0

    double CurrentAt(double ms) const
    {
        double current = steps.front().second;
        for (const auto& [start, nanoamperes] : steps) {
            current = ms >= start ? nanoamperes : current;
        }
        return current;
    }
    // The integral of V x I over [from, to), in 0.1 uJ.
    double Energy(double fromMs, double toMs) const
    {
        double charge = 0;
        for (std::size_t index = 0; index < steps.size(); ++index) {
            const double start = std::max(fromMs, steps[index].first);
            const double end = index + 1 < steps.size() ? std::min(toMs, steps[index + 1].first) : toMs;
            charge += std::max(0.0, end - start) * steps[index].second;
        }
        return kVoltage * charge * kEnergyUnitsPerMvNaMs;
    }
    // Whether a time lies within the margin of a step.
    bool NearAStep(double ms, double margin) const
    {
        return std::any_of(steps.begin() + 1, steps.end(),
                           [&](const auto& step) { return std::abs(ms - step.first) < margin; });
    }
};

const TestLoad kLoads[] = {
    {"a constant 1 mA", nullptr, {{0, 1e6}}},
    {"1 mA, then 2 mA from 1000 ms", "0:1000000, 1000:2000000", {{0, 1e6}, {1000, 2e6}}},
};

struct Load {
    double ohms;
    int32_t index;
};

bool Within(double value, double expected)
{
    return std::abs(value - expected) <= kTolerance * std::abs(expected);
}

class DecoderLoad : public ::testing::Test {
protected:
    DecoderLoad()
    {
        PyllAccessSim_Reset();
        EXPECT_EQ(PYL_Open(&probe_, 0, 0, 0), 0);
    }
    ~DecoderLoad() override
    {
        PYL_Close(&probe_);
        PyllAccessSim_Reset();
    }

    // The probe set up as a manager does before it calibrates.
    void SetUp(uint32_t hardware, const TestLoad& load, uint32_t kind, uint32_t frequency, uint32_t mode,
               uint32_t range)
    {
        PyllAccessSim_Set("hardware", std::to_string(hardware).c_str());
        PyllAccessSim_Set("profile", load.profile);
        PyllAccessSim_Set("pace", "free");
        PyllAccessSim_Set("length_ms", std::to_string(kLengthMs).c_str());
        ASSERT_EQ(JM_Setup_Range(probe_, range), 0);
        ASSERT_EQ(JM_Setup_Dig(probe_, 0), 0);
        ASSERT_EQ(JM_Setup(probe_, kind, frequency, mode, 0), 0);
    }

    void Calibrate(const Load& load, uint32_t& sum, uint32_t& count)
    {
        sum = 0;
        count = 0;
        EXPECT_EQ(JM_Calibrate(probe_, load.index, &sum, &count), 0) << "load " << load.index;
        EXPECT_NE(count, 0u) << "load " << load.index;
    }

    // The whole stream the data port gives.
    std::string Stream()
    {
        EXPECT_EQ(JM_Start(probe_), 0);
        std::string stream;
        std::vector<char> block(100000);
        for (int32_t count = 1; count > 0;) {
            EXPECT_EQ(PYL_ReadDataPort(probe_, block.data(), static_cast<uint32_t>(block.size()), &count), 0);
            stream.append(block.data(), static_cast<std::size_t>(std::max(count, 0)));
        }
        EXPECT_EQ(JM_Stop(probe_), 0);
        return stream;
    }

    void* probe_ = nullptr;
};

TEST_F(DecoderLoad, RFLOFollowsTheLoadInBothRanges)
{
    for (const uint32_t range : {0u, 1u}) {
        for (const TestLoad& load : kLoads) {
            SCOPED_TRACE(std::string(load.name) + ", range " + std::to_string(range));
            // Analog packets in the low range, mixed ones in the high.
            SetUp(33, load, 1, 48000, range == 0 ? 0 : 2, range);
            // The low-power-radio manager's calibration of hardware 33: no
            // load, 2200 ohm, then 82 ohm for range 0 or 36.865 ohm for the
            // high range; the points in that order, a segment between
            // neighbours, the second's start moved to the reading of 4 mA
            // (range 0) or 20 mA.
            std::vector<CalibrationPoint> points;
            std::vector<CalibrationSegment> segments;
            const Load loads[] = {{kNoLoad, 0}, {2200, 4}, range == 0 ? Load{82, 1} : Load{36.865, 2}};
            for (const Load& calibrationLoad : loads) {
                uint32_t sum = 0;
                uint32_t count = 0;
                Calibrate(calibrationLoad, sum, count);
                const double current =
                    calibrationLoad.ohms == kNoLoad ? 0 : kVoltage * 1000.0 * 1000.0 / calibrationLoad.ohms;
                points.push_back({static_cast<int32_t>(sum) / static_cast<double>(count), current, sum, count});
            }
            for (std::size_t index = 0; index + 1 < points.size(); ++index) {
                segments.push_back({(points[index + 1].current - points[index].current) /
                                        (points[index + 1].count - points[index].count),
                                    points[index].count});
            }
            segments[1].start = (range == 0 ? 4000000.0 : 20000000.0) / segments[0].slope + segments[0].start;

            EndedStream source(Stream());
            SampleSink sink(false);
            std::unique_ptr<IJoulemark_Decoder> decoder(
                CreateRFLODecoder(points, segments, 48000, kVoltage, &sink, &source.Buffer(), 0));
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->Wait(), 0);

            // The first packet's samples are dropped without time: a sample
            // at t was read at t + 1 - 1/256 ms of the load's time.
            ASSERT_EQ(sink.samples.size(), (kLengthMs - 1) * 256u);
            const double shift = 1 - 1 / 256.0;
            std::size_t off = 0;
            for (const EnergySample& sample : sink.samples) {
                if (!Within(sample.current, load.CurrentAt(sample.time + shift)) && off++ == 0) {
                    ADD_FAILURE() << "at " << sample.time << " ms " << sample.current << " nA";
                }
            }
            EXPECT_EQ(off, 0u) << "samples off the load by more than 1 %";
            EXPECT_EQ(sink.words.size(), range == 0 ? 0 : sink.samples.size());
            const EnergySample& first = sink.samples.front();
            const EnergySample& last = sink.samples.back();
            const double expected = load.Energy(first.time + 1, last.time + 1);
            EXPECT_TRUE(Within(last.energy - first.energy, expected))
                << last.energy - first.energy << " against " << expected;
        }
    }
}

TEST_F(DecoderLoad, FernhiFollowsTheLoad)
{
    constexpr uint32_t kFrequency = 1000;
    for (const uint32_t hardware : {40u, 33u}) {
        for (const TestLoad& load : kLoads) {
            SCOPED_TRACE(std::string(load.name) + ", hardware " + std::to_string(hardware));
            SetUp(hardware, load, 0, kFrequency, 2, 0);
            // The energy-controller manager's calibration: the points in
            // ascending order of current, the no-load one negative on
            // hardware 33; a segment and an energy factor between
            // neighbours.
            const std::vector<Load> loads = hardware == 33
                                                ? std::vector<Load>{{2200, 4}, {82, 1}, {kNoLoad, 0}}
                                                : std::vector<Load>{{2200, 1}, {kNoLoad, 0}};
            std::vector<CalibrationPoint> points;
            for (const Load& calibrationLoad : loads) {
                uint32_t sum = 0;
                uint32_t count = 0;
                Calibrate(calibrationLoad, sum, count);
                const double noLoadCurrent = hardware == 33 ? kVoltage * -280.0 / 1000 : 0;
                const double current =
                    calibrationLoad.ohms == kNoLoad ? noLoadCurrent : kVoltage * 1000.0 * 1000.0 / calibrationLoad.ohms;
                const CalibrationPoint point{sum / ((count / static_cast<double>(kFrequency)) * 1000), current, sum,
                                             count};
                points.insert(std::upper_bound(points.begin(), points.end(), point,
                                               [](const CalibrationPoint& one, const CalibrationPoint& other) {
                                                   return one.current < other.current;
                                               }),
                              point);
            }
            std::vector<CalibrationSegment> segments;
            std::vector<double> factors;
            for (std::size_t index = 1; index < points.size(); ++index) {
                segments.push_back({(points[index].current - points[index - 1].current) /
                                        (points[index].count - points[index - 1].count),
                                    points[index - 1].count});
                factors.push_back(points[index].current / (points[index].count - points[0].count) / 1000 *
                                  (kVoltage / 1000.0) / 1000);
            }

            EndedStream source(Stream());
            SampleSink sink(false);
            std::unique_ptr<IJoulemark_Decoder> decoder(CreateFernhiDecoder(
                points, segments, factors, kFrequency, kVoltage, &sink, &source.Buffer(), 0, 75));
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->Wait(), 0);

            // A record every 2 ms, ten skipped, the last waiting for a
            // computation that never comes.
            ASSERT_GT(sink.samples.size(), 900u);
            std::size_t off = 0;
            for (const EnergySample& sample : sink.samples) {
                // A computation whose pulses span a step gives its samples
                // the mean of the step's two sides.
                const bool spansAStep = load.NearAStep(sample.time, 200);
                const bool fits = spansAStep ? sample.current >= 1e6 * (1 - kTolerance) &&
                                                   sample.current <= 2e6 * (1 + kTolerance)
                                             : Within(sample.current, load.CurrentAt(sample.time));
                if (!fits && off++ == 0) {
                    ADD_FAILURE() << "at " << sample.time << " ms " << sample.current << " nA";
                }
            }
            EXPECT_EQ(off, 0u) << "samples off the load by more than 1 %";
            const EnergySample& first = sink.samples.front();
            const EnergySample& last = sink.samples.back();
            const double expected = load.Energy(first.time, last.time);
            EXPECT_TRUE(Within(last.energy - first.energy, expected))
                << last.energy - first.energy << " against " << expected;
        }
    }
}

}  // namespace
