// The Fernhi decoder over pulse streams made here: the skipping after a
// configuration, the deferral until enough pulses and time have
// accumulated, the segment search and the rounding, the energy of the excess
// pulses, the pause countdown, the over-current, the debug log and the lists
// it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decoder_testing.h"
#include "decoders.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace Joulemark;
using namespace JoulemarkDecoderTesting;
using ::testing::ElementsAre;

// At 1000 Hz a tick is 1 ms.
constexpr uint32_t kFrequency = 1000;
constexpr uint32_t kVoltage = 3300;

// A point holds pulses a ms, nA, pulses and ticks. Segment i starts at point i, with a slope in nA
// for each pulse a ms and that point's rate as its offset. The current is the point's nA + slope x
// (rate - offset): in kNoLoad25, 5 pulses a ms give 0 + 100000 x (5 - 2.5) = 250000 nA.
struct Calibration {
    std::vector<CalibrationPoint> points;
    std::vector<CalibrationSegment> segments;
    // One for each segment: the uJ of a pulse above the no-load ones. The samples count energy in
    // 0.1 uJ, so a factor of 0.1 adds 1 a pulse.
    std::vector<double> factors;
};

// No no-load pulses, 1000 nA a pulse a ms, an excess pulse 1 unit of
// energy (0.1 uJ).
const Calibration kPlain{{{0, 0, 0, 0}, {1000, 1000000, 0, 0}}, {{1000, 0}}, {0.1}};
// 2.5 no-load pulses a ms (2500 pulses before a current is computed), 1 mA
// at 12.5 pulses a ms, 3 mA at 22.5; an excess pulse 1 unit in segment 0 and
// 2 in segment 1.
const Calibration kNoLoad25{{{2.5, 0, 2500, 1000}, {12.5, 1000000, 12500, 1000}, {22.5, 3000000, 22500, 1000}},
                            {{100000, 2.5}, {200000, 12.5}},
                            {0.1, 0.2}};

// y = pulses a ms + offset: the current as the rounding makes it.
Calibration Offset(double offset)
{
    // With a slope of 1 the rate itself is the current, and the first point's nA are added to it:
    // 149 pulses in 1 ms and an offset of 0.9 make 149.9 nA, which the decoder then rounds to a
    // multiple of 100.
    return {{{0, offset, 0, 0}, {1000, 1000000, 0, 0}}, {{1, 0}}, {0.1}};
}

// The sampling frequency follows the first byte, low byte first: 0x03e8 is 1000. This has to stay
// above kSkipped, which copies it while the constants are initialised in their order in the file.
const Bytes kConfiguration{0x20, 0xe8, 0x03};
// The time byte of a record holds 0 to 255 ticks; a heartbeat after the skipping moves the time on
// by 256, so that a following time byte of 5 comes out at 261 ms.
const Bytes kHeartbeat{0x40};
const Bytes kOverCurrent{0x80};

Bytes Energy(uint8_t time, uint16_t pulses)
{
    return {0x70, time, static_cast<uint8_t>(pulses), static_cast<uint8_t>(pulses >> 8)};
}

// Carries the low byte of the pulses alone; the high byte is that of the energy sample before it.
// After 0x0203 a 0x05 means 0x0205, 517 pulses.
Bytes ShortEnergy(uint8_t time, uint8_t pulses)
{
    return {0x74, time, pulses};
}

// The ticks up to a pause are left out of the time a current is computed over.
Bytes Pause(uint8_t time)
{
    return {0xa0, time};
}

Bytes PcState(uint8_t time, uint32_t pc, uint8_t state)
{
    Bytes record{0x65, time};
    // Four bytes, low first: 0x1f0 is reported as 496.
    AppendLittleEndian(record, pc, 4);
    record.push_back(state);
    return record;
}

// The energy samples at ticks first to last, a pulse each.
Bytes Samples(uint8_t first, uint8_t last)
{
    Bytes samples;
    // The counter is wider than the time byte, since a uint8_t could never pass a last of 255 and
    // the loop would not end.
    for (unsigned time = first; time <= last; ++time) {
        samples = Joined({samples, Energy(static_cast<uint8_t>(time), 1)});
    }
    return samples;
}

