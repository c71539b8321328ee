// The decoder of the low-power-radio targets' packet stream: 24-bit ADC
// readings of the supply current every 1/256 ms, turned into currents by the
// two-segment calibration and integrated into energy, and 64-bit digital
// state words, alone or paired with the readings.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder_framework.h"

namespace Joulemark {

// The technology the RFLO decoder gives the sink's Configure.
constexpr uint32_t kRFLOTechnology = 1;

class DecoderStateMachineRFLO : public DecoderStateMachine {
public:
    // Time of one analog sample, ms.
    static constexpr double kSampleMs = 1.0 / 256;
    // Analog samples dropped at the start of a measurement.
    static constexpr uint32_t kDiscardedSamples = 256;

    // Throws std::invalid_argument for fewer than two segments, a null sink
    // or buffer. Writes the calibration tables to the debug log.
    DecoderStateMachineRFLO(const std::vector<CalibrationPoint>& points,
                            const std::vector<CalibrationSegment>& segments, uint32_t supplyVoltage,
                            IDataNotifierWrapper* notifier, TraceBuffer* buffer, uint32_t digitalSetting);

protected:
    bool NeedsData() const override;
    void ExecuteStep() override;
    StepSequence ChooseSequence(uint8_t header) override;
    void EndAtBadData() override;

private:
    // A packet step entered for a new packet: its byte counts must frame
    // whole records, else the stream is bad data.
    bool EnterPacket(uint16_t analogBytes, uint16_t digitalBytes);

    // Each a packet step: true once the packet is done.
    bool AnalogPacket();
    bool DigitalPacket();
    bool MixedPacket();
    void Configuration();
    void OverCurrent();
    void Pause();

    // The pending bytes of whole records, bytesLeft at the most, removed;
    // the bytes of an incomplete record after them wait for the next read.
    const uint8_t* TakeWholeRecords(uint32_t bytesLeft, uint32_t recordBytes, std::size_t& bytes);
    // One conversion pass over the whole records pending.
    void DecodeAnalog();
    void DecodeDigital();
    // Drops analog currents while samples are still to be dropped.
    void Discard();
    // The current of a calibrated ADC value, the carry taking what is not
    // positive.
    uint32_t Convert(int32_t adc);
    // One analog sample: time and energy advance.
    void Advance(uint32_t current);

    const std::vector<CalibrationPoint> points_;
    const std::vector<CalibrationSegment> segments_;
    const uint32_t supplyVoltage_;

    int32_t previousStep_ = kEndStep;
    int32_t sequenceNumber_ = 0;
    uint16_t fieldA_ = 0;
    uint16_t fieldB_ = 0;
    uint32_t analogBytesLeft_ = 0;
    uint32_t digitalBytesLeft_ = 0;
    uint32_t partialBytes_ = 0;
    std::vector<uint32_t> analogCurrents_;
    std::vector<uint64_t> digitalWords_;
    uint64_t lastDigitalWord_ = ~uint64_t{0};
    double time_ = 0;
    uint32_t current_ = 0;
    double energy_ = 0;
    double carry_ = 0;
    uint32_t discardCount_ = kDiscardedSamples;
    uint16_t digitalRate_ = 0;
    double digitalPeriod_ = 0;
};

class Joulemark_RFLODecoder final : public DecoderWrapper {
public:
    Joulemark_RFLODecoder(const std::vector<CalibrationPoint>& points,
                          const std::vector<CalibrationSegment>& segments, uint32_t supplyVoltage,
                          IDataNotifierWrapper* notifier, TraceBuffer* buffer, uint32_t digitalSetting);
};

}  // namespace Joulemark
