/*
 * Decodes the packet stream as a state machine, one step for each ExecuteStep call. The header
 * byte selects a packet's list of steps, the byte steps gather its lengths or rate in fieldA_ and
 * fieldB_, and a packet step turns the records into samples and words for the sink. A packet step
 * may need several passes while bytes arrive; previousStep_, the bytes-left counters and the two
 * vectors carry it from pass to pass, and the sink gets its samples only once the packet is
 * complete. Time, energy and the carry run on across packets.
 */
#include "rflo_decoder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Joulemark {

namespace {

constexpr uint32_t kAnalogRecordBytes = 4;
constexpr uint32_t kDigitalRecordBytes = 8;
// The sample interval in s, for the energy of one analog sample.
constexpr double kSampleSeconds = 3.90625e-6;
// Steps that run without fetching: over-current and pause.
constexpr int32_t kOverCurrentStep = 14;
constexpr int32_t kPauseStep = 17;

// Called from the constructor's initializer list, so a short list throws before segments_ is
// copied. Convert and DecodeAnalog rely on this when they index segments 0 and 1 unchecked.
const std::vector<CalibrationSegment>& TwoSegmentsAtLeast(const std::vector<CalibrationSegment>& segments)
{
    if (segments.size() < 2) {
        throw std::invalid_argument("the RFLO calibration needs two segments");
    }
    return segments;
}

}  // namespace

DecoderStateMachineRFLO::DecoderStateMachineRFLO(const std::vector<CalibrationPoint>& points,
                                                 const std::vector<CalibrationSegment>& segments,
                                                 uint32_t supplyVoltage, IDataNotifierWrapper* notifier,
                                                 TraceBuffer* buffer, uint32_t digitalSetting)
    : DecoderStateMachine(notifier, buffer, digitalSetting),
      points_(points),
      segments_(TwoSegmentsAtLeast(segments)),
      supplyVoltage_(supplyVoltage)
{
    if (Logging()) {
        Log() << "Point ADC Value,currentNA\n";
        for (const CalibrationPoint& point : points_) {
            Log() << point.count << ',' << point.current << '\n';
        }
        Log() << "Line offset,Slope\n";
        for (const CalibrationSegment& segment : segments_) {
            Log() << segment.start << ',' << segment.slope << '\n';
        }
    }
}

bool DecoderStateMachineRFLO::NeedsData() const
{
    const int32_t step = Step();
    // A pass that stopped inside a record needs more bytes although some are
    // pending.
    return step != kOverCurrentStep && step != kPauseStep && (PendingCount() == 0 || partialBytes_ != 0);
}

// The type is the top three bits and the subtype the low two: 0x42 gives type 2, subtype 2. The
// first matching entry wins, so an entry with kAnyField hides later ones of the same type. A null
// result means that no packet matches.
StepSequence DecoderStateMachineRFLO::ChooseSequence(uint8_t header)
{
    const uint8_t type = header >> 5;
    const uint8_t subtype = header & 3;
    for (const RFLOPacket& packet : kRFLOPackets) {
        if (packet.type == type && (packet.subtype == kAnyField || static_cast<uint8_t>(packet.subtype) == subtype)) {
            return packet.steps;
        }
    }
    return nullptr;
}

void DecoderStateMachineRFLO::EndAtBadData()
{
    if (Logging()) {
        Log() << "BAD DATA\n";
    }
    DecoderStateMachine::EndAtBadData();
}

