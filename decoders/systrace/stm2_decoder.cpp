#include "stm2_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cpu_info.h"
#include "data_source.h"
#include "decode_router.h"
#include "decoder_errors.h"
#include "decoder_records.h"
#include "device_config_manager.h"
#include "little_endian.h"
#include "lumenToolsError.h"
#include "packaging_support.h"
#include "stp_split_gray_masters.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr int kErrorNoRouter = 23;
constexpr std::uint32_t kNibbleSampleBits = 4;
constexpr std::uint8_t kInputFill = 0xCC;
// The STP nibbles, one a byte.
constexpr DataElementFormat kNibbleFormat = DataElementFormat::ForSampleBits(kNibbleSampleBits);
constexpr std::uint32_t kStagingBytes = 0x10000;
constexpr std::uint32_t kMessageRecordOffset = kWordRecordBytes;  // after the timestamp record

enum class DataKind { kNone, kPlain, kEndsMessage };

// Class 1: 4..7 data, 8..11 data with timestamp; class 2 the other way round.
DataKind KindOf(const StpPacket& packet)
{
    const std::uint32_t o = packet.opcode;
    const bool low = o >= 4 && o <= 7;
    const bool high = o >= 8 && o <= 11;
    if (packet.opcodeClass == 1) return low ? DataKind::kPlain : high ? DataKind::kEndsMessage : DataKind::kNone;
    if (packet.opcodeClass == 2) return high ? DataKind::kPlain : low ? DataKind::kEndsMessage : DataKind::kNone;
    return DataKind::kNone;
}

void AppendItem(Stp2Message& message, const StpPacket& packet)
{
    const std::uint8_t bytes = packet.payloadNibbles / 2;
    const std::size_t at = message.data.size();
    message.data.resize(at + 1 + bytes);
    std::uint8_t* item = message.data.data() + at;
    item[0] = bytes;
    for (std::uint8_t i = 0; i < bytes; ++i) item[1 + i] = static_cast<std::uint8_t>(packet.payload >> (8 * i));
}

// In a wrapped buffer a master below 0x80 may have lost the start of its
// first message.
bool MayHaveLostItsStart(std::uint16_t master)
{
    return !(master & 0x80);
}

}  // namespace

CStm2Decoder::CStm2Decoder(std::uint32_t outputGrowth)
    : outputGrowth_(outputGrowth)
{
    try {
        staging_.resize(kStagingBytes);
        input_.resize(kInputBufferBytes);
        packets_.resize(kMaxPacketsPerCall);
    } catch (const std::bad_alloc&) {
        RaiseDecoderError(kErrorMemory);
    }
    if (CreateStpDecoderState(&stpState_, &splitGrayMasters_) != kStpOk) RaiseDecoderError(kErrorMemory);
    ResetState();
}

CStm2Decoder::~CStm2Decoder()
{
    FreeStpDecoderState(stpState_);
}

void CStm2Decoder::SetSplitGrayMasters(const std::string& text)
{
    splitGrayMasters_.clear();  // a text that does not parse leaves the list empty
    splitGrayMasters_ = ParseSplitGrayMasters(text);
}

void CStm2Decoder::Init(CDataSourceBillow* dataSource, CpuInfo* cpuInfo, int)
{
    dataSource_ = dataSource;
    cpuInfo_ = cpuInfo;
    atbId_ = ReadAtbId(cpuInfo_);
    if (dataSource_) dataSource_->Init(kNibbleSampleBits, atbId_);
    Reset();
}

void CStm2Decoder::Reset()
{
    wrapCheckArmed_ = true;
    ResetState();
}

void CStm2Decoder::ResetState()
{
    endOfData_ = false;
    inputPosition_ = 0;
    inputBytes_ = 0;
    nibblePosition_ = 0;
    resync_ = 1;
    timestampBase_ = 0;
    outputUsed_ = 0;
    std::fill(input_.begin(), input_.end(), kInputFill);
    ResetMessages();
}