// The configuration and the ten samples skipped after it, at ticks 1 to 10.
const Bytes kSkipped = Joined({kConfiguration, Samples(1, 10)});

// Runs one stream through a new decoder and gives back what it reported. Without sampleLines the
// samples are kept as values but not as text, which spares a long stream the formatting.
SampleSink Decode(const Bytes& stream, const Calibration& calibration = kPlain, uint32_t maximumCurrent = 75,
                  bool sampleLines = true)
{
    EndedStream source(stream);
    SampleSink sink(sampleLines);
    // Declared after the buffer it reads from, so that it is destroyed first.
    std::unique_ptr<IJoulemark_Decoder> decoder(
        CreateFernhiDecoder(calibration.points, calibration.segments, calibration.factors, kFrequency, kVoltage,
                            &sink, &source.Buffer(), 0, maximumCurrent));
    // ASSERT_NE needs a function that returns void, so a null decoder is noted as a failure and
    // the sink is returned as it is.
    EXPECT_NE(decoder, nullptr);
    if (decoder != nullptr) {
        EXPECT_EQ(decoder->Wait(), 0);
    }
    return sink;
}

// A sample's own rate picks the factor for its excess pulses, while deferred samples share one
// current. In the case with 1251 pulses, 2501 in 200 ms are 12.505 a ms, so both samples get
// 1000000 + 200000 x 0.005 = 1001000 nA. The one at 111 has 12.5 a ms and adds 1000 x 1; the one
// at 211 has 12.51 and adds 1001 x 2 = 2002.
TEST(FernhiDecoder, SkipsDefersComputesAndRoundsTheCurrent)
{
    const struct {
        const char* stream;
        Calibration calibration;
        uint32_t maximumCurrent;
        // After kSkipped the measuring starts at tick 10, so an Energy(11, n) right behind it
        // spans 1 ms and n is also its rate. Samples at one tick have no time between them and
        // wait: 5 and 6 pulses at tick 12 and 7 at 13 make 18 in 1 ms, 18000 nA, and the two
        // waiting give one sample with the later total, 16.
        Bytes bytes;
        // A sample's line reads ms, mV, nA and the total energy in 0.1 uJ.
        Lines lines;
    } cases[] = {
        {"samples 1 to 10 give nothing, the 11th is computed at once, the 12th waits", kNoLoad25, 75,
         Joined({kSkipped, Energy(11, 5), Energy(12, 5)}),
         {"OnEnergySample 11 3300 250000 2.5"}},
        {"a pause counts among the 10", kPlain, 75, Joined({kConfiguration, Samples(1, 9), Pause(10), Energy(11, 1)}),
         {"OnTriggerOff 10", "OnEnergySample 11 3300 1000 1"}},
        {"2500 pulses for 2.5 a ms; a rate at point 1's count in segment 0", kNoLoad25, 75,
         Joined({kSkipped, Energy(11, 5), Energy(111, 1250), Energy(211, 1250)}),
         {"OnEnergySample 11 3300 250000 2.5", "OnEnergySample 111 3300 1e+06 1002.5",
          "OnEnergySample 211 3300 1e+06 2002.5"}},
        {"2499 pulses wait, and the end of the stream drops them", kNoLoad25, 75,
         Joined({kSkipped, Energy(11, 5), Energy(111, 1250), Energy(211, 1249)}),
         {"OnEnergySample 11 3300 250000 2.5"}},
        {"a rate above the last interior point in the last segment", kNoLoad25, 75,
         Joined({kSkipped, Energy(11, 5), Energy(111, 1250), Energy(211, 1251)}),
         {"OnEnergySample 11 3300 250000 2.5", "OnEnergySample 111 3300 1.001e+06 1002.5",
          "OnEnergySample 211 3300 1.001e+06 3004.5"}},
        {"149.9 nA is 100", Offset(0.9), 75, Joined({kSkipped, Energy(11, 149)}), {"OnEnergySample 11 3300 100 149"}},
        {"150 nA is 200", Offset(0), 75, Joined({kSkipped, Energy(11, 150)}), {"OnEnergySample 11 3300 200 150"}},
        {"below 0 nA is 0", Offset(-1000), 75, Joined({kSkipped, Energy(11, 1)}), {"OnEnergySample 11 3300 0 1"}},
        {"deferred samples at one time leave the later energy", kPlain, 75,
         Joined({kSkipped, Energy(11, 1), Energy(12, 4), Energy(12, 5), Energy(12, 6), Energy(13, 7)}),
         {"OnEnergySample 11 3300 1000 1", "OnEnergySample 12 3300 4000 5", "OnEnergySample 12 3300 18000 16",
          "OnEnergySample 13 3300 18000 23"}},
        {"deferred samples in time order, one whose time byte went back too, then the computed one", kNoLoad25, 75,
         Joined({kSkipped, Energy(11, 5), Energy(200, 1), Energy(100, 1), Energy(150, 2500)}),
         {"OnEnergySample 11 3300 250000 2.5", "OnEnergySample 100 3300 2.1e+06 2.5",
          "OnEnergySample 200 3300 2.1e+06 2.5", "OnEnergySample 150 3300 2.1e+06 2.5"}},
        {"a short energy sample keeps the high byte", kPlain, 75,
         Joined({kSkipped, Energy(11, 0x0203), ShortEnergy(12, 0x05)}),
         {"OnEnergySample 11 3300 515000 515", "OnEnergySample 12 3300 517000 1032"}},
        {"heartbeats and program counters while skipping pass unseen", kPlain, 75,
         Joined({kConfiguration, Energy(1, 1), kHeartbeat, PcState(2, 0x1f0, 1), Samples(2, 10), Energy(11, 1),
                 kHeartbeat, Energy(5, 250), PcState(6, 0x1f0, 1), kHeartbeat}),
         {"OnEnergySample 11 3300 1000 1", "OnEnergySample 261 3300 1000 251", "OnPcState 262 496 1"}},
        {"a forced computation without time keeps the last current", kPlain, 75,
         Joined({kSkipped, Energy(10, 5), Energy(11, 3)}),
         {"OnEnergySample 10 3300 0 5", "OnEnergySample 11 3300 8000 8"}},
        {"a configuration restarts the energy and the skipping", kPlain, 75,
         Joined({kSkipped, Energy(11, 1), kSkipped, Energy(11, 2)}),
         {"OnEnergySample 11 3300 1000 1", "OnEnergySample 11 3300 2000 2"}},
        {"an over-current at 75 mA", kPlain, 75, kOverCurrent, {"OnOverCurrent 75"}},
        {"an over-current at 100 mA", kPlain, 100, kOverCurrent, {"OnOverCurrent 100"}},
        {"the NoJM configuration is bad data", kPlain, 75, Joined({kSkipped, {0x22, 0xe8, 0x03}, Energy(11, 1)}),
         {"OnBadData"}},
    };
    for (const auto& c : cases) {
        // This line comes first even for a stream that holds no configuration, such as the
        // over-current alone.
        Lines expected{"Configure 0 0"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Decode(c.bytes, c.calibration, c.maximumCurrent).Lines(), expected) << c.stream;
    }
}