void DecoderStateMachineRFLO::ExecuteStep()
{
    const int32_t step = Step();
    bool done = true;
    switch (step) {
        case kHeaderStep:
            HeaderStep();
            // Marks that a header came in between, so that a second analog packet right after a
            // first one is entered as new and not taken for its continuation.
            previousStep_ = kHeaderStep;
            return;
        case 1:
            // Stored signed, so 0xFF becomes -1; the number is only logged.
            sequenceNumber_ = static_cast<int8_t>(TakeByte());
            break;
        case 2:
            // Fields arrive low byte first, and each step replaces only its own half: 0x34 and
            // then 0x12 give 0x1234.
            fieldA_ = static_cast<uint16_t>((fieldA_ & 0xFF00) | TakeByte());
            break;
        case 3:
            fieldA_ = static_cast<uint16_t>((fieldA_ & 0x00FF) | (TakeByte() << 8));
            break;
        case 4:
            fieldB_ = static_cast<uint16_t>((fieldB_ & 0xFF00) | TakeByte());
            break;
        case 5:
            fieldB_ = static_cast<uint16_t>((fieldB_ & 0x00FF) | (TakeByte() << 8));
            break;
        case 10:
            done = AnalogPacket();
            break;
        case 12:
            done = DigitalPacket();
            break;
        case 13:
            Configuration();
            break;
        case kOverCurrentStep:
            OverCurrent();
            NextStep();
            return;
        case 15:
            done = MixedPacket();
            break;
        case kPauseStep:
            Pause();
            NextStep();
            return;
        default:
            // No packet leads to another step.
            EndDecoding();
            return;
    }
    // Recorded for an unfinished step too: when the same step runs again, the packet method sees
    // its own number here and resumes instead of calling EnterPacket, which would clear what it
    // has gathered.
    previousStep_ = step;
    if (done) {
        NextStep();
    }
}

// Runs once per packet. The vectors are cleared here and not at the end of a pass, because they
// grow over all passes of the packet. An analog length of 10 is refused (10 % 4 = 2); a length of
// 0 is accepted and completes without records.
bool DecoderStateMachineRFLO::EnterPacket(uint16_t analogBytes, uint16_t digitalBytes)
{
    if (analogBytes % kAnalogRecordBytes != 0 || digitalBytes % kDigitalRecordBytes != 0) {
        // The records would run into the next packet.
        EndAtBadData();
        return false;
    }
    analogBytesLeft_ = analogBytes;
    digitalBytesLeft_ = digitalBytes;
    analogCurrents_.clear();
    digitalWords_.clear();
    return true;
}

// With 400 bytes left, 102 pending and 4-byte records, it takes 100 and sets partialBytes_ to 2.
// NeedsData then asks for more input; otherwise the two leftover bytes would count as pending and
// the step would run again without progress. When enough is pending it takes exactly bytesLeft,
// whole records since EnterPacket checked the length.
const uint8_t* DecoderStateMachineRFLO::TakeWholeRecords(uint32_t bytesLeft, uint32_t recordBytes,
                                                         std::size_t& bytes)
{
    partialBytes_ = 0;
    const std::size_t pending = PendingCount();
    bytes = bytesLeft;
    if (bytes > pending) {
        partialBytes_ = static_cast<uint32_t>(pending % recordBytes);
        bytes = pending - partialBytes_;
    }
    return Take(bytes);
}

void DecoderStateMachineRFLO::DecodeAnalog()
{
    std::size_t bytes = 0;
    const uint8_t* record = TakeWholeRecords(analogBytesLeft_, kAnalogRecordBytes, bytes);
    for (const uint8_t* const end = record + bytes; record != end; record += kAnalogRecordBytes) {
        // The reading is 24-bit two's complement, high byte first: FF FF FE is 16777214, less
        // 0x1000000 gives -2. The fourth byte is a status that only goes to the log.
        const uint32_t raw = (uint32_t{record[0]} << 16) | (uint32_t{record[1]} << 8) | record[2];
        const int32_t adc = raw > 0x7FFFFF ? static_cast<int32_t>(raw) - 0x1000000 : static_cast<int32_t>(raw);
        const uint32_t current = Convert(adc);
        analogCurrents_.push_back(current);
        if (Logging()) {
            Log() << time_ << ',' << std::hex << sequenceNumber_ << ',' << raw << ',' << unsigned{record[3]} << ','
                  << std::dec << adc << ',' << adc - segments_[0].start << ',' << current << '\n';
        }
    }
    analogBytesLeft_ -= static_cast<uint32_t>(bytes);
}