void CStm2Decoder::ResetMessages()
{
    messages_.Clear();
    carried_.clear();
}

void CStm2Decoder::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition, unsigned, std::uint32_t* outputSize,
                            std::uint8_t** output, bool* outputReady, bool* endOfData)
{
    *outputReady = false;
    *endOfData = false;
    if (!router_) RaiseDecoderError(kErrorNoRouter);
    output_ = output;
    outputSize_ = outputSize;
    outputUsed_ = 0;
    if (wrapCheckArmed_) {
        wrapCheckArmed_ = false;
        TracePropertyValue wrapped;
        // Unknown counts as wrapped: messages then start only at a clean point.
        bufferWrapped_ =
            !configManager_ || !configManager_->GetProperty("STM_Buffer_Wrapped", wrapped) || wrapped.number == 1;
    }
    bool start = false;
    switch (seekKind) {
        case eTraceSeekStart:
            start = true;
            ResetState();
            ReadBuffer(DataSeekStart, 0);
            break;
        case eTraceSeekPercentage:
            start = seekValue == 0;
            ResetState();
            ReadBuffer(DataSeekPercentage, seekValue);
            break;
        case eTraceSeekNextPage:
            if (endOfData_) {
                *endOfData = true;
                return;
            }
            ResetState();
            ReadBuffer(DataSeekNext, 0);
            break;
        default: return;
    }
    if (start) {
        RouteControl(kStatusStartOfTrace);
        *outputReady = true;
    }
    WalkInput();
    if (endOfData_) {
        RouteControl(kStatusEndOfTrace);
        *outputReady = true;
        *endOfData = true;
    }
    (*output_)[outputUsed_] = kOutputEndOfData;
}

void CStm2Decoder::ReadBuffer(std::uint32_t seekType, std::uint32_t seekValue)
{
    inputPosition_ = 0;
    nibblePosition_ = 0;
    inputBytes_ = 0;
    if (!dataSource_) return;
    std::uint32_t written = 0;
    dataSource_->SeekReadTraceData(seekType, seekValue, input_.data(), kInputBufferBytes, &written, 0, atbId_);
    inputBytes_ = std::min(written, kInputBufferBytes);
}

// Walks the records the data source wrote (data_record_stream.h), the nibbles
// one a byte. The end record, an unknown type (the fill among them) or
// records that break their layout end the data there: bytes beyond are
// stale.
void CStm2Decoder::WalkInput()
{
    timestampBase_ = 0;
    lastTimestamp_ = 0;
    while (!endOfData_) {
        DataRecordReader records(input_.data() + inputPosition_, inputBytes_ - std::min(inputPosition_, inputBytes_),
                                 kNibbleFormat);
        DataRecord record;
        DataRecordReader::Result result = DataRecordReader::kRecord;
        while (!endOfData_ && (result = records.Next(record)) == DataRecordReader::kRecord) {
            inputPosition_ += kDataRecordHeadBytes + record.payloadBytes;
            switch (record.type) {
                case DataRecordResync:
                    resync_ = 1;
                    ResetMessages();
                    break;
                case DataRecordData:
                    // After a decoding error too: the walk resumes at the next record.
                    DecodeDataRecord(record.elements, record.count);
                    break;
                case DataRecordError:
                case DataRecordPosition:
                case DataRecordReceiver:
                case DataRecordReceiverAux:
                case DataRecordPattern:
                case DataRecordSkip: break;
                default: endOfData_ = true; break;
            }
        }
        if (result == DataRecordReader::kMore) {
            ReadBuffer(DataSeekNext, 0);
        } else if (result != DataRecordReader::kRecord) {
            if (result == DataRecordReader::kMalformed) LogDecoderError("%s", records.Error().c_str());
            endOfData_ = true;
        }
    }
}

