#include "packet_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "data_record_stream.h"
#include "decoder_errors.h"
#include "little_endian.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// An unknown record this short, of a type this low, is skipped; any other
// is taken for damage.
constexpr std::uint32_t kMaxSkippedUnknownBytes = 100;
constexpr std::uint8_t kMaxSkippedUnknownType = 39;

}  // namespace

PacketManager::PacketManager() = default;

PacketManager::~PacketManager() = default;

std::uint32_t PacketManager::Init(CDataSource* source, std::uint32_t headerBytes, std::uint32_t sampleBits,
                                  std::uint32_t atbId)
{
    if (!recordBuffer_) {
        recordBuffer_.reset(new (std::nothrow) std::uint8_t[kRecordBufferBytes]());
        if (!recordBuffer_)
            RaiseDecoderError(kErrorMemory);
    }
    runValueCount_ = 0;
    source_ = source;
    headerBytes_ = headerBytes;
    atbId_ = atbId;
    widthCode_ = sampleBits < 3 ? 0 : sampleBits < 9 ? 1 : 2;
    Reset();
    tracePosition_ = 0;
    if (source_)
        source_->Init(sampleBits, atbId);
    return 0;
}

std::uint32_t PacketManager::SetRunValues(std::uint32_t count, const std::uint32_t* values)
{
    runValueCount_ = 0;
    if (values) {
        runValueCount_ = std::min(count, kMaxRunValues);
        std::copy(values, values + runValueCount_, runValues_);
    }
    return runValueCount_;
}

void PacketManager::Seek(std::uint32_t seekType, std::uint32_t seekValue)
{
    overrunCount_ = 0;
    Refill(seekType, seekValue);
    Next();
}

void PacketManager::GetPosition(std::uint32_t* position, std::uint32_t* second)
{
    *position = tracePosition_;
    *second = patternItemCount_ - static_cast<std::uint32_t>(repeatsLeft_);
}

void PacketManager::Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                        const std::uint8_t** payload)
{
    *status = status_;
    *value = currentValue_;
    *runLength = runLength_;
    *payload = payload_;
}

void PacketManager::NextAndGet(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                               const std::uint8_t** payload)
{
    Next();
    Get(status, value, runLength, payload);
}

void PacketManager::Reset()
{
    ClearReadState();
    overrunCount_ = 0;
    if (recordBuffer_)
        MarkBufferEmpty(0);
}

void PacketManager::ClearReadState()
{
    readOffset_ = 0;
    increment_ = 0;
    nibbleIndex_ = 0;
    elementsLeft_ = 0;
    patternItemCount_ = 0;
    repeatsLeft_ = 0;
    patternIndex_ = 0;
    patternActive_ = false;
    payload_ = nullptr;
    patternRecord_ = nullptr;
}

// What the data source did not write reads as the end of the data, and the
// rest as zeros, so that records of an earlier buffer are never taken for
// new ones.
void PacketManager::MarkBufferEmpty(std::uint32_t from)
{
    if (from >= kOfferedBytes) {
        staleEnd_ = kOfferedBytes;
        return;
    }
    recordBuffer_[from] = DataRecordEnd;
    if (staleEnd_ > from + 1)
        std::memset(&recordBuffer_[from + 1], 0, staleEnd_ - from - 1);
    staleEnd_ = from + 1;
}

void PacketManager::Refill(std::uint32_t seekType, std::uint32_t seekValue)
{
    if (!recordBuffer_)
        return;
    std::uint32_t written = 0;
    if (source_)
        source_->SeekReadTraceData(seekType, seekValue, recordBuffer_.get(), kOfferedBytes, &written, 0, atbId_);
    MarkBufferEmpty(written);
    ClearReadState();
}

bool PacketManager::CheckRoom(std::uint64_t endOffset)
{
    if (endOffset <= kOfferedBytes)
        return true;
    CountOverrun(true);
    return false;
}

// The count survives the refill it asks for: only a record read whole ends
// a series of overruns, so a source that keeps sending damaged buffers
// reaches the limit.
void PacketManager::CountOverrun(bool readNextBuffer)
{
    if (++overrunCount_ < kOverrunLimit) {
        if (readNextBuffer)
            Refill(DataSeekNext, 0);
        status_ = PacketStatusOverrun;
    } else {
        overrunCount_ = 0;
        status_ = PacketStatusOverrunLimit;
    }
}

