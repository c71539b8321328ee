#include "fernhi_decoder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Joulemark {

namespace {

constexpr int32_t kEnergySampleStep = 11;
constexpr int32_t kOverCurrentStep = 15;

// The largest multiple of 100 nA a u32 holds.
constexpr uint64_t kLargestRoundedCurrent = 4294967200;

// The points as the decoder takes them: at least two, one segment between
// each neighbouring pair and an energy factor for each segment.
const std::vector<CalibrationPoint>& Consistent(const std::vector<CalibrationPoint>& points,
                                                const std::vector<CalibrationSegment>& segments,
                                                const std::vector<double>& segmentFactors)
{
    if (points.size() < 2 || segments.size() != points.size() - 1 || segmentFactors.size() != segments.size()) {
        throw std::invalid_argument("the Fernhi calibration needs two points, a segment between each pair and a "
                                    "factor for each segment");
    }
    return points;
}

// Rounded to the nearest 100 nA, halves up; below 0 is 0.
uint32_t RoundedCurrent(double nanoamperes)
{
    const uint64_t rounded = (uint64_t{TruncatedToU32(nanoamperes)} + 50) / 100 * 100;
    return static_cast<uint32_t>(rounded < kLargestRoundedCurrent ? rounded : kLargestRoundedCurrent);
}

}  // namespace

DecoderStateMachineFernhi::DecoderStateMachineFernhi(const std::vector<CalibrationPoint>& points,
                                                     const std::vector<CalibrationSegment>& segments,
                                                     const std::vector<double>& segmentFactors,
                                                     uint32_t samplingFrequency, uint32_t supplyVoltage,
                                                     IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                                     uint32_t digitalSetting, uint32_t maximumCurrent)
    : PulseStreamStateMachine(kFernhiRecords, samplingFrequency, notifier, buffer, digitalSetting),
      points_(Consistent(points, segments, segmentFactors)),
      segments_(segments),
      segmentFactors_(segmentFactors),
      supplyVoltage_(supplyVoltage),
      maximumCurrent_(maximumCurrent),
      // The no-load pulses of one second.
      minimumPulses_(TruncatedToU32(points_[0].count * 1000))
{
    if (Logging()) {
        for (const CalibrationPoint& point : points_) {
            Log() << "Point ticks/ms," << point.count << ",pwmTicks," << point.rawSum << ",timeTicks,"
                  << point.rawCount << ",currentNA," << point.current << '\n';
        }
        for (const CalibrationSegment& segment : segments_) {
            Log() << "Line offset," << segment.start << ",Slope," << segment.slope << '\n';
        }
        for (const double factor : segmentFactors_) {
            Log() << "Ticks in uWatt," << factor << '\n';
        }
    }
}

void DecoderStateMachineFernhi::ExecuteStep()
{
    switch (Step()) {
        case kEnergySampleStep:
            EnergySample();
            NextStep();
            return;
        case kOverCurrentStep:
            OverCurrent();
            NextStep();
            return;
        default:
            PulseStreamStateMachine::ExecuteStep();
            return;
    }
}

void DecoderStateMachineFernhi::EnergySample()
{
    const uint32_t ticks = Ticks();
    const uint32_t pulses = Field16();
    if (Logging()) {
        Log() << ',' << pulses << ',' << ticks;
    }
    if (skipping_) {
        if (--skipCountdown_ == 0) {
            skipping_ = false;
            forced_ = true;
        }
        SetPreviousTicks(ticks);
        return;
    }
    const uint32_t deltaTicks = ticks - PreviousTicks();
    const double deltaMs = deltaTicks * MsPerTick();
    accumulatedPulses_ += pulses;
    accumulatedTicks_ += deltaTicks;
    const double accumulatedMs = accumulatedTicks_ * MsPerTick();
    // Too few pulses or too short a time give no current worth computing:
    // the sample waits for the next computation, in segment 0.
    const bool computed = forced_ || (accumulatedPulses_ >= minimumPulses_ && accumulatedMs >= kMinimumTimeMs);
    std::size_t segment = 0;
    if (computed) {
        segment = ComputeCurrent();
    } else if (Logging()) {
        Log() << ",,,,";
    }

    // Pulses above the no-load rate are the target's energy; a shortfall
    // offsets later excess pulses.
    const double excess = pulses - deltaMs * points_[0].count + pulseRemainder_;
    pulseRemainder_ = excess;
    if (excess > 0) {
        energy_ += excess * segmentFactors_[segment] * 10;
        pulseRemainder_ = 0;
    }

    const double sampleTime = SampleTime();
    if (!computed) {
        Defer(sampleTime, energy_);
        if (Logging()) {
            Log() << ',' << ticks * MsPerTick() << ",,,";
        }
    } else {
        EmitDeferred();
        if (Logging()) {
            Log() << ',' << ticks * MsPerTick() << ',' << current_ << ',' << supplyVoltage_ * current_ << ','
                  << energy_;
        }
        Notifier().OnEnergySample(sampleTime, supplyVoltage_, current_, energy_);
    }
    SetPreviousTicks(ticks);
}

