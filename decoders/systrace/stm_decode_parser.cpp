// The STP version 1 packet parser of CStmDecode: packets into messages per
// master and channel, and finished messages out to the router as a
// timestamp record and a message record.
#include <algorithm>
#include <new>

#include "decode_router.h"
#include "decoder_errors.h"
#include "decoder_records.h"
#include "little_endian.h"
#include "packaging_support.h"
#include "stm_decode.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// Values ReadSample gives for the reader's receiver and resynchronisation
// items in place of a nibble.
constexpr std::uint32_t kMarkerReceiver = 0xFFFB;
constexpr std::uint32_t kMarkerResync = 0xFFFD;
constexpr std::uint32_t kMarkerReceiverAux = 0xFFFF;

constexpr std::uint32_t kMessageDataBytes = 2048;
constexpr std::uint32_t kMessageRecordOffset = kWordRecordBytes;  // after the timestamp record
// The shortest NULL run an alignment marker ends, and its largest k.
constexpr std::uint32_t kMinMarkerNulls = 21;
constexpr std::uint32_t kMaxMarkerK = 5;
// Receiver words of this top byte are passed on once between two emissions.
constexpr std::uint8_t kRepeatedRawWordTop = 0xE0;
// Above this scale the shift doubles.
constexpr std::uint32_t kLinearScaleLimit = 7;

enum Opcode : std::uint32_t {
    kOpNull = 0,
    kOpMaster8 = 1,
    kOpMasterError = 2,
    kOpChannel8 = 3,
    kOpData8 = 4,
    kOpData64 = 7,
    kOpData8Mts = 8,
    kOpData64Mts = 11,
    kOpTimestampScale = 14,
};

// Reader statuses and the decoder codes they end a parse with.
struct StatusCode {
    std::uint32_t status;
    int code;
};
constexpr StatusCode kStatusCodes[] = {
    {PacketStatusEnd, CStmDecode::kCodeEndOfData},
    {PacketStatusError, 45},
    {9, 41},
    {PacketStatusUnknown, 44},
    {PacketStatusOverrun, 42},
    {PacketStatusOverrunLimit, 43},
};

bool IsMarker(std::uint32_t value)
{
    return value == kMarkerReceiver || value == kMarkerResync || value == kMarkerReceiverAux;
}

}  // namespace

int CStmDecode::ReadSample(std::uint32_t* value)
{
    std::uint32_t status = 0;
    std::uint64_t runLength = 0;
    reader_->Get(&status, value, &runLength, &payload_);
    switch (status) {
        case 2:
        case PacketStatusSample: return 0;
        case PacketStatusResync: *value = kMarkerResync; return 0;
        case PacketStatusReceiver: *value = kMarkerReceiver; return 0;
        case PacketStatusReceiverAux: *value = kMarkerReceiverAux; return 0;
        default: break;
    }
    for (const StatusCode& entry : kStatusCodes)
        if (entry.status == status) return entry.code;
    return kCodeCorrupted;
}

void CStmDecode::Advance()
{
    ++nibbleCounter_;
    reader_->Next();
}

// On kCodeEndOfData *value holds the nibbles read so far.
int CStmDecode::ReadNibbles(bool markerCheck, std::uint32_t count, std::uint64_t* value)
{
    *value = 0;
    std::uint32_t have = 0;
    std::uint32_t zeroRun = 0;
    while (have < count) {
        std::uint32_t nibble = 0;
        const int code = ReadSample(&nibble);
        if (code != 0) return code;
        // Every marker: a receiver record's payload is no nibble either.
        if (IsMarker(nibble)) return kCodeMissingEndMarker;
        ++have;
        Advance();
        *value = (*value << 4) | (nibble & 0xF);
        zeroRun = nibble == 0 ? zeroRun + 1 : 0;
        if (have == count && mode_ == kModeSideband && markerCheck && zeroRun > 0) {
            // The field's trailing zeros may have been an alignment marker's
            // NULLs: those are no part of the field.
            std::uint32_t genuine = 0;
            const int skipCode = SkipNullRun(zeroRun, &genuine);
            if (skipCode != 0) return skipCode;
            if (genuine < zeroRun) {
                const std::uint32_t markerNibbles = zeroRun - genuine;
                have -= markerNibbles;
                *value = markerNibbles >= 16 ? 0 : *value >> (4 * markerNibbles);
                zeroRun = genuine;
            }
        }
    }
    return 0;
}

