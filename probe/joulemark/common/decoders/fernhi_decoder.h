// The decoder of the 32-bit microcontroller targets' pulse stream: the
// energy controller's pulse counts turned into a current by the piecewise
// linear calibration and into energy by the pulses above the no-load rate,
// beside the program-counter records of the pulse stream.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "decoder_framework.h"

namespace Joulemark {

// The technology the Fernhi decoder gives the sink's Configure.
constexpr uint32_t kFernhiTechnology = 0;

class DecoderStateMachineFernhi : public PulseStreamStateMachine {
public:
    // Energy samples (and pauses) passed over after a configuration record.
    static constexpr uint8_t kSkippedSamples = 10;
    // A current is computed from this much accumulated time at least.
    static constexpr double kMinimumTimeMs = 1;

    // Throws std::invalid_argument unless there are two points at least, a
    // segment for each neighbouring pair and a factor for each segment, and
    // for a null sink or buffer or a sampling frequency of 0. Writes the
    // calibration tables to the debug log.
    DecoderStateMachineFernhi(const std::vector<CalibrationPoint>& points,
                              const std::vector<CalibrationSegment>& segments,
                              const std::vector<double>& segmentFactors, uint32_t samplingFrequency,
                              uint32_t supplyVoltage, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                              uint32_t digitalSetting, uint32_t maximumCurrent);

protected:
    void ExecuteStep() override;
    bool Skipping() const override { return skipping_; }
    void Configuration() override;
    void OnPauseRecord() override;

private:
    // Step 11.
    void EnergySample();
    // Step 15.
    void OverCurrent();
    // The current of the accumulated pulses; the segment their rate falls
    // in.
    std::size_t ComputeCurrent();
    // Keeps the sample until the next computation; of samples at one time
    // the later energy stays.
    void Defer(double time, double energy);
    void EmitDeferred();

    const std::vector<CalibrationPoint> points_;
    const std::vector<CalibrationSegment> segments_;
    const std::vector<double> segmentFactors_;
    const uint32_t supplyVoltage_;
    const uint32_t maximumCurrent_;
    const uint32_t minimumPulses_;

    uint32_t accumulatedPulses_ = 0;
    uint32_t accumulatedTicks_ = 0;
    uint32_t current_ = 0;
    std::size_t currentSegment_ = 0;
    double energy_ = 0;
    double pulseRemainder_ = 0;
    bool skipping_ = true;
    uint8_t skipCountdown_ = kSkippedSamples;
    bool forced_ = false;
    // Sample time (ms) and energy, ascending by time, emitted at the next
    // computation: an ordered map whose entries nearly always come in
    // order, so that a sample is mostly appended.
    std::vector<std::pair<double, double>> deferred_;
};

class Joulemark_FernhiDecoder final : public DecoderWrapper {
public:
    Joulemark_FernhiDecoder(const std::vector<CalibrationPoint>& points,
                            const std::vector<CalibrationSegment>& segments, const std::vector<double>& segmentFactors,
                            uint32_t samplingFrequency, uint32_t supplyVoltage, IDataNotifierWrapper* notifier,
                            TraceBuffer* buffer, uint32_t digitalSetting, uint32_t maximumCurrent);
};

}  // namespace Joulemark
