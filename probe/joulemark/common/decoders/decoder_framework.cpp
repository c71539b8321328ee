#include "decoder_framework.h"

#include <cstring>
#include <stdexcept>

#include "last_error.h"
#include "uEnvironment.h"

namespace Joulemark {

namespace {

// Steps that consume no byte and run without fetching: heartbeat, energy
// sample, over-current, pause.
bool RunsWithoutData(int32_t step)
{
    return step == 1 || step == 11 || step == 15 || step == 22;
}

bool Matches(int8_t field, uint8_t value)
{
    return field == kAnyField || static_cast<uint8_t>(field) == value;
}

// The bytes as a little-endian number.
template <typename Number>
Number LittleEndian(const uint8_t* bytes)
{
    Number value = 0;
    for (std::size_t index = sizeof(Number); index-- > 0;) {
        value = static_cast<Number>((value << 8) | bytes[index]);
    }
    return value;
}

}  // namespace

// --- DecoderStateMachine ---------------------------------------------------

DecoderStateMachine::DecoderStateMachine(IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                         uint32_t digitalSetting)
    : buffer_(buffer),
      notifier_(notifier),
      digitalSetting_(digitalSetting),
      readBlock_(new uint8_t[kReadBlockBytes])
{
    if (notifier == nullptr || buffer == nullptr) {
        throw std::invalid_argument("a decoder needs a sink and a trace buffer");
    }
    // A debugging aid only: a file that does not open leaves the log off.
    const std::string logPath = QX_KEL::uEnvironment::GetVariable("JM_LOG_FILE");
    if (!logPath.empty()) {
        log_.open(logPath, std::ios::out | std::ios::trunc);
        logging_ = log_.is_open();
    }
}

void DecoderStateMachine::Run()
{
    while (step_ != kEndStep) {
        if (NeedsData() && !Fetch()) {
            return;
        }
        ExecuteStep();
    }
}

bool DecoderStateMachine::Fetch()
{
    const uint64_t count = buffer_->ReadWait(readBlock_.get(), readCapacity_, thread_);
    if (count == 0) {
        return false;
    }
    pending_.erase(0, consumed_);
    consumed_ = 0;
    pending_.append(reinterpret_cast<const char*>(readBlock_.get()), count);
    return true;
}

void DecoderStateMachine::HeaderStep()
{
    sequence_ = nullptr;
    nextIndex_ = 0;
    const StepSequence sequence = ChooseSequence(PeekByte());
    if (sequence == nullptr) {
        EndAtBadData();
        return;
    }
    ++consumed_;
    Select(sequence);
}

void DecoderStateMachine::EndAtBadData()
{
    EndDecoding();
    notifier_->OnBadData();
}

void DecoderStateMachine::Select(StepSequence sequence)
{
    sequence_ = sequence;
    step_ = sequence[0];
    nextIndex_ = 1;
}

const uint8_t* DecoderStateMachine::Take(std::size_t count)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pending_.data()) + consumed_;
    consumed_ += count;
    return bytes;
}

// --- DecoderWrapper --------------------------------------------------------

DecoderWrapper::DecoderWrapper(std::unique_ptr<DecoderStateMachine> machine, uint32_t technology)
    : machine_(std::move(machine)), thread_(std::make_unique<QX_KEL::uThread>(machine_.get(), 0, 0))
{
    // Before the thread exists, so that the sink hears from one thread at a
    // time.
    machine_->Notifier().Configure(technology, machine_->DigitalSetting());
    machine_->SetThread(thread_.get());
    started_ = thread_->Start();
}

DecoderWrapper::~DecoderWrapper()
{
    Wait();
}

int32_t DecoderWrapper::Wait()
{
    if (!started_) {
        return 0;
    }
    return thread_->Wait() ? 0 : kDecoderWaitFailed;
}

// --- The pulse stream ------------------------------------------------------

uint32_t TruncatedToU32(double value)
{
    if (!(value > 0)) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return 0xFFFFFFFF;
    }
    return static_cast<uint32_t>(value);
}

uint32_t ProgramCounterOf(uint64_t word, uint32_t digitalSetting)
{
    if (digitalSetting != 1) {
        return static_cast<uint32_t>(word);
    }
    const uint64_t low = (word >> 36) & 0x3FFFF;
    const uint64_t bit24 = (word >> 54) & 1;
    const uint64_t bits28and29 = (word >> 55) & 3;
    return static_cast<uint32_t>((low << 1) | (bit24 << 24) | (bits28and29 << 28));
}