void CStm2Decoder::DecodeDataRecord(const std::uint8_t* nibbles, std::uint32_t count)
{
    if (count == 0) return;
    // A data source cuts its records at whole samples, not at packets: what
    // the last record's end cut from a packet goes on in front of this
    // record's nibbles. Positions count from the run's own start.
    const std::uint8_t* run = nibbles;
    std::uint32_t runCount = count;
    if (!carried_.empty()) {
        joined_.assign(carried_.begin(), carried_.end());
        joined_.insert(joined_.end(), nibbles, nibbles + count);
        carried_.clear();
        run = joined_.data();
        runCount = static_cast<std::uint32_t>(joined_.size());
    }
    nibblePosition_ = 0;
    for (;;) {
        StpDecodeProgress progress;
        const int status = DecodeStpPackets(stpState_, run, runCount, nibblePosition_, 0, kMaxPacketsPerCall, resync_,
                                            packets_.data(), &progress);
        resync_ = 0;
        if (status != kStpOk) {
            // No ASYNC in the run while searching for one: its start may be
            // among the last nibbles.
            const bool searching = stpState_->synchronised == 0;
            resync_ = 1;
            ResetMessages();
            if (searching) {
                Carry(run, runCount, 0);
            }
            return;
        }
        nibblePosition_ = progress.position;
        for (std::uint32_t i = 0; i < progress.packetCount; ++i) HandlePacket(packets_[i]);
        if (progress.done) {
            Carry(run, runCount, nibblePosition_);
            return;
        }
    }
}

void CStm2Decoder::Carry(const std::uint8_t* run, std::uint32_t count, std::uint32_t from)
{
    // An ASYNC and the longest packet, a 64-bit data packet with a 16-nibble
    // timestamp, are well under this.
    constexpr std::uint32_t kLongestCut = 64;
    const std::uint32_t first = std::max(std::min(from, count), count - std::min(count, kLongestCut));
    carried_.assign(run + first, run + count);
}

void CStm2Decoder::HandlePacket(const StpPacket& packet)
{
    const std::uint8_t code = static_cast<std::uint8_t>(packet.payload);
    if (packet.opcodeClass == 1 && packet.opcode == 2) {
        RouteErrorOfMaster(packet.master, code);
        return;
    }
    if (packet.opcodeClass == 2 && packet.opcode == 2) {
        RouteErrorOfAll(code);
        return;
    }
    switch (KindOf(packet)) {
        case DataKind::kNone: return;
        case DataKind::kPlain: AddData(packet); return;
        case DataKind::kEndsMessage: EndMessage(packet); return;
    }
}

// In a wrapped buffer a pair's data counts only once it has ended a message
// (it is open): what came before may be the tail of a message whose start
// the buffer lost.
void CStm2Decoder::AddData(const StpPacket& packet)
{
    Stp2Message* message = messages_.Find(packet.master, packet.channel);
    if (!message) {
        if (bufferWrapped_ && !messages_.IsOpen(packet.master, packet.channel)) return;
        message = &messages_.Take(packet.master, packet.channel);
    }
    AppendItem(*message, packet);
}

void CStm2Decoder::EndMessage(const StpPacket& packet)
{
    Stp2Message* message = messages_.Find(packet.master, packet.channel);
    if (!message) {
        if (bufferWrapped_ && !messages_.IsOpen(packet.master, packet.channel)) {
            messages_.SetOpen(packet.master, packet.channel);
            if (MayHaveLostItsStart(packet.master)) return;  // it only opens here
        }
        message = &messages_.Take(packet.master, packet.channel);
    }
    AppendItem(*message, packet);
    if (!routerSaidNoOutput_) {
        timestampBase_ = lastTimestamp_;
        lastTimestamp_ = packet.timestamp;
    } else if (lastTimestamp_ == timestampBase_) {
        lastTimestamp_ = packet.timestamp;
    }
    message->timestamp = globalTimestamps_ ? packet.timestamp : packet.timestamp - timestampBase_;
    RouteMessage(*message);
    messages_.Release(*message);
}

