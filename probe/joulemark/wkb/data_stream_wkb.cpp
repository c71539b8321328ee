/*
 * Gathers notifications that carry the same time into one packed little-endian record and writes
 * it to the sink when a notification with a different time arrives. Each sample method first calls
 * FlushIfTimeDiffers and then stores its time and values; the other order would put new values
 * into the old record. The last record therefore stays pending until another time comes, and Reset
 * discards it. Over-current and bad data go straight to the callback and leave the pending record
 * alone.
 */
#include "data_stream_wkb.h"

#include <cmath>
#include <string>

namespace Joulemark {

namespace {

constexpr uint32_t kEnergyOnly = 0;
// Exact as a double, unlike INT64_MAX, which would round up to this same value.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
// The 56 bits that fit the seven time bytes of a record.
constexpr uint64_t kTimeBits = 0x00FFFFFFFFFFFFFF;

// Truncated toward zero, a value beyond the 64-bit range pinned to its
// nearer end and NaN to 0: a double outside the target type's range must not
// be converted to it directly.
int64_t TruncatedToInt64(double value)
{
    // Must come first: comparisons with NaN are false, so it would fall through to the cast.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kTwoTo63) {
        return INT64_MAX;
    }
    if (value <= -kTwoTo63) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

// A time of 2^63 us and above converts as unsigned; below 0 it wraps as
// the signed value's bits.
uint64_t TruncatedToUint64(double value)
{
    if (value >= kTwoTo64) {
        return UINT64_MAX;
    }
    if (value >= 0.0) {
        return static_cast<uint64_t>(value);
    }
    // Negative values and NaN arrive here: -0.5 gives 0, -1.0 gives all bits set, and NaN gives 0.
    return static_cast<uint64_t>(TruncatedToInt64(value));
}

// The low bytes of the value, least significant first.
void PutLittleEndian(uint8_t* out, uint64_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index) {
        // With two bytes, 0x0102 is stored as 02 01. At most eight bytes are asked for, so the
        // shift stays below 64.
        out[index] = static_cast<uint8_t>(value >> (8 * index));
    }
}

}  // namespace

DataStreamWKB::DataStreamWKB(KTFCallbacks::IDataSink* sink, KTFCallbacks::IMessageCallback* callback,
                             uint32_t captureMode)
    : sink_(sink), callback_(callback),
      recordBytes_(captureMode == kEnergyOnly ? kEnergyRecordBytes : kStateRecordBytes)
{
    // Written once; Flush starts at byte 1 and keeps the kind.
    record_[0] = captureMode == kEnergyOnly ? kEnergyRecordKind : kStateRecordKind;
}

void DataStreamWKB::Reset()
{
    pendingTime_ = -1.0;
    // If a program counter comes before any energy sample, the record carries these -1.0 values,
    // stored as fields with all bits set.
    voltage_ = -1.0;
    current_ = -1.0;
    energy_ = -1.0;
}

void DataStreamWKB::OnEnergySample(double time, double voltage, double current, double energy)
{
    FlushIfTimeDiffers(time);
    pendingTime_ = time;
    voltage_ = voltage;
    current_ = current;
    energy_ = energy;
}

void DataStreamWKB::OnPc(double time, uint32_t pc)
{
    FlushIfTimeDiffers(time);
    pendingTime_ = time;
    // The upper half is 1, as OnPcState would give for state 1: pc 0x1000 becomes
    // 0x0000000100001000. The 64-bit type is needed before the shift by 32.
    digitalWord_ = uint64_t{1} << 32 | pc;
}

void DataStreamWKB::OnPcState(double time, uint32_t pc, uint32_t state)
{
    FlushIfTimeDiffers(time);
    pendingTime_ = time;
    digitalWord_ = uint64_t{state} << 32 | pc;
}

void DataStreamWKB::OnDigitalWord(double time, uint64_t word)
{
    FlushIfTimeDiffers(time);
    pendingTime_ = time;
    digitalWord_ = word;
}

void DataStreamWKB::OnOverCurrent(uint32_t limit)
{
    if (limit != 0) {
        // The built string lives until Report returns, so the callback must not keep the pointer.
        Report(("Joulemark was stopped. Target current exceeded the maximum current (" + std::to_string(limit) +
                "mA) supported by Joulemark.")
                   .c_str());
    } else {
        Report("Joulemark was stopped. Target current exceeded the maximum current supported by Joulemark.");
    }
}

void DataStreamWKB::OnBadData()
{
    Report("Bad joulemark data was detected in the trace stream.");
}

// The record layout follows from the constructor's capture mode alone, so both values are ignored.
void DataStreamWKB::Configure(uint32_t, uint32_t) {}

// Does not send the pending record.
void DataStreamWKB::OnTriggerOff(double) {}

void DataStreamWKB::FlushIfTimeDiffers(double time)
{
    // An exact comparison: any other time sends the record, even an earlier one.
    if (pendingTime_ != -1.0 && time != pendingTime_) {
        Flush();
    }
}

// Leaves the pending values in place; the caller stores the new time right after. The time goes
// from ms to us, so 1.5 becomes 1500, stored as DC 05 and five zero bytes.
void DataStreamWKB::Flush()
{
    // Each value is stored in its field's width: its low bits.
    PutLittleEndian(record_ + 1, TruncatedToUint64(pendingTime_ * 1000.0) & kTimeBits, 7);
    // Kind and time fill bytes 0 to 7. The digital word, if present, takes eight more, and
    // current, voltage and energy take 4, 2 and 4, which gives 18 or 26 bytes.
    uint8_t* fields = record_ + 8;
    if (recordBytes_ == kStateRecordBytes) {
        PutLittleEndian(fields, digitalWord_, 8);
        fields += 8;
    }
    PutLittleEndian(fields, static_cast<uint64_t>(TruncatedToInt64(current_)), 4);
    // 3300.7 mV is cut to 3300, stored as E4 0C.
    PutLittleEndian(fields + 4, static_cast<uint64_t>(TruncatedToInt64(voltage_)), 2);
    PutLittleEndian(fields + 6, static_cast<uint64_t>(TruncatedToInt64(energy_)), 4);
    sink_->Write(record_, recordBytes_);
}

void DataStreamWKB::Report(const char* text) const
{
    if (callback_ != nullptr) {
        callback_->Report(text);
    }
}

}  // namespace Joulemark