// With segment 0 starting at 100 with slope 2, and segment 1 at 1000, a reading of 90 leaves a
// carry of -10 and returns 0. A following 130 brings the carry to 20, returns 40 and clears it.
// The slope depends on the reading alone, not on the carry.
uint32_t DecoderStateMachineRFLO::Convert(int32_t adc)
{
    // Segment 1's slope above its start, but always applied from segment 0's
    // start, the zero-current reading.
    const double slope = adc > segments_[1].start ? segments_[1].slope : segments_[0].slope;
    carry_ += adc - segments_[0].start;
    if (!(carry_ > 0)) {
        // Readings below zero current offset the next positive ones.
        return 0;
    }
    const uint32_t current = TruncatedToU32(slope * carry_);
    carry_ = 0;
    return current;
}

void DecoderStateMachineRFLO::DecodeDigital()
{
    std::size_t bytes = 0;
    const uint8_t* record = TakeWholeRecords(digitalBytesLeft_, kDigitalRecordBytes, bytes);
    for (const uint8_t* const end = record + bytes; record != end; record += kDigitalRecordBytes) {
        uint64_t word = 0;
        // Low byte first, unlike the analog readings: the bytes 01 02 followed by six zeros give
        // 0x0201.
        for (std::size_t index = kDigitalRecordBytes; index-- > 0;) {
            word = (word << 8) | record[index];
        }
        digitalWords_.push_back(word);
        if (Logging()) {
            Log() << time_ << ',' << std::hex << sequenceNumber_ << ",Dig," << word << ",PC,"
                  << ProgramCounterOf(word, DigitalSetting()) << '\n';
        }
    }
    digitalBytesLeft_ -= static_cast<uint32_t>(bytes);
}

// Must follow every DecodeAnalog pass, as the count can span passes and packets. From 256, a pass
// of 100 samples is dropped whole and leaves 156; a next pass of 200 keeps its last 44. Dropped
// samples advance neither time nor energy, but they have already gone through Convert and can
// leave a carry.
void DecoderStateMachineRFLO::Discard()
{
    if (discardCount_ == 0) {
        return;
    }
    const std::size_t dropped = std::min<std::size_t>(discardCount_, analogCurrents_.size());
    analogCurrents_.erase(analogCurrents_.begin(), analogCurrents_.begin() + static_cast<std::ptrdiff_t>(dropped));
    discardCount_ -= static_cast<uint32_t>(dropped);
}

void DecoderStateMachineRFLO::Advance(uint32_t current)
{
    current_ = current;
    time_ += kSampleMs;
    // The power in uW times the sample interval, in units of 0.1 uJ; the
    // factors in this order.
    energy_ += supplyVoltage_ / 1000.0 * (current / 1000.0) * kSampleSeconds * 10;
}

bool DecoderStateMachineRFLO::AnalogPacket()
{
    if (previousStep_ != 10 && !EnterPacket(fieldA_, 0)) {
        return false;
    }
    DecodeAnalog();
    Discard();
    if (analogBytesLeft_ > 0) {
        return false;
    }
    for (const uint32_t current : analogCurrents_) {
        // Time moves before the report, so a sample carries the time of its end; DigitalPacket
        // reports first and moves time afterwards.
        Advance(current);
        Notifier().OnEnergySample(time_, supplyVoltage_, current, energy_);
    }
    return true;
}

bool DecoderStateMachineRFLO::DigitalPacket()
{
    if (previousStep_ != 12 && !EnterPacket(0, fieldA_)) {
        return false;
    }
    DecodeDigital();
    if (digitalBytesLeft_ > 0) {
        return false;
    }
    // Each word at the time the records before it reached.
    for (const uint64_t word : digitalWords_) {
        Notifier().OnDigitalWord(time_, word);
        time_ += digitalPeriod_;
    }
    return true;
}

