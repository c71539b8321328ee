/*
 * Turns raw CoreSight trace into rows of a column table. SeekRead drives it: ReadBlock fills the
 * raw buffer, ParseDataBlock splits that into records, FeedRecord pushes their bytes through the
 * OpenCSD decode tree, and the row builder holds the resulting rows until they are formatted.
 * Decoding can pause in the middle of a record, so the open block, the fed byte count and the
 * tree's waiting flag are kept between calls and must change together. Init has to come before
 * SetDeviceConfigManager, which builds the decoder, and the program data should be set before it
 * too, since the byte order is taken from there.
 */
#include "ocsd_sample_manager.h"

#include <algorithm>
#include <optional>

#include "bin_fmtr.h"
#include "cpu_info.h"
#include "data_source.h"
#include "dcm_endian_decorator.h"
#include "decoder_errors.h"
#include "device_config_manager.h"
#include "little_endian.h"
#include "program_data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kRawBufferBytes = 0x20000;
constexpr std::uint32_t kDataSourcePacketBits = 32;
// What the data source hands out at that width: the trace bytes.
constexpr DataElementFormat kTraceBytes = DataElementFormat::ForSampleBits(kDataSourcePacketBits);
constexpr std::uint32_t kDecoderTypeOcsd = 2;
constexpr int kErrorDecoderEngine = 17;
// "Corrupted data found": the error row of a block whose decode was lost.
constexpr std::uint32_t kErrorCorruptedData = 25;

// "Protocol" values of the configuration manager.
constexpr std::uint32_t kProtocolEtmV3 = 3;
constexpr std::uint32_t kProtocolPtm = 6;
constexpr std::uint32_t kProtocolEtmV4 = 7;

// The block result once the tree answered a fatal response.
constexpr std::uint32_t kFatalFeed = 1;

// OpenCSD orders its responses by severity within each group: the continue codes come first, then
// the wait codes, then the fatal ones. Warnings and errors the decoder can go on from therefore
// count as continue here, and whatever is neither continue nor wait is fatal.
bool IsContinue(ocsd_datapath_resp_t response) { return response < OCSD_RESP_WAIT; }
bool IsWait(ocsd_datapath_resp_t response) { return response >= OCSD_RESP_WAIT && response < OCSD_RESP_FATAL_NOT_INIT; }

}  // namespace

OCSDSampleManager::OCSDSampleManager() : raw_(kRawBufferBytes), records_(nullptr, 0, kTraceBytes)
{
    // The context points into this object, so it holds only as long as the manager stays where it
    // is.
    context_.builder = &builder_;
}

OCSDSampleManager::~OCSDSampleManager() = default;

void OCSDSampleManager::SetProgramData(DecoderIsaInfo*, CProgramDataSource* programData)
{
    // The cast gives null for a null source and for one of another type; SetDeviceConfigManager
    // then passes on no byte order.
    programData_ = dynamic_cast<CProgramDataSourceCoffIF*>(programData);
    builder_.SetProgramSource(programData_);
    // Memory answers remembered from the previous image would otherwise be decoded against the new
    // one.
    tree_.ForgetProgramMemory();
}

void OCSDSampleManager::Init(CDecodeRouterIF*, CDecodeRouterIF*, CDataSourceBillow* dataSource,
                             CBinFmtr* columnTable, DecoderConfiguration*, CpuInfo* cpuInfo, int)
{
    dataSource_ = dataSource;
    columnTable_ = columnTable;
    cpuInfo_ = cpuInfo;
    if (dataSource_ == nullptr) {
        LogDecoderError("OCSD Decode: Null trace data source");
        RaiseDecoderError(kErrorDecodeUnits);
    }
    if (cpuInfo_ == nullptr) {
        LogDecoderError("OCSD Decode: Null Cpu Config");
        RaiseDecoderError(kErrorDecodeUnits);
    }
    // With no ATB ID in the CPU info, the trace ID keeps the value it had.
    if (std::optional<std::uint32_t> atbId = FindAtbId(*cpuInfo_)) {
        traceId_ = *atbId;
    }
}