// A skip that runs past the room only has to fail the next record's check;
// stopping just beyond the room keeps the offset from wrapping.
void PacketManager::Skip(std::uint64_t bytes)
{
    readOffset_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(readOffset_ + bytes, kOfferedBytes + 1));
}

void PacketManager::Next()
{
    if (elementsLeft_ > 0) {
        HandOutElement();
        return;
    }
    if (patternActive_) {
        HandOutPatternItem();
        return;
    }
    if (!recordBuffer_) {
        status_ = PacketStatusEnd;
        return;
    }
    tracePosition_ += increment_;
    while (!ReadRecord()) {
    }
}

bool PacketManager::ReadRecord()
{
    // A continuation or end record in the last bytes of the room is its type
    // byte alone: it needs no room for a length.
    const bool typeAlone = readOffset_ < kOfferedBytes && (recordBuffer_[readOffset_] == DataRecordMore ||
                                                           recordBuffer_[readOffset_] == DataRecordEnd);
    if (!typeAlone && !CheckRoom(std::uint64_t(readOffset_) + kDataRecordHeadBytes))
        return true;
    const std::uint32_t recordStart = readOffset_;
    const std::uint8_t type = recordBuffer_[readOffset_];
    const std::uint32_t length = ReadU32(&recordBuffer_[readOffset_ + 1]);
    status_ = type;
    readOffset_ += kDataRecordHeadBytes;
    switch (type) {
        case DataRecordError:
            Skip(length);
            overrunCount_ = 0;
            return true;
        case DataRecordResync:
            Skip(kResyncPayloadBytes);
            increment_ = 1;
            overrunCount_ = 0;
            return true;
        case DataRecordPosition:
            if (!CheckRoom(std::uint64_t(readOffset_) + kPositionPayloadBytes))
                return true;
            tracePosition_ = ReadU32(&recordBuffer_[readOffset_]);
            increment_ = 0;
            readOffset_ += kPositionPayloadBytes;
            overrunCount_ = 0;
            return false;
        case DataRecordData:
            return ReadDataRecord();
        case DataRecordReceiver:
        case DataRecordReceiverAux:
            return ReadReceiverRecord();
        case DataRecordPattern:
            return ReadPatternRecord();
        case DataRecordMore:
            // A position record leading the next buffer is read as any other.
            Refill(DataSeekNext, 0);
            overrunCount_ = 0;
            return false;
        case DataRecordEnd:
            // Stays on the end record: every later Next reports the end again.
            if (tracePosition_ > 0)
                --tracePosition_;
            readOffset_ = recordStart;
            increment_ = 0;
            overrunCount_ = 0;
            return true;
        case DataRecordSkip:
            Skip(length);
            overrunCount_ = 0;
            return false;
        default:
            return ReadUnknownRecord(type, length);
    }
}

std::uint32_t PacketManager::ElementBytes() const
{
    return DataElementFormat::ForWidthCode(widthCode_).ElementBytes();
}

bool PacketManager::ReadDataRecord()
{
    const std::uint32_t count = ReadU32(&recordBuffer_[readOffset_]);
    readOffset_ += kDataCountBytes;
    increment_ = 0;
    if (count == 0) {
        Skip(DataElementFormat::ForWidthCode(widthCode_).TrailerBytes());
        overrunCount_ = 0;
        return false;
    }
    if (!CheckRoom(std::uint64_t(readOffset_) + std::uint64_t(count) * ElementBytes()))
        return true;
    overrunCount_ = 0;
    elementsLeft_ = count;
    nibbleIndex_ = 0;
    HandOutElement();
    return true;
}

bool PacketManager::ReadReceiverRecord()
{
    if (!CheckRoom(std::uint64_t(readOffset_) + headerBytes_ + kReceiverTailBytes))
        return true;
    payload_ = &recordBuffer_[readOffset_];
    increment_ = ReadU16(payload_ + headerBytes_);
    readOffset_ += headerBytes_ + kReceiverTailBytes;
    overrunCount_ = 0;
    return true;
}