// In sideband mode a run of at least 21 NULLs followed by 0xF is an
// alignment marker: 0xF, two nibbles, then W, whose low 3 bits k say that
// 4k + 1 of the run's NULLs were the marker's. The marker is no trace time.
int CStmDecode::SkipNullRun(std::uint32_t run, std::uint32_t* genuine)
{
    *genuine = 0;
    for (;;) {
        std::uint32_t nibble = 0;
        const int code = ReadSample(&nibble);
        if (code == kCodeEndOfData) return 0;
        if (code != 0) return code;
        if (nibble == 0) {
            ++run;
            Advance();
            continue;
        }
        if (mode_ != kModeSideband || run < kMinMarkerNulls || nibble != 0xF) {
            *genuine += run;
            return 0;
        }
        Advance();
        std::uint64_t lead = 0;
        std::uint64_t word = 0;
        int markerCode = ReadNibbles(false, 2, &lead);
        if (markerCode == 0) markerCode = ReadNibbles(false, 4, &word);
        if (markerCode == kCodeEndOfData) return 0;
        if (markerCode != 0) return markerCode;
        const std::uint32_t k = word & 7;
        if (k > kMaxMarkerK || run < 4 * k + 1) return kCodeBadSequence;
        *genuine += run - (4 * k + 1);
        nibbleCounter_ -= std::min<std::uint64_t>(nibbleCounter_, 4 * k + 8);
        ++unpairedMarkers_;
        run = 0;
    }
}

