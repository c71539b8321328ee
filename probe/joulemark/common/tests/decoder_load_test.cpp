// The RFLO and Fernhi decoders over the streams of pyll_access's load model:
// the probe set up and calibrated by the measurement manager of its kind,
// two seconds of stream decoded with the manager's calibration lists, and
// every current and the energy compared with the load the test set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PyllAccessTesting.h"
#include "decoder_testing.h"
#include "decoders.h"
#include "emulator_comm.h"
#include "joulemark_fernhi.h"
#include "joulemark_rflo.h"
#include "manager_testing.h"
#include "pyll_access.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;

constexpr uint32_t kVoltage = 3300;  // the probe's supply without a board
constexpr uint32_t kLengthMs = 2000;
constexpr double kTolerance = 0.01;
// An energy in units of 0.1 uJ from mV x nA x ms.
constexpr double kEnergyUnitsPerMvNaMs = 1e-8;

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
        JoulemarkManagerTesting::ReleaseTogether(managers_);
        PYL_Close(&probe_);
        PyllAccessSim_Reset();
    }

    // The probe set up and calibrated by the manager of its kind, which
    // stays until the test ends (the decoder reads the stream itself).
    template <typename Manager>
    const Manager& Calibrated(uint32_t hardware, const TestLoad& load, uint32_t frequency, uint32_t mode,
                              uint32_t range)
    {
        PyllAccessSim_Set("hardware", std::to_string(hardware).c_str());
        PyllAccessSim_Set("profile", load.profile);
        PyllAccessSim_Set("pace", "free");
        PyllAccessSim_Set("length_ms", std::to_string(kLengthMs).c_str());
        JoulemarkManagerParams params{range, mode, frequency, &managerSink_, 0, 0, kVoltage, 1};
        auto* manager = new Manager(&params, &comm_);
        managers_.emplace_back(manager);
        EXPECT_EQ(manager->Calibrate(), 0);
        return *manager;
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
    EmulatorComm_PYLL comm_{&probe_};
    JoulemarkTesting::RecordingNotifier managerSink_;
    std::vector<std::unique_ptr<IJoulemarkManager>> managers_;
};

TEST_F(DecoderLoad, RFLOFollowsTheLoadInBothRanges)
{
    for (const uint32_t range : {0u, 1u}) {
        for (const TestLoad& load : kLoads) {
            SCOPED_TRACE(std::string(load.name) + ", range " + std::to_string(range));
            // Analog packets in the low range, mixed ones in the high.
            const Joulemark_RFLO& manager = Calibrated<Joulemark_RFLO>(33, load, 48000, range == 0 ? 0 : 2, range);
            const std::vector<CalibrationPoint>& points = manager.Points();
            const std::vector<CalibrationSegment>& segments = manager.Segments();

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
            const Joulemark_Fernhi& manager = Calibrated<Joulemark_Fernhi>(hardware, load, kFrequency, 2, 0);
            const std::vector<CalibrationPoint>& points = manager.Points();
            const std::vector<CalibrationSegment>& segments = manager.Segments();
            const std::vector<double>& factors = manager.SegmentFactors();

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