void OCSDSampleManager::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    if (cpuInfo_ == nullptr) {
        LogDecoderError("OCSD Decode: Null Cpu Config");
        RaiseDecoderError(kErrorDecodeUnits);
    }
    if (manager == nullptr) {
        LogDecoderError("OSCD Decode: Null Device Config Manager");
        RaiseDecoderError(kErrorDecodeUnits);
    }
    // A fresh decorator on every call: the image's byte order answers
    // "TargetEndianity", the given manager everything else.
    const std::uint8_t* byteOrder = programData_ != nullptr ? programData_->GetEndianness() : nullptr;
    configManager_.reset();
    configManager_ = std::make_unique<DCMWithEndianDecorator>(manager, byteOrder);
    // A configuration without "Protocol" reads as 0, which matches no case in BuildDecoder and
    // ends in its unsupported-protocol error.
    BuildDecoder(Property("Protocol"));
    if (!decoderBuilt_) {
        LogDecoderError("OCSD Decode: OCSD decode tree not instantiated");
        RaiseDecoderError(kErrorDecoderEngine);
    }
    // Comes last, so the source is set up only once a decoder exists to take its bytes.
    dataSource_->Init(kDataSourcePacketBits, traceId_);
}

// An absent property and one that is really 0 look the same to the caller. Needs configManager_ to
// be set.
std::uint32_t OCSDSampleManager::Property(const char* key)
{
    TracePropertyValue value;
    return configManager_->GetProperty(key, value) ? value.number : 0;
}

// ETMv3 and PTM describe themselves by the same three registers.
template <typename Config>
Config OCSDSampleManager::EtmV3StyleConfig(ocsd_core_profile_t profile)
{
    // The braces zero the whole record, so a field not assigned below goes to the library as 0.
    Config config{};
    config.reg_idr = Property("ETMID");
    config.reg_ctrl = Property("ETMControl");
    config.reg_ccer = Property("ETMConfigurationCodeEx");
    config.reg_trc_id = traceId_;
    config.arch_ver = ARCH_CUSTOM;
    config.core_prof = profile;
    return config;
}

void OCSDSampleManager::BuildDecoder(std::uint32_t protocol)
{
    switch (protocol) {
    case kProtocolEtmV3: {
        // The first decoder built is kept: a later call returns here without reading the registers
        // again. A failed creation leaves the flag false, so the next call tries once more.
        if (decoderBuilt_) return;
        const auto config = EtmV3StyleConfig<ocsd_etmv3_cfg>(profile_CortexR);
        decoderBuilt_ = tree_.CreateDecoder(OCSD_BUILTIN_DCD_ETMV3, &config, sizeof config);
        return;
    }
    case kProtocolPtm: {
        if (decoderBuilt_) return;
        const auto config = EtmV3StyleConfig<ocsd_ptm_cfg>(profile_CortexA);
        decoderBuilt_ = tree_.CreateDecoder(OCSD_BUILTIN_DCD_PTM, &config, sizeof config);
        return;
    }
    case kProtocolEtmV4: {
        if (decoderBuilt_) return;
        ocsd_etmv4_cfg config{};
        config.reg_idr0 = Property("ETMVTrcIdr0");
        config.reg_idr1 = Property("ETMVTrcIdr1");
        config.reg_idr2 = Property("ETMVTrcIdr2");
        config.reg_idr8 = Property("ETMVTrcIdr8");
        config.reg_idr9 = Property("ETMVTrcIdr9");
        config.reg_idr10 = Property("ETMVTrcIdr10");
        config.reg_idr11 = Property("ETMVTrcIdr11");
        config.reg_idr12 = Property("ETMVTrcIdr12");
        config.reg_idr13 = Property("ETMVTrcIdr13");
        config.reg_configr = Property("ETMTrcConfigR");
        config.reg_traceidr = traceId_;
        config.arch_ver = ARCH_V7;
        config.core_prof = profile_CortexA;
        decoderBuilt_ = tree_.CreateDecoder(OCSD_BUILTIN_DCD_ETMV4I, &config, sizeof config);
        return;
    }
    default:
        LogDecoderError("OSCD Decode: Protcol not supported (%d)", static_cast<int>(protocol));
        RaiseDecoderError(kErrorDecodeUnits);
    }
}

void OCSDSampleManager::Preprocess(std::uint64_t*, std::uint64_t*) {}

void OCSDSampleManager::GetInfoText(std::string&) {}

bool OCSDSampleManager::GetParameter(const std::string& name, TracePropertyValue& value)
{
    if (name == "Decoder_Type") {
        value.text = "Decoder_Type";
        value.kind = TracePropertyValue::kNumber;
        value.number = kDecoderTypeOcsd;
        return true;
    }
    // An unknown name still overwrites the caller's value, so only the return value tells whether
    // it was answered.
    value.text = "NONE";
    value.kind = 0;
    value.number = 0;
    return false;
}