TEST(FernhiDecoder, ForcesAComputationEvery256thPauseAfterTheSkipping)
{
    // After the skipping the countdown is 0: 255 pauses bring it to 1, the
    // 256th to 0 again.
    const auto decode = [](std::size_t pauses) {
        Bytes stream = Joined({kSkipped, Energy(11, 5)});
        // The pause at tick 14 is one of the count, so pauses must be at least 1; at 0 the
        // subtraction would wrap round.
        for (std::size_t pause = 0; pause < pauses - 1; ++pause) {
            stream = Joined({stream, Pause(12)});
        }
        // The last pause falls between two samples, so the first waits before it and the second
        // meets its effect.
        stream = Joined({stream, Energy(13, 5), Pause(14), Energy(15, 5)});
        std::vector<double> times;
        for (const EnergySample& sample : Decode(stream, kNoLoad25, 75, false).samples) {
            // The paused ticks do not count: 13 and 15 bring 10 pulses in (13 - 12) + (15 - 14) =
            // 2 ms, 5 a ms. Over the 4 ms since tick 11 it would be 2.5 a ms, the no-load rate,
            // and 0 nA.
            EXPECT_EQ(sample.current, 250000);
            times.push_back(sample.time);
        }
        return times;
    };
    EXPECT_THAT(decode(256), ElementsAre(11, 13, 15)) << "the 256th pause forces the computation at 15";
    EXPECT_THAT(decode(255), ElementsAre(11)) << "255 pauses leave 13 and 15 waiting for 2500 pulses";
}