bool PacketManager::ReadPatternRecord()
{
    if (!CheckRoom(std::uint64_t(readOffset_) + kPatternFieldBytes))
        return true;
    const std::uint8_t* fields = &recordBuffer_[readOffset_];
    const std::uint32_t itemCount = ReadU32(fields + kPatternCountOffset);
    const std::uint32_t itemBytes = ElementBytes();
    const std::uint64_t recordBytes = DataElementFormat::ForWidthCode(widthCode_).PatternPayloadBytes(itemCount);
    if (itemCount > kMaxPatternItems) {
        // More items than the pattern table holds: refused as unknown data.
        Skip(recordBytes);
        status_ = PacketStatusUnknown;
        overrunCount_ = 0;
        return true;
    }
    if (!CheckRoom(readOffset_ + recordBytes))
        return true;
    overrunCount_ = 0;
    increment_ = ReadU16(fields);
    patternRepeatCount_ = ReadU64(fields + kPatternRepeatOffset);
    patternItemCount_ = itemCount;
    const std::uint8_t* items = fields + kPatternFieldBytes;
    for (std::uint32_t i = 0; i < itemCount; ++i)
        patternItems_[i] = itemBytes == 1 ? items[i] : ReadU16(items + 2 * i);
    patternRecord_ = fields + kPatternCountOffset;
    readOffset_ += static_cast<std::uint32_t>(recordBytes);
    if (itemCount == 0 || patternRepeatCount_ == 0)
        return false;  // nothing to hand out

    const bool uniform = std::all_of(patternItems_, patternItems_ + itemCount,
                                     [this](std::uint32_t item) { return item == patternItems_[0]; });
    if (uniform && IsRunValue(currentValue_)) {
        status_ = PacketStatusRun;
        currentValue_ = patternItems_[0];
        const std::uint64_t maxRepeats = std::numeric_limits<std::uint64_t>::max() / itemCount;
        runLength_ = patternRepeatCount_ > maxRepeats ? std::numeric_limits<std::uint64_t>::max()
                                                      : patternRepeatCount_ * itemCount;
        return true;
    }
    patternActive_ = true;
    patternIndex_ = 0;
    repeatsLeft_ = patternRepeatCount_;
    HandOutPatternItem();
    return true;
}

bool PacketManager::ReadUnknownRecord(std::uint8_t type, std::uint32_t length)
{
    if (length <= kMaxSkippedUnknownBytes && type <= kMaxSkippedUnknownType) {
        Skip(length);
        status_ = PacketStatusUnknown;
        overrunCount_ = 0;
        return true;
    }
    // Damage rather than a record: counted as an overrun without asking for
    // the next buffer; reading goes on just past its head.
    CountOverrun(false);
    return true;
}

bool PacketManager::IsRunValue(std::uint32_t value) const
{
    return std::find(runValues_, runValues_ + runValueCount_, value) != runValues_ + runValueCount_;
}

void PacketManager::HandOutElement()
{
    status_ = PacketStatusSample;
    const std::uint8_t* element = &recordBuffer_[readOffset_];
    if (widthCode_ == 0) {
        // Four samples per word, bits 15-12 first.
        if (nibbleIndex_ == 0) {
            tracePosition_ += increment_;
        } else {
            tracePosition_ += 1;
            increment_ = 1;
        }
        currentValue_ = (ReadU16(element) >> (12 - 4 * nibbleIndex_)) & 0xF;
        if (++nibbleIndex_ == 4) {
            nibbleIndex_ = 0;
            --elementsLeft_;
            readOffset_ += 2;
        }
        return;
    }
    currentValue_ = widthCode_ == 1 ? element[0] : ReadU16(element);
    tracePosition_ += increment_;
    increment_ = 1;
    --elementsLeft_;
    readOffset_ += ElementBytes();
    if (elementsLeft_ == 0)
        Skip(kDataTrailerBytes);
}

void PacketManager::HandOutPatternItem()
{
    status_ = PacketStatusSample;
    currentValue_ = patternItems_[patternIndex_++];
    if (patternIndex_ == patternItemCount_) {
        patternIndex_ = 0;
        if (--repeatsLeft_ == 0) {
            patternActive_ = false;
            return;
        }
    }
    // Tested after a completed repetition too, so that a one-item pattern is
    // not handed out item by item however often it repeats.
    if (repeatsLeft_ > kLongPatternRepeats) {
        status_ = PacketStatusLongPattern;
        runLength_ = repeatsLeft_;
        payload_ = patternRecord_;
        repeatsLeft_ = 1;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