// Clears the feeding state together with the tree. If only the tree were reset, the rest of a
// half-fed record would go into it as though it were the start of a packet.
void OCSDSampleManager::Reset()
{
    builder_.Reset();
    lastBlockResult_ = 0;
    blockOpen_ = false;
    recordSize_ = 0;
    treeWaiting_ = false;
    if (tree_.HasDecoder()) {
        tree_.ProcessData(OCSD_OP_RESET, 0, 0, nullptr);
    }
}

// Replaces the block in hand with a new one. The waiting flag is deliberately not touched: a
// paused tree still holds elements from earlier bytes, and FeedRecord flushes them before it feeds
// anything from this block.
void OCSDSampleManager::ReadBlock(std::uint32_t dataSeekType, std::uint32_t seekValue)
{
    // Zeroed first, so a read that reports no size counts as an empty block, not as the size of
    // the last one.
    bytesRead_ = 0;
    builder_.ForgetInstructionBytes();
    tree_.ForgetProgramMemory();
    // Stands in as the place for an error row until the block's first position record gives a
    // better one.
    blockPosition_ = builder_.PositionCounter();
    dataSource_->SeekReadTraceData(dataSeekType, seekValue, raw_.data(), kReadBytes, &bytesRead_, 0, traceId_);
    // Keeps the record reader within the bytes asked for, whatever size the source reports.
    bytesRead_ = std::min(bytesRead_, kReadBytes);
    // What was left of the block before is not fed.
    records_ = DataRecordReader(raw_.data(), bytesRead_, kTraceBytes);
    blockOpen_ = true;
    recordSize_ = 0;
}

void OCSDSampleManager::CloseBlock(std::uint32_t result)
{
    lastBlockResult_ = result;
    blockOpen_ = false;
    // With the size at 0 no bytes count as left over, so ParseDataBlock cannot resume a record of
    // a closed block.
    recordSize_ = 0;
}

void OCSDSampleManager::LoseBlock()
{
    builder_.AddErrorRow(kErrorCorruptedData, blockPosition_);
    // The elements the tree held back went with the worker, so there is nothing left to flush.
    treeWaiting_ = false;
    CloseBlock(kFatalFeed);
}

// Runs until the block closes or the tree pauses. A return with the block still open means a
// pause, and calling again resumes at the same byte. Records that are neither position nor data
// are passed over.
void OCSDSampleManager::ParseDataBlock()
{
    while (blockOpen_) {
        // A waiting tree comes before the next record even when all bytes are fed, because it may
        // still hold elements of the last one.
        if (treeWaiting_ || recordFed_ < recordSize_) {
            if (!FeedRecord()) return;
            continue;
        }
        DataRecord record;
        switch (records_.Next(record)) {
        case DataRecordReader::kRecord:
            if (record.type == DataRecordPosition) {
                builder_.SetPositionCounter(record.position);
                blockPosition_ = record.position;
            } else if (record.type == DataRecordData) {
                recordBytes_ = record.elements;
                recordSize_ = record.count;
                recordFed_ = 0;
            }
            break;
        case DataRecordReader::kMore:
            CloseBlock(0);
            return;
        case DataRecordReader::kEnd: {
            // What the end of the trace flushes out is a few elements at
            // most, and the tree is not to pause in it.
            builder_.SetRowTarget(UINT64_MAX);
            // A worker lost at this point costs an error row, but the block still closes as the
            // end of the data, so reading does not go on past it.
            if (tree_.HasDecoder() && tree_.ProcessData(OCSD_OP_EOT, 0, 0, nullptr).workerLost) {
                builder_.AddErrorRow(kErrorCorruptedData, blockPosition_);
            }
            treeWaiting_ = false;
            CloseBlock(kEndOfData);
            return;
        }
        case DataRecordReader::kMalformed:
            // The rest of the block cannot be trusted; the next read goes on.
            LogDecoderError("Trace Decoder: %s; the rest of the block is skipped.", records_.Error().c_str());
            CloseBlock(0);
            return;
        }
    }
}