TEST(FernhiDecoder, LogsItsCalibrationAndTheDecoding)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    const std::string log = folder / "decoder.log";
    // Set before Decode makes the decoder, which is destroyed again before the file is read.
    environment.Set("JM_LOG_FILE", log);
    Decode(Joined({kSkipped, Energy(11, 5), Energy(12, 5), kOverCurrent}), kNoLoad25);
    std::string skipped;
    for (int time = 1; time <= 10; ++time) {
        // The row of a skipped sample ends after the third of the eleven columns.
        skipped += "\n" + std::to_string(time) + ",1," + std::to_string(time);
    }
    // In the row of the computed sample the power is the plain product 250000 nA x 3300 mV =
    // 825000000. The sample at 12 still waits when the stream ends, so its deltas, rate, current,
    // power and energy stay empty.
    EXPECT_EQ(QxTesting::ReadFile(log),
              "Point ticks/ms,2.5,pwmTicks,2500,timeTicks,1000,currentNA,0\n"
              "Point ticks/ms,12.5,pwmTicks,12500,timeTicks,1000,currentNA,1e+06\n"
              "Point ticks/ms,22.5,pwmTicks,22500,timeTicks,1000,currentNA,3e+06\n"
              "Line offset,2.5,Slope,100000\nLine offset,12.5,Slope,200000\n"
              "Ticks in uWatt,0.1\nTicks in uWatt,0.2\n"
              "\nConfig samp freq 1000\n"
              "Seq num,Pulse,Time Ticks,Delta pulse,Delta Time(ticks),Delta time(ms),Ticks / ms,Time,Current(nA),"
              "Power(uW),Total Energy(0.1uJ)" +
                  skipped +
                  "\n11,5,11,5,1,1,5,11,250000,825000000,2.5"
                  "\n12,5,12,,,,,12,,,"
                  "\n\n OVERCURRENT!!!");
}

// Lists that fit have at least two points, one segment fewer than points and a factor for each
// segment, as kPlain with 2, 1, 1 and kNoLoad25 with 3, 2, 2. The single point without segments
// keeps the difference of one and is refused for the number of points.
TEST(FernhiDecoder, IsNotMadeWithListsThatDoNotFit)
{
    QxTesting::TemporaryFolder folder;
    TraceBuffer buffer(folder / "trace", "bin");
    SampleSink sink;
    const auto make = [&](const Calibration& c, uint32_t frequency) {
        return std::unique_ptr<IJoulemark_Decoder>(
            CreateFernhiDecoder(c.points, c.segments, c.factors, frequency, kVoltage, &sink, &buffer, 0, 75));
    };
    const CalibrationPoint point{2, 0, 0, 0};
    const CalibrationSegment segment{1, 2};
    const struct {
        const char* lists;
        Calibration calibration;
    } misfits[] = {
        {"no point", {{}, {}, {}}},
        {"one point", {{point}, {}, {}}},
        {"a segment too many", {{point, point}, {segment, segment}, {0.1, 0.1}}},
        {"no segment", {{point, point, point}, {}, {}}},
        {"a factor too few", {{point, point, point}, {segment, segment}, {0.1}}},
    };
    for (const auto& m : misfits) {
        EXPECT_EQ(make(m.calibration, kFrequency), nullptr) << m.lists;
    }
    // The lists fit here, so the frequency alone is the cause: a tick lasts 1000 / frequency ms,
    // which has no value at 0.
    EXPECT_EQ(make(kPlain, 0), nullptr) << "a sampling frequency of 0";
    EXPECT_EQ(CreateFernhiDecoder(kPlain.points, kPlain.segments, kPlain.factors, kFrequency, kVoltage, &sink, nullptr,
                                  0, 75),
              nullptr);
    // A refusal comes before the sink is told anything, even the Configure line that leads the
    // output of a decoder that is made.
    EXPECT_THAT(sink.Lines(), ElementsAre());
    buffer.MarkEnd();
}

}  // namespace