PulseStreamStateMachine::PulseStreamStateMachine(PulseDecoders decoder, uint32_t samplingFrequency,
                                                 IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                                 uint32_t digitalSetting)
    : DecoderStateMachine(notifier, buffer, digitalSetting),
      msPerTick_(samplingFrequency != 0 ? 1000.0 / samplingFrequency
                                        : throw std::invalid_argument("a sampling frequency of 0"))
{
    for (const PulseRecord& record : kPulseRecords) {
        if ((record.decoders & decoder) != 0) {
            typeStartsLine_[record.type] = record.type != kLineContinuingType;
        }
    }
    for (unsigned header = 0; header < headerForms_.size(); ++header) {
        const uint8_t type = header >> 5;
        const uint8_t variant = (header >> 2) & 7;
        const uint8_t subtype = header & 3;
        for (const PulseRecord& record : kPulseRecords) {
            if ((record.decoders & decoder) != 0 && record.type == type && Matches(record.subtype, subtype) &&
                Matches(record.variant, variant)) {
                headerForms_[header] = {record.byteByByte, record.oneStep, record.length};
                break;
            }
        }
    }
}

bool PulseStreamStateMachine::NeedsData() const
{
    return PendingCount() == 0 && !RunsWithoutData(Step());
}

StepSequence PulseStreamStateMachine::ChooseSequence(uint8_t header)
{
    if (Logging() && typeStartsLine_[header >> 5]) {
        Log() << '\n';
    }
    const HeaderForm& form = headerForms_[header];
    if (form.oneStep != nullptr && PendingCount() >= form.length) {
        return form.oneStep;
    }
    return form.byteByByte;
}

void PulseStreamStateMachine::ExecuteStep()
{
    const int32_t step = Step();
    switch (step) {
        case kHeaderStep:
            HeaderStep();
            return;
        case 1:
            Heartbeat();
            break;
        case 2:
            timeByte_ = TakeByte();
            if (Logging()) {
                Log() << std::dec << static_cast<unsigned>(timeByte_);
            }
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            field_[step - 3] = TakeByte();
            break;
        case 17:
        case 18:
        case 19:
            field_[step - 12] = TakeByte();
            break;
        case 8:
            TakeFields(0, 2);
            break;
        case 9:
            TakeFields(0, 4);
            break;
        case 10:
            TakeFields(0, 5);
            break;
        case 20:
            TakeFields(4, 4);
            break;
        case 24:
            TakeFields(0, 8);
            break;
        case 13:
            PcState();
            break;
        case 14:
            Configuration();
            break;
        case 21:
            DigitalWord();
            break;
        case 22:
            Pause();
            break;
        case 23:
            WordLengthCheck();
            return;
        default:
            // No record of this decoder leads to another step.
            EndDecoding();
            return;
    }
    NextStep();
}

void PulseStreamStateMachine::TakeFields(std::size_t first, std::size_t count)
{
    std::memcpy(field_.data() + first, Take(count), count);
}

uint16_t PulseStreamStateMachine::Field16() const
{
    return LittleEndian<uint16_t>(field_.data());
}

uint32_t PulseStreamStateMachine::Field32() const
{
    return LittleEndian<uint32_t>(field_.data());
}

uint64_t PulseStreamStateMachine::Field64() const
{
    return LittleEndian<uint64_t>(field_.data());
}

void PulseStreamStateMachine::Heartbeat()
{
    if (Skipping()) {
        return;
    }
    heartbeatTicks_ += 256;
    timeBase_ += 256 * msPerTick_;
    if (Logging()) {
        Log() << "Heartbeat = " << std::dec << heartbeatTicks_;
    }
}

void PulseStreamStateMachine::PcState()
{
    if (Skipping()) {
        return;
    }
    const uint32_t pc = Field32();
    const uint8_t state = field_[4];
    if (Logging()) {
        Log() << " , PC = " << std::hex << pc << " , PState = " << std::dec << static_cast<unsigned>(state);
    }
    Notifier().OnPcState(SampleTime(), pc, state);
}

void PulseStreamStateMachine::Configuration()
{
    if (Logging()) {
        Log() << "Config samp freq " << Field16() << '\n';
    }
    heartbeatTicks_ = 0;
    previousTicks_ = 0;
    timeBase_ = 0;
}

void PulseStreamStateMachine::DigitalWord()
{
    if (Skipping()) {
        return;
    }
    const uint64_t word = Field64();
    if (Logging()) {
        Log() << " , Dstate = " << std::hex << word << " , PC = " << ProgramCounterOf(word, DigitalSetting())
              << std::dec;
    }
    Notifier().OnDigitalWord(SampleTime(), word);
}

void PulseStreamStateMachine::Pause()
{
    if (Logging()) {
        Log() << " Paused";
    }
    previousTicks_ = Ticks();
    OnPauseRecord();
    Notifier().OnTriggerOff(SampleTime());
}

void PulseStreamStateMachine::WordLengthCheck()
{
    if (Field16() != 8) {
        // A word of another length cannot be framed: the decoder ends
        // without a notification.
        EndDecoding();
        return;
    }
    Select(PendingCount() >= 8 ? kWordOneStep : kWordSteps);
}

}  // namespace Joulemark