// Returns false only when the tree has paused; true lets the caller's loop go on, also after the
// block was closed. Example: of a 12-byte record the tree takes 8 and waits, so recordFed_ is 8
// and the result false. The next call flushes, then feeds the remaining 4 bytes from index 8.
bool OCSDSampleManager::FeedRecord()
{
    if (!tree_.HasDecoder()) {
        CloseBlock(kFatalFeed);
        return true;
    }
    if (treeWaiting_) {
        const OcsdRemoteTree::Answer answer = tree_.ProcessData(OCSD_OP_FLUSH, 0, 0, nullptr);
        if (answer.workerLost) {
            LoseBlock();
            return true;
        }
        // One flush may fill up again before the tree is empty; the flag stays set and the next
        // call flushes once more.
        if (IsWait(answer.response)) return false;
        treeWaiting_ = false;
        if (!IsContinue(answer.response)) {
            CloseBlock(kFatalFeed);
            return true;
        }
    }
    while (recordFed_ < recordSize_) {
        const OcsdRemoteTree::Answer answer =
            tree_.ProcessData(OCSD_OP_DATA, recordFed_, recordSize_ - recordFed_, recordBytes_ + recordFed_);
        if (answer.workerLost) {
            LoseBlock();
            return true;
        }
        // Counted before the response is looked at, since a tree that waits may have taken bytes
        // that must not be fed twice. The cap keeps the unsigned difference recordSize_ -
        // recordFed_ from wrapping.
        recordFed_ += std::min(answer.processed, recordSize_ - recordFed_);
        if (IsWait(answer.response)) {
            treeWaiting_ = true;
            return false;
        }
        if (!IsContinue(answer.response)) {
            CloseBlock(kFatalFeed);
            return true;
        }
        // A tree that takes nothing and asks for no wait would be asked
        // again forever.
        if (answer.processed == 0) recordSize_ = 0;
    }
    return true;
}

std::uint64_t OCSDSampleManager::FormatBufferedSamples(std::uint64_t count)
{
    return builder_.FormatReady(*columnTable_, count, TraceEnded());
}

// Hands out up to count rows and returns true even when fewer were available. Each turn of the
// loop uses ready rows first, then decodes more of the open block, and reads a new block only when
// both are used up.
bool OCSDSampleManager::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count)
{
    std::uint64_t remaining = count;
    std::uint64_t skip = 0;
    switch (seekKind) {
    case eTraceSeekStart:
        // From the start means from a clean decoder: nothing buffered before
        // and no half-decoded packet in the tree.
        Reset();
        builder_.ClearRunningCount();
        // Has to follow Reset, which would close the block just read.
        ReadBlock(DataSeekStart, 0);
        break;
    case eTraceSeekPercentage:
        ReadBlock(DataSeekPercentage, seekValue);
        break;
    case eTraceSeekTPos:
        ReadBlock(DataSeekPosition, position.sampleNumber);
        // The position names a block and a row within it, so this many rows are decoded and
        // dropped before the first is handed out.
        skip = position.sampleOffset;
        break;
    case eTraceSeekNextPage:
        // The block in hand goes on where the last read left it.
        break;
    case eTraceSeekPreviousPage:
        ReadBlock(DataSeekPrevious, 0);
        break;
    case eTraceSeekEnd:
        LogDecoderError("OCSD Decode: eTraceSeekEnd not supported.");
        // There is no break after this call: the switch relies on it not returning.
        RaiseDecoderError(kErrorUnsupportedSeek);
    case eTraceSeekTimeStamp:
        LogDecoderError("OCSD Decode: eTraceSeekTimeStamp not supported.");
        RaiseDecoderError(kErrorUnsupportedSeek);
    default:
        LogDecoderError("OCSD Decode: unrecognized SeekPosition value.");
        RaiseDecoderError(kErrorUnsupportedSeek);
    }

    while (remaining != 0) {
        const std::uint64_t ready = builder_.Ready(TraceEnded());
        if (ready != 0 && skip != 0) {
            const std::uint64_t dropped = std::min(skip, ready);
            builder_.Consume(dropped, TraceEnded());
            skip -= dropped;
        } else if (ready != 0) {
            const std::uint64_t handed = FormatBufferedSamples(remaining);
            // A column table that takes nothing has no room left.
            if (handed == 0) break;
            remaining -= handed;
        } else if (blockOpen_) {
            // Rows to be dropped count towards the target. With 100 rows wanted at offset 30 it is
            // 130; if 80 become ready, 30 are dropped and up to 50 handed out, and the next target
            // is then 50.
            builder_.SetRowTarget(skip + remaining);
            ParseDataBlock();
            // A tree that pauses without a row would be asked again forever.
            if (blockOpen_ && builder_.Ready(TraceEnded()) == 0) break;
        } else {
            if (TraceEnded()) break;
            ReadBlock(DataSeekNext, 0);
            if (bytesRead_ == 0) {
                // An empty read ends this call without parsing. The last block result stays as it
                // was, so a later call for the next page can try to read again.
                blockOpen_ = false;
                break;
            }
        }
    }
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