std::uint32_t CStm2Decoder::OutputRoom() const
{
    // One byte stays free for the end mark.
    return *outputSize_ > outputUsed_ ? *outputSize_ - outputUsed_ - 1 : 0;
}

void CStm2Decoder::RouteMessage(Stp2Message& message)
{
    MessageRecordFields fields;
    fields.masterValid = message.masterValid != 0;
    fields.error = message.errorFlag != 0;
    fields.masterByte = message.masterValid ? static_cast<std::uint8_t>(message.master) : kMasterNone;
    fields.errorCode = message.errorCode;
    fields.channelValid = message.channelValid != 0;
    fields.channel = message.channel;
    fields.timestampByte = static_cast<std::uint8_t>(message.timestamp);
    std::uint8_t* record = StageMessageRecords(staging_, fields, message.data);

    std::int32_t correction = 0;
    router_->GetTimestampCorrection(record + kMessageRecordOffset, &correction);
    message.timestamp += static_cast<std::int64_t>(correction);
    WriteU64(record + 1, message.timestamp);

    for (int enlargements = 0;;) {
        try {
            std::uint32_t written = 0;
            router_->Route(2, record, OutputRoom(), *output_ + outputUsed_, &written, &routerSaidNoOutput_,
                           static_cast<std::uint32_t>(message.timestamp));
            outputUsed_ += written;
            return;
        } catch (const DecodeError& failure) {
            if (failure.code != kDecodeErrorNoRoom) return;  // the message cannot be decoded: dropped
            if (enlargements == kMaxEnlargements) {
                RouteControl(kStatusBadTraceInformation);
                return;
            }
            EnlargeOutput(failure.value);
            ++enlargements;
        } catch (const Lumen::lumenToolsError& failure) {
            LogDecoderError("STM Decoder, caught error: %s ", failure.GetErrorText());
            throw;
        } catch (...) {
            RouteControl(kStatusBadTraceInformation);
            return;
        }
    }
}

void CStm2Decoder::EnlargeOutput(std::uint32_t reached)
{
    EnlargeOutputBuffer(output_, outputSize_, outputUsed_, static_cast<std::uint64_t>(reached) + outputGrowth_);
}

void CStm2Decoder::RouteControl(std::uint64_t word)
{
    std::uint8_t record[kWordRecordBytes];
    record[0] = kRecordStatusWord;
    WriteU64(record + 1, word);
    std::uint32_t written = 0;
    router_->Route(1, record, OutputRoom(), *output_ + outputUsed_, &written, &routerSaidNoOutput_, 0);
    outputUsed_ += written;
}

// A message an error cuts short is routed flagged, and in a wrapped buffer
// its pair waits for a whole message again.
void CStm2Decoder::RouteErrorMessages(std::uint16_t firstMaster, std::uint16_t lastMaster, std::uint8_t code)
{
    messages_.MessagesOf(firstMaster, lastMaster, errorMessages_);
    for (Stp2Message* message : errorMessages_) {
        message->errorFlag = 1;
        message->errorCode = code;
        message->timestamp = 0;
        RouteMessage(*message);
        messages_.ClearOpen(static_cast<std::uint16_t>(message->master), static_cast<std::uint16_t>(message->channel));
        messages_.Release(*message);
    }
}

void CStm2Decoder::RouteMasterlessError(std::uint8_t code)
{
    Stp2Message error;
    error.errorFlag = 1;
    error.errorCode = code;
    RouteMessage(error);
}

void CStm2Decoder::RouteErrorOfMaster(std::uint16_t master, std::uint8_t code)
{
    RouteErrorMessages(master, master, code);
    RouteMasterlessError(code);
}

void CStm2Decoder::RouteErrorOfAll(std::uint8_t code)
{
    RouteErrorMessages(0, 0xFFFF, code);
    RouteMasterlessError(code);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
