// The IDE-hosted library's sink: merges the samples of one time stamp into a
// packed record for the host's data sink, and tells the decoder's
// over-current and bad data through the host's callback. The decoder thread
// calls the notifications; Reset runs on the host's thread while no decoder
// runs.
#pragma once

#include <cstdint>

#include "DataStreamHost.h"
#include "data_notifier.h"

namespace Joulemark {

class DataStreamWKB final : public IDataNotifierWrapper {
public:
    // Capture mode 0 (energy alone) gives records of kind 8, of 18 bytes;
    // any other gives records of kind 7, of 26 bytes, with the digital word.
    static constexpr uint8_t kEnergyRecordKind = 8;
    static constexpr uint8_t kStateRecordKind = 7;
    static constexpr uint32_t kEnergyRecordBytes = 18;
    static constexpr uint32_t kStateRecordBytes = 26;

    // Neither is owned; the sink is not null, a null callback drops the texts.
    DataStreamWKB(KTFCallbacks::IDataSink* sink, KTFCallbacks::IMessageCallback* callback, uint32_t captureMode);
    DataStreamWKB(const DataStreamWKB&) = delete;
    DataStreamWKB& operator=(const DataStreamWKB&) = delete;

    // Drops the pending record; the digital word stays.
    void Reset();

    // Each stores its values for the record of its time, after sending the
    // pending record when the time differs.
    void OnEnergySample(double time, double voltage, double current, double energy) override;
    void OnPc(double time, uint32_t pc) override;
    void OnPcState(double time, uint32_t pc, uint32_t state) override;
    void OnDigitalWord(double time, uint64_t word) override;
    void OnOverCurrent(uint32_t limit) override;
    void OnBadData() override;
    void Configure(uint32_t technology, uint32_t stateFormat) override;
    void OnTriggerOff(double time) override;

private:
    void FlushIfTimeDiffers(double time);
    // Builds the pending record in the record buffer and writes it to the
    // sink.
    void Flush();
    void Report(const char* text) const;

    KTFCallbacks::IDataSink* const sink_;
    KTFCallbacks::IMessageCallback* const callback_;
    // The pending record's values; a time of -1.0 means none pending. A
    // value no notification of the next time refreshes carries on.
    double pendingTime_ = -1.0;  // ms
    double voltage_ = -1.0;      // mV
    double current_ = -1.0;      // nA
    double energy_ = -1.0;       // 0.1 uJ
    uint64_t digitalWord_ = 0;
    const uint32_t recordBytes_;
    // The record handed to the sink, overwritten by the next; byte 0 is the
    // kind.
    uint8_t record_[kStateRecordBytes] = {};
};

}  // namespace Joulemark