std::size_t DecoderStateMachineFernhi::ComputeCurrent()
{
    forced_ = false;
    const double accumulatedMs = accumulatedTicks_ * MsPerTick();
    if (!(accumulatedMs > 0)) {
        // A forced computation with no time accumulated has no rate: the
        // sample keeps the current and the segment of the last computation,
        // and the pulses count toward the next.
        if (Logging()) {
            Log() << ',' << accumulatedPulses_ << ',' << accumulatedTicks_ << ",0,";
        }
        return currentSegment_;
    }
    const double rate = accumulatedPulses_ / accumulatedMs;
    if (Logging()) {
        Log() << ',' << accumulatedPulses_ << ',' << accumulatedTicks_ << ',' << accumulatedMs << ',' << rate;
    }
    currentSegment_ = 0;
    for (std::size_t point = 1; point < points_.size() - 1 && rate > points_[point].count; ++point) {
        currentSegment_ = point;
    }
    const CalibrationSegment& line = segments_[currentSegment_];
    current_ = RoundedCurrent((rate - line.start) * line.slope + points_[currentSegment_].current);
    accumulatedPulses_ = 0;
    accumulatedTicks_ = 0;
    return currentSegment_;
}

void DecoderStateMachineFernhi::Defer(double time, double energy)
{
    if (deferred_.empty() || deferred_.back().first < time) {
        deferred_.emplace_back(time, energy);
        return;
    }
    // A time not after the last one: after a configuration restarted the
    // time, or a second sample in the same tick.
    const auto at = std::lower_bound(deferred_.begin(), deferred_.end(), time,
                                     [](const std::pair<double, double>& entry, double t) { return entry.first < t; });
    if (at != deferred_.end() && at->first == time) {
        at->second = energy;
    } else {
        deferred_.insert(at, {time, energy});
    }
}

void DecoderStateMachineFernhi::EmitDeferred()
{
    for (const auto& [time, energy] : deferred_) {
        Notifier().OnEnergySample(time, supplyVoltage_, current_, energy);
    }
    deferred_.clear();
}

void DecoderStateMachineFernhi::Configuration()
{
    PulseStreamStateMachine::Configuration();
    if (Logging()) {
        // The next record's line break ends it.
        Log() << "Seq num,Pulse,Time Ticks,Delta pulse,Delta Time(ticks),Delta time(ms),Ticks / ms,Time,"
                 "Current(nA),Power(uW),Total Energy(0.1uJ)";
    }
    energy_ = 0;
    skipping_ = true;
    skipCountdown_ = kSkippedSamples;
}

void DecoderStateMachineFernhi::OnPauseRecord()
{
    accumulatedPulses_ = 0;
    accumulatedTicks_ = 0;
    // The countdown runs on after the skipping has ended, wrapping at 8 bits:
    // every 256th pause forces a computation.
    if (--skipCountdown_ == 0) {
        skipping_ = false;
        forced_ = true;
    }
}

void DecoderStateMachineFernhi::OverCurrent()
{
    if (Logging()) {
        Log() << "\n OVERCURRENT!!!";
    }
    Notifier().OnOverCurrent(maximumCurrent_);
}

Joulemark_FernhiDecoder::Joulemark_FernhiDecoder(const std::vector<CalibrationPoint>& points,
                                                 const std::vector<CalibrationSegment>& segments,
                                                 const std::vector<double>& segmentFactors,
                                                 uint32_t samplingFrequency, uint32_t supplyVoltage,
                                                 IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                                 uint32_t digitalSetting, uint32_t maximumCurrent)
    : DecoderWrapper(std::make_unique<DecoderStateMachineFernhi>(points, segments, segmentFactors,
                                                                 samplingFrequency, supplyVoltage, notifier, buffer,
                                                                 digitalSetting, maximumCurrent),
                     kFernhiTechnology)
{
}

IJoulemark_Decoder* CreateFernhiDecoder(const std::vector<CalibrationPoint>& points,
                                        const std::vector<CalibrationSegment>& segments,
                                        const std::vector<double>& segmentFactors, uint32_t samplingFrequency,
                                        uint32_t supplyVoltage, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                        uint32_t digitalSetting, uint32_t maximumCurrent)
{
    try {
        return new Joulemark_FernhiDecoder(points, segments, segmentFactors, samplingFrequency, supplyVoltage,
                                           notifier, buffer, digitalSetting, maximumCurrent);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Joulemark
