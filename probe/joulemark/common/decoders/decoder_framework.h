// What the decoders share: the state machine's read loop over the trace
// buffer, the header step and the step sequences it selects (record_tables.h),
// the debug log JM_LOG_FILE names, the wrapper that runs a machine on its
// thread, and the pulse stream's steps and time keeping (the Fernhi and NoJM
// decoders').
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "data_notifier.h"
#include "decoders.h"
#include "record_tables.h"
#include "trace_buffer.h"
#include "uThread.h"

namespace Joulemark {

// The body of a decoder thread. The base owns the loop, the pending bytes and
// the step machine; a decoder gives its read rule, its record lookup and its
// steps.
class DecoderStateMachine : public QX_KEL::uRunnable {
public:
    static constexpr uint32_t kReadBlockBytes = 8192;

    ~DecoderStateMachine() override = default;
    DecoderStateMachine(const DecoderStateMachine&) = delete;
    DecoderStateMachine& operator=(const DecoderStateMachine&) = delete;

    // Until the end step or the end of the stream: fetches bytes when the
    // read rule asks for them, then runs the step.
    void Run() final;

    // The thread every trace-buffer read names; set before the thread starts.
    void SetThread(QX_KEL::uThread* thread) { thread_ = thread; }
    IDataNotifierWrapper& Notifier() const { return *notifier_; }
    uint32_t DigitalSetting() const { return digitalSetting_; }

protected:
    // Opens the debug log when JM_LOG_FILE names a file. Throws
    // std::invalid_argument for a null sink or buffer.
    DecoderStateMachine(IDataNotifierWrapper* notifier, TraceBuffer* buffer, uint32_t digitalSetting);

    // Whether bytes must be fetched before the current step runs.
    virtual bool NeedsData() const = 0;
    // Runs the current step, the header step included (HeaderStep).
    virtual void ExecuteStep() = 0;
    // The sequence of a record whose header is the first pending byte; null
    // when the header is bad data.
    virtual StepSequence ChooseSequence(uint8_t header) = 0;

    // Step 0: selects the record's sequence and removes the header byte, or
    // ends the decoder at bad data.
    void HeaderStep();
    // The stream cannot be decoded on: the decoder ends with OnBadData.
    virtual void EndAtBadData();

    int32_t Step() const { return step_; }
    // The step after the current one in the sequence.
    void NextStep() { step_ = sequence_[nextIndex_++]; }
    // Goes on with another sequence from its first step.
    void Select(StepSequence sequence);
    void EndDecoding() { step_ = kEndStep; }

    std::size_t PendingCount() const { return pending_.size() - consumed_; }
    uint8_t PeekByte() const { return static_cast<uint8_t>(pending_[consumed_]); }
    uint8_t TakeByte() { return static_cast<uint8_t>(pending_[consumed_++]); }
    // The next count bytes, which must be pending, removed.
    const uint8_t* Take(std::size_t count);

    // The debug log; write to it only while Logging().
    bool Logging() const { return logging_; }
    std::ostream& Log() { return log_; }

    // The most bytes one read asks for (kReadBlockBytes); a test lowers it
    // to have the stream delivered in smaller pieces.
    void LimitReads(uint32_t bytes) { readCapacity_ = bytes; }

private:
    // False at the end of the stream.
    bool Fetch();

