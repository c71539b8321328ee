#include "data_flipper.h"

#include <new>

#include "decoder_errors.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kBufferStep = 0x100000;
constexpr std::uint8_t kNotOpcode = 255;
// More non-opcode nibbles than this in one backward walk: the capture is not
// a flipped STP version 1 stream.
constexpr unsigned kMaxSkips = 16;
constexpr int kEndOfData = 71;
constexpr int kBadPacketSequence = 28;

// Payload nibbles that follow each opcode nibble.
constexpr std::uint8_t kPayloadNibbles[16] = {0, 2, 2, 2, 2, 4, 8, 16, 4, 6, 10, 18, kNotOpcode, kNotOpcode, 1,
                                              kNotOpcode};

// The decoder error code of a reader status; 0 to go on reading.
int StatusCode(std::uint32_t status)
{
    switch (status) {
    case PacketStatusError: return 45;
    case PacketStatusResync:
    case 2:  // 2 and 9: records a packet manager consumes without a status of their own
    case PacketStatusSample: return 0;
    case PacketStatusReceiver:
    case PacketStatusRun:
    case PacketStatusReceiverAux:
    case PacketStatusUnknown:
    case PacketStatusLongPattern: return 44;
    case PacketStatusEnd: return kEndOfData;
    case 9: return 41;
    case PacketStatusOverrun: return 42;
    case PacketStatusOverrunLimit: return 43;
    default: return 25;
    }
}

// Payload nibbles of a raw nibble, or kNotOpcode for values that open no
// packet (including values above 15, such as a resync's 0xFD).
std::uint8_t PayloadNibbles(std::uint8_t nibble)
{
    return nibble < 16 ? kPayloadNibbles[nibble] : kNotOpcode;
}

}  // namespace

void CDataFlipper::Seek(std::uint32_t seekType, std::uint32_t)
{
    if (seekType == 1 || seekType == 4 || seekType == 5) {
        readIndex_ = start_;
        endReached_ = false;
    }
}

void CDataFlipper::GetPosition(std::uint32_t* position, std::uint32_t* second)
{
    *position = count_ > readIndex_ ? count_ - readIndex_ : 0;
    *second = 0;
}

void CDataFlipper::Next()
{
    if (readIndex_ < count_)
        ++readIndex_;
    else
        endReached_ = true;
}

void CDataFlipper::Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                       const std::uint8_t** payload)
{
    *runLength = 0;
    *payload = nullptr;
    if (endReached_ || (!flipped_.empty() && (readIndex_ >= count_ || readIndex_ >= flipped_.size()))) {
        *status = PacketStatusEnd;
        *value = 0;
    } else if (!flipped_.empty()) {
        *status = PacketStatusSample;
        *value = flipped_[readIndex_];
    } else {
        *status = PacketStatusError;
        *value = 0;
    }
}

void CDataFlipper::Reset()
{
    if (!packetManager_)
        return;
    packetManager_->Reset();
    Load();
}

void CDataFlipper::ReadCaptureHead(CDeviceConfigManager* configManager)
{
    headStart_ = start_ = 0;
    TracePropertyValue present;
    if (!configManager || !configManager->GetProperty("HEAD_Present_0", present))
        return;
    TracePropertyValue pointer;
    if (present.number == 1) {
        if (configManager->GetProperty("HEAD_Pointer_0", pointer))
            headStart_ = pointer.number;
    } else {
        if (!configManager->GetProperty("HEAD_Present_1", present))
            return;
        if (present.number == 1 && configManager->GetProperty("HEAD_Pointer_1", pointer))
            headStart_ = pointer.number + 8;
    }
    start_ = headStart_;
}

int CDataFlipper::Bind(PacketManagerIF* packetManager)
{
    packetManager_ = packetManager;
    try {
        raw_.assign(kBufferStep, 0);
        flipped_.assign(kBufferStep, 0);
    } catch (const std::bad_alloc&) {
        raw_.clear();
        flipped_.clear();
        RaiseDecoderError(kErrorMemory);
    }
    return Load();
}

void CDataFlipper::Grow()
{
    const std::uint64_t capacity = std::uint64_t(raw_.size()) + kBufferStep;
    if (capacity > UINT32_MAX)
        RaiseDecoderError(kErrorMemory);
    try {
        raw_.resize(capacity, 0);
        flipped_.resize(capacity, 0);
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
}

int CDataFlipper::Load()
{
    start_ = headStart_;
    readIndex_ = headStart_;
    endReached_ = false;
    count_ = 0;

    packetManager_->Seek(1, 0);
    int code = 0;
    do {
        std::uint32_t status = 0;
        std::uint32_t value = 0;
        std::uint64_t runLength = 0;
        const std::uint8_t* payload = nullptr;
        packetManager_->Get(&status, &value, &runLength, &payload);
        code = StatusCode(status);
        if (status == PacketStatusResync)
            value = 0xFFFD;
        packetManager_->Next();
        while (readIndex_ >= raw_.size())
            Grow();
        raw_[readIndex_++] = std::uint8_t(value);
    } while (code == 0);
    --readIndex_;  // the entry stored with the status that ended the load

    if (code != kEndOfData)
        return code;
    if (readIndex_ <= headStart_) {
        readIndex_ = start_;
        return 0;
    }

    // Walk back from the last entry stored with a sample to the first one;
    // each opcode met closes a packet whose payload nibbles lie below it,
    // last sent first. The entry stored with the end repeats the last value
    // and is no nibble of the capture: walking it would shift the last packet.
    count_ = readIndex_;
    std::uint32_t index = readIndex_ - 1;
    unsigned skips = 0;
    for (;;) {
        const std::uint8_t nibble = raw_[index];
        const std::uint8_t payloadNibbles = PayloadNibbles(nibble);
        if (payloadNibbles == kNotOpcode) {
            if (++skips > kMaxSkips)
                return kBadPacketSequence;
            // The skipped entry reads as a NULL nibble, which no packet
            // parse takes for data, and keeps its place: lowering the count
            // for it would cut the capture's last nibble instead.
            flipped_[index] = 0;
            if (index == headStart_)
                break;
            --index;
            continue;
        }
        if (payloadNibbles > index - headStart_) {
            ++index;  // the oldest packet began before the capture
            break;
        }
        const std::uint32_t first = index - payloadNibbles;
        flipped_[first] = nibble;
        for (std::uint32_t j = 1; j <= payloadNibbles; ++j)
            flipped_[first + j] = raw_[index - j];
        if (first == headStart_) {
            index = first;
            break;
        }
        index = first - 1;
    }
    start_ = readIndex_ = index;
    return 0;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