void CStmDecode::OpenMessage(bool channelValid, std::uint64_t position)
{
    if (open_) return;
    // Masters that never finish: the oldest is lost unsent.
    if (queue_.size() >= kMaxQueuedMessages) queue_.pop_front();
    std::unique_ptr<StpMessage> message(new (std::nothrow) StpMessage);
    if (!message) RaiseDecoderError(kErrorMemory);
    try {
        message->data.reserve(kMessageDataBytes);
        queue_.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
    message->masterValid = masterValid_;
    message->masterId = masterId_;
    message->channelValid = channelValid;
    message->channelId = channelId_;
    message->position = position;
    open_ = message.get();
    queue_.back() = std::move(message);
}

int CStmDecode::SelectMaster(std::uint64_t position)
{
    std::uint64_t id = 0;
    const int code = ReadNibbles(true, 2, &id);
    if (code != 0 && code != kCodeEndOfData) return code;
    open_ = nullptr;
    // A master interrupted by another resumes its message.
    for (const auto& message : queue_)
        if (message->masterId == id && !message->complete) open_ = message.get();
    masterValid_ = true;
    masterId_ = static_cast<std::uint32_t>(id);
    channelValid_ = false;
    OpenMessage(false, position);
    return code;
}

int CStmDecode::SelectChannel(std::uint64_t position)
{
    std::uint64_t id = 0;
    const int code = ReadNibbles(true, 2, &id);
    if (code != 0 && code != kCodeEndOfData) return code;
    OpenMessage(channelValid_, position);
    open_->channelValid = true;
    open_->channelId = static_cast<std::uint32_t>(id);
    channelValid_ = true;
    channelId_ = static_cast<std::uint32_t>(id);
    return code;
}

int CStmDecode::MasterError(std::uint64_t position)
{
    masterValid_ = false;
    channelValid_ = false;
    std::uint64_t errorCode = 0;
    const int code = ReadNibbles(true, 2, &errorCode);
    if (code != 0 && code != kCodeEndOfData) return code;
    OpenMessage(false, position);
    // The stream gives the code of the open message only.
    for (const auto& message : queue_) {
        if (message->complete) continue;
        message->complete = true;
        message->error = true;
        message->errorCode = 0;
        message->timestampValue = 0;
    }
    open_->errorCode = static_cast<std::uint8_t>(errorCode);
    const int emitCode = EmitMessages();
    return emitCode != 0 ? emitCode : code;
}

void CStmDecode::AppendData(std::uint32_t bytes, std::uint64_t value, std::uint64_t position)
{
    OpenMessage(channelValid_, position);
    try {
        open_->data.push_back(static_cast<std::uint8_t>(bytes));
        for (std::uint32_t i = 0; i < bytes; ++i) open_->data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
}

// Opcodes 4 to 11; *closed is set when the packet ended a message.
int CStmDecode::DataPacket(std::uint32_t opcode, std::uint64_t position, bool* closed)
{
    const bool mts = opcode >= kOpData8Mts;
    const std::uint32_t sizeIndex = opcode - (mts ? kOpData8Mts : kOpData8);
    const std::uint32_t bytes = 1u << sizeIndex;
    std::uint64_t data = 0;
    std::uint64_t timestamp = 0;
    int code = 0;
    if (!mts) {
        code = ReadNibbles(true, 2 * bytes, &data);
    } else if (opcode == kOpData64Mts) {
        code = ReadNibbles(true, 16, &data);
        if (code != 0) return code;  // the end too: the timestamp never came
        code = ReadNibbles(true, 2, &timestamp);
    } else {
        std::uint64_t value = 0;
        code = ReadNibbles(true, 2 * bytes + 2, &value);
        data = value >> 8;
        timestamp = value & 0xFF;
    }
    if (code != 0 && code != kCodeEndOfData) return code;
    AppendData(bytes, data, position);
    if (!mts) return code;
    open_->timestampValue = static_cast<std::uint32_t>(timestamp);
    open_->complete = true;
    *closed = true;
    const int emitCode = EmitMessages();
    return emitCode != 0 ? emitCode : code;
}

int CStmDecode::DropOldest()
{
    std::uint64_t ticks = 0;
    int code = 0;
    if (mode_ == kModeSideband) code = MessageTime(*queue_.front(), &ticks);
    droppedTime_ += ticks;
    queue_.pop_front();
    return code;
}

int CStmDecode::EmitMessages()
{
    int code = 0;
    if (bufferWrapped_) {
        // After a wrap the first complete message of each master may have
        // lost its beginning: it is never shown.
        while (code == 0 && !queue_.empty() && queue_.front()->complete && !queue_.front()->masterValid)
            code = DropOldest();
        while (code == 0 && !queue_.empty() && queue_.front()->complete &&
               mastersSeen_.insert(queue_.front()->masterId).second)
            code = DropOldest();
    }
    while (code == 0 && !queue_.empty() && queue_.front()->complete) {
        code = SendMessage(*queue_.front());
        queue_.pop_front();
    }
    open_ = nullptr;
    rawWordLatch_ = false;
    return code;
}

int CStmDecode::SendMessage(StpMessage& message)
{
    MessageRecordFields fields;
    fields.masterValid = message.masterValid;
    fields.error = message.error;
    // An error message without master still names the master it was opened with.
    fields.masterByte = message.masterValid || message.error ? static_cast<std::uint8_t>(message.masterId) : kMasterNone;
    fields.errorCode = message.errorCode;
    fields.channelValid = message.channelValid;
    fields.channel = message.channelId;
    fields.timestampByte = static_cast<std::uint8_t>(message.timestampValue);
    std::uint8_t* records = StageMessageRecords(staging_, fields, message.data);

    std::int32_t correction = 0;
    router_->GetTimestampCorrection(records + kMessageRecordOffset, &correction);
    const std::uint32_t adjusted = message.timestampValue + static_cast<std::uint32_t>(correction);

    std::uint64_t timestamp = 0;
    switch (mode_) {
        case kModeDataFlip: {
            timestamp = adjusted;
            if (message.hasTimestampScale) {
                const std::uint32_t s = message.timestampScale;
                timestamp <<= s < kLinearScaleLimit ? s : 2 * s - 6;
            }
            break;
        }
        case kModeSideband: {
            const int code = MessageTime(message, &timestamp);
            if (code != 0) return code;
            break;
        }
        default:
            // Deltas in nibbles between the messages' first packets.
            timestamp = message.position - previousPosition_;
            previousPosition_ = message.position;
            break;
    }
    timestamp += droppedTime_ + carryTime_;
    droppedTime_ = 0;
    WriteU64(records + 1, timestamp);
    bool noRow = false;
    Route(2, records, &noRow, static_cast<std::uint32_t>(timestamp));
    // A message without a row of its own hands its time on to the next.
    carryTime_ = noRow ? timestamp : 0;
    return 0;
}

// A receiver record met where an opcode was expected: its leading bytes go to
// the raw-record unit.
void CStmDecode::RouteRawRecord(std::uint32_t marker)
{
    // A resynchronisation record carries no payload of its own.
    if (marker == kMarkerResync || !payload_) return;
    std::uint64_t word = 0;
    const std::uint32_t bytes = std::min<std::uint32_t>(sampleBytes_, 8);
    for (std::uint32_t i = 0; i < bytes; ++i) word |= static_cast<std::uint64_t>(payload_[i]) << (8 * i);
    const bool repeated = bytes > 0 && static_cast<std::uint8_t>(word >> (8 * (bytes - 1))) == kRepeatedRawWordTop;
    if (repeated && rawWordLatch_) return;
    if (repeated) rawWordLatch_ = true;
    // Init kept the sample within the staging buffer, and the packet manager
    // hands out a receiver record only when its sample lies within the room
    // it offered.
    staging_[0] = kRecordSpecial3;
    std::copy(payload_, payload_ + sampleBytes_, staging_.begin() + 1);
    bool noRow = false;
    Route(1, staging_.data(), &noRow, 0);
}

int CStmDecode::ParsePackets(std::uint32_t limit, bool* ended)
{
    *ended = false;
    std::uint32_t completed = 0;
    for (;;) {
        const std::uint64_t position = nibbleCounter_;
        std::uint32_t opcode = 0;
        int code = ReadSample(&opcode);
        Advance();
        if (code == 0 && IsMarker(opcode)) {
            RouteRawRecord(opcode);
            continue;
        }
        bool closed = false;
        if (code == 0) {
            switch (opcode) {
                case kOpNull: {
                    std::uint32_t genuine = 0;
                    code = SkipNullRun(1, &genuine);
                    break;
                }
                case kOpMaster8: code = SelectMaster(position); break;
                case kOpMasterError: code = MasterError(position); break;
                case kOpChannel8: code = SelectChannel(position); break;
                case kOpTimestampScale: {
                    std::uint64_t scale = 0;
                    code = ReadNibbles(true, 1, &scale);
                    if (code != 0 && code != kCodeEndOfData) break;
                    OpenMessage(channelValid_, position);
                    open_->hasTimestampScale = true;
                    open_->timestampScale = static_cast<std::uint32_t>(scale);
                    break;
                }
                default:
                    if (opcode >= kOpData8 && opcode <= kOpData64Mts) {
                        code = DataPacket(opcode, position, &closed);
                        break;
                    }
                    // 12, 13 and 15: reported; the next call goes on after it.
                    SendControl(kControlUnknownOpcode);
                    return kCodeCorrupted;
            }
        }
        if (code != 0) {
            *ended = true;
            return code;
        }
        if (closed && ++completed > limit) return 0;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