    TraceBuffer* const buffer_;
    IDataNotifierWrapper* const notifier_;
    const uint32_t digitalSetting_;
    QX_KEL::uThread* thread_ = nullptr;
    const std::unique_ptr<uint8_t[]> readBlock_;
    uint32_t readCapacity_ = kReadBlockBytes;
    // Stream bytes not yet consumed start at consumed_; the consumed front is
    // dropped only when bytes are appended, so that no step moves the rest.
    std::string pending_;
    std::size_t consumed_ = 0;
    int32_t step_ = kHeaderStep;
    StepSequence sequence_ = nullptr;
    uint32_t nextIndex_ = 0;
    std::ofstream log_;
    bool logging_ = false;
};

// A decoder as the managers hold it: the machine and the thread that runs
// it, which this starts and waits for.
class DecoderWrapper : public IJoulemark_Decoder {
public:
    int32_t Wait() final;
    ~DecoderWrapper() override;
    DecoderWrapper(const DecoderWrapper&) = delete;
    DecoderWrapper& operator=(const DecoderWrapper&) = delete;

protected:
    // Calls the sink's Configure(technology, digital setting) on this
    // thread, then starts the machine's thread.
    DecoderWrapper(std::unique_ptr<DecoderStateMachine> machine, uint32_t technology);

private:
    const std::unique_ptr<DecoderStateMachine> machine_;
    const std::unique_ptr<QX_KEL::uThread> thread_;
    bool started_ = false;
};

// A value, a current or a count, as a u32: truncated toward zero, what lies
// outside the u32 range (or is no number) pinned to its nearer end.
uint32_t TruncatedToU32(double value);

// The program counter that a digital word carries: with digital setting 1 the
// compressed form (bits 53 to 36 as bits 18 to 1, bit 54 as bit 24, bits 56
// and 55 as bits 29 and 28), else the low 32 bits.
uint32_t ProgramCounterOf(uint64_t word, uint32_t digitalSetting);

// The Fernhi and NoJM decoders' machine: the pulse stream's records and
// time keeping. A tick is one sampling period; a sample's time is the time
// byte's ticks after the time base.
class PulseStreamStateMachine : public DecoderStateMachine {
protected:
    PulseStreamStateMachine(PulseDecoders decoder, uint32_t samplingFrequency, IDataNotifierWrapper* notifier,
                            TraceBuffer* buffer, uint32_t digitalSetting);

    bool NeedsData() const override;
    void ExecuteStep() override;
    StepSequence ChooseSequence(uint8_t header) override;

    // F0 to F7: the records' payload bytes; each record overwrites only those
    // it carries.
    const std::array<uint8_t, 8>& FieldBytes() const { return field_; }
    // F0..F1, little-endian: a pulse count, a length.
    uint16_t Field16() const;
    uint8_t TimeByte() const { return timeByte_; }
    double MsPerTick() const { return msPerTick_; }
    double SampleTime() const { return timeByte_ * msPerTick_ + timeBase_; }
    // The time byte after the heartbeats since the configuration record.
    uint32_t Ticks() const { return timeByte_ + heartbeatTicks_; }
    uint32_t PreviousTicks() const { return previousTicks_; }
    void SetPreviousTicks(uint32_t ticks) { previousTicks_ = ticks; }

    // While this holds, heartbeats, program-counter states and digital words
    // are passed over: no time, no log, no notification.
    virtual bool Skipping() const { return false; }
    // Step 14, the configuration record: logs it and restarts the time
    // keeping.
    virtual void Configuration();
    // Step 22 runs this after it has set the previous ticks, before it tells
    // the sink.
    virtual void OnPauseRecord() {}

private:
    // What the header step needs of one header byte, made from the table
    // once per decoder.
    struct HeaderForm {
        StepSequence byteByByte = nullptr;  // null: bad data
        StepSequence oneStep = nullptr;
        uint8_t length = 0;
    };

    void TakeFields(std::size_t first, std::size_t count);
    uint32_t Field32() const;
    uint64_t Field64() const;

    void Heartbeat();
    void PcState();
    void DigitalWord();
    void Pause();
    void WordLengthCheck();

    std::array<HeaderForm, 256> headerForms_{};
    std::array<bool, 8> typeStartsLine_{};
    const double msPerTick_;
    std::array<uint8_t, 8> field_{};
    uint8_t timeByte_ = 0;
    uint32_t heartbeatTicks_ = 0;
    double timeBase_ = 0;
    uint32_t previousTicks_ = 0;
};

}  // namespace Joulemark