// A resumed pass skips the analog part once its count is 0 and goes on with the digital records.
bool DecoderStateMachineRFLO::MixedPacket()
{
    if (previousStep_ != 15 && !EnterPacket(fieldA_, fieldB_)) {
        return false;
    }
    // The digital records follow all analog records of the packet.
    if (analogBytesLeft_ > 0) {
        DecodeAnalog();
        Discard();
        if (analogBytesLeft_ > 0) {
            return false;
        }
    }
    if (digitalBytesLeft_ > 0) {
        DecodeDigital();
        if (digitalBytesLeft_ > 0) {
            return false;
        }
    }
    const std::size_t samples = analogCurrents_.size();
    std::size_t words = digitalWords_.size();
    std::size_t ratio = 0;
    if (words == 0) {
        // Without words of its own the packet repeats the last paired word, all ones at first, for
        // each of its samples.
        digitalWords_.push_back(lastDigitalWord_);
        words = 1;
        ratio = samples;
    } else {
        // Ten samples and three words give a ratio of 3: the word changes at samples 0, 3 and 6.
        // Sample 9 would ask for a fourth, so the nextWord check keeps the third.
        ratio = samples / words;
    }
    // With more words than samples each sample takes the next word; the
    // words beyond the samples are not paired.
    ratio = std::max<std::size_t>(ratio, 1);
    uint64_t word = lastDigitalWord_;
    std::size_t nextWord = 0;
    for (std::size_t sample = 0; sample < samples; ++sample) {
        const uint32_t current = analogCurrents_[sample];
        Advance(current);
        if (sample % ratio == 0 && nextWord < words) {
            word = digitalWords_[nextWord++];
        }
        Notifier().OnEnergySample(time_, supplyVoltage_, current, energy_);
        Notifier().OnDigitalWord(time_, word);
    }
    lastDigitalWord_ = word;
    return true;
}

// Time and energy restart at 0, while the carry, the remaining discard count and the last word
// stay.
void DecoderStateMachineRFLO::Configuration()
{
    digitalRate_ = fieldA_;
    if (Logging()) {
        Log() << "RFLO Config. Samp freq " << digitalRate_ << '\n'
              << "Time,Seq_num,Raw data,Status,ADC(decimal),Offset adjusted ADC,current(NA)\n";
    }
    // A rate of 0 gives digital words no time of their own.
    digitalPeriod_ = digitalRate_ != 0 ? 1.0 / digitalRate_ : 0;
    time_ = 0;
    energy_ = 0;
}

void DecoderStateMachineRFLO::OverCurrent()
{
    if (Logging()) {
        Log() << "\n OVERCURRENT!!!\n";
    }
    // This probe reports no current limit.
    Notifier().OnOverCurrent(0);
}

void DecoderStateMachineRFLO::Pause()
{
    if (Logging()) {
        Log() << time_ << ",Paused\n";
    }
    time_ += 1;
    // The count never exceeds kDiscardedSamples, so a pause ends the dropping at once; the minimum
    // keeps the unsigned count from wrapping below 0.
    discardCount_ -= std::min(discardCount_, kDiscardedSamples);
    carry_ = 0;
    Notifier().OnTriggerOff(time_);
}

Joulemark_RFLODecoder::Joulemark_RFLODecoder(const std::vector<CalibrationPoint>& points,
                                             const std::vector<CalibrationSegment>& segments, uint32_t supplyVoltage,
                                             IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                             uint32_t digitalSetting)
    : DecoderWrapper(std::make_unique<DecoderStateMachineRFLO>(points, segments, supplyVoltage, notifier, buffer,
                                                               digitalSetting),
                     kRFLOTechnology)
{
}

// The sampling frequency is taken for the managers' sake: the analog rate is
// fixed and the digital rate comes with the stream.
IJoulemark_Decoder* CreateRFLODecoder(const std::vector<CalibrationPoint>& points,
                                      const std::vector<CalibrationSegment>& segments, uint32_t /*samplingFrequency*/,
                                      uint32_t supplyVoltage, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                      uint32_t digitalSetting)
{
    try {
        // Besides the argument checks, the allocation and the copies of the lists can throw, so
        // everything is caught.
        return new Joulemark_RFLODecoder(points, segments, supplyVoltage, notifier, buffer, digitalSetting);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Joulemark
