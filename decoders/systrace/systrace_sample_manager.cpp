/*
 * Drives a packaging decoder over the trace data and turns its output into table rows. Init picks
 * the decoder by STP version and connects the routers; SeekRead then alternates between formatting
 * pending output through columnTable_ and asking the decoder for more, until the rows are full or
 * no output comes. Before reading, a pre-process pass may run all the data through a second
 * router. SetDeviceConfigManager has to come before Init, since the decoder is chosen and
 * configured from its properties there.
 */
#include "systrace_sample_manager.h"

#include <new>

#include "bin_fmtr.h"
#include "decode_router.h"
#include "decoder_errors.h"
#include "device_config_manager.h"
#include "stm_decode.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::uint32_t kStpVersion2 = 2;
constexpr unsigned kPreprocessCount = 500;
constexpr std::uint32_t kDecoderTypeValueKind = 2;

}  // namespace

SampleManager::SampleManager(std::uint32_t outputGrowth)
    : outputGrowth_(outputGrowth)
{
    // The non-throwing form turns a failed allocation into kErrorMemory instead of std::bad_alloc.
    output_ = new (std::nothrow) std::uint8_t[kOutputBytes];
    if (!output_) RaiseDecoderError(kErrorMemory);
}

SampleManager::~SampleManager()
{
    // The decoder is handed output_ in SeekRead, so it is destroyed before the buffer is freed.
    packaging_.reset();
    delete[] output_;
}

void SampleManager::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    configManager_ = manager;
    preprocessCheckArmed_ = true;
}

// False covers both a missing manager and a property that was not found, so each caller supplies
// its own default.
bool SampleManager::Property(const char* key, TracePropertyValue& value) const
{
    return configManager_ && configManager_->GetProperty(key, value);
}

std::unique_ptr<CPackagingDecoderIF> SampleManager::MakePackagingDecoder(std::uint32_t stpVersion)
{
    if (stpVersion != kStpVersion2) return std::make_unique<CStmDecode>();
    auto decoder = std::make_unique<CStm2Decoder>(outputGrowth_);
    if (configManager_) {
        TracePropertyValue value;
        // Only the low byte counts: 1 turns the global timestamp on, 0x100 does not.
        decoder->SetGlobalTimestamp(Property("STP_Global_Timestamp", value) && (value.number & 0xFF) != 0);
        decoder->SetSplitGrayMasters("");
        if (Property("STP_Split_Gray_Timestamp", value)) decoder->SetSplitGrayMasters(value.text);
    }
    return decoder;
}

void SampleManager::Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter,
                         CDataSourceBillow* dataSource, CBinFmtr* columnTable, DecoderConfiguration*, CpuInfo* cpuInfo,
                         int sampleBytes)
{
    columnTable_ = columnTable;
    decodeRouter_ = decodeRouter;
    preprocessRouter_ = preprocessRouter;
    preprocessed_ = false;
    TracePropertyValue version;
    // Without the property the version is 1, which selects CStmDecode.
    packaging_ = MakePackagingDecoder(Property("STM_STP_Version", version) ? version.number : 1);
    packaging_->SetDeviceConfigManager(configManager_);
    preprocessCheckArmed_ = true;
    Clear();
    packaging_->SetRouter(decodeRouter_);
    packaging_->Init(dataSource, cpuInfo, sampleBytes);
}

void SampleManager::Clear()
{
    readOffset_ = 0;
    outputReady_ = false;
    endOfData_ = false;
    position_.sampleNumber = 0;
    position_.subPosition = 0;
}

void SampleManager::Preprocess(std::uint64_t*, std::uint64_t*)
{
    // The pre-process units collect what the target announces; a second
    // pass would announce it all again.
    if (preprocessed_ && preprocessRouter_) preprocessRouter_->Reset();
    // Without a pre-process router there is nothing to pre-process.
    if (preprocessRouter_) {
        // The decoder feeds the pre-process router for this pass and must get decodeRouter_ back
        // afterwards, or later reads would go to the wrong units.
        packaging_->SetRouter(preprocessRouter_);
        eTraceSeek kind = eTraceSeekStart;
        do {
            packaging_->SeekRead(kind, 0, TracePosition{}, kPreprocessCount, &outputSize_, &output_, &outputReady_,
                                 &endOfData_);
            readOffset_ = 0;
            kind = eTraceSeekNextPage;
        } while (outputReady_);
        packaging_->SetRouter(decodeRouter_);
    }
    // The pass has run through the data, so decoder and read state go back to the beginning before
    // real rows are read.
    packaging_->Reset();
    Clear();
    preprocessed_ = true;
}

void SampleManager::Reset()
{
    preprocessCheckArmed_ = true;
    Clear();
    if (packaging_) packaging_->Reset();
    if (decodeRouter_) decodeRouter_->Reset();
    if (preprocessRouter_) preprocessRouter_->Reset();
    preprocessed_ = false;
}

bool SampleManager::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition, unsigned count)
{
    if (!packaging_) RaiseDecoderError(kErrorNotInitialized);
    if (preprocessCheckArmed_) {
        preprocessCheckArmed_ = false;
        TracePropertyValue needed;
        // A missing property counts as a need; a value other than 1 turns the pass off.
        if (!preprocessed_ && (!Property("Needs_Preprocess", needed) || needed.number == 1)) {
            Preprocess(nullptr, nullptr);
        }
    }
    switch (seekKind) {
        case eTraceSeekStart:
            Clear();
            // Arming again lets a restart read the property once more, but preprocessed_ still
            // prevents a second pass.
            preprocessCheckArmed_ = true;
            break;
        case eTraceSeekNextPage: break;
        case eTraceSeekPercentage:
        case eTraceSeekTPos:
        case eTraceSeekPreviousPage:
        case eTraceSeekEnd:
        case eTraceSeekTimeStamp:
            LogDecoderError("Trace Decoder: SeekRead type unsupported.");
            RaiseDecoderError(kErrorUnsupportedSeek);
        default: LogDecoderError("Trace Decoder: unknown SeekRead type."); RaiseDecoderError(kErrorUnsupportedSeek);
    }
    eTraceSeek kind = seekKind;
    for (;;) {
        if (outputReady_) {
            std::uint32_t consumed = 0;
            std::uint32_t rows = 0;
            bool full = false;
            // With outputSize_ 100 and readOffset_ 40, the 60 bytes left are offered, and
            // readOffset_ then grows by what was consumed.
            columnTable_->FormatUnitOutput(outputSize_ - readOffset_, &position_, output_ + readOffset_, &consumed,
                                           &rows, &full);
            readOffset_ += consumed;
            if (full) break;  // the caller's rows are filled; the rest waits for the next page
            outputReady_ = false;
            continue;
        }
        packaging_->SeekRead(kind, seekValue, position_, count, &outputSize_, &output_, &outputReady_, &endOfData_);
        readOffset_ = 0;
        // Only the first request carries the caller's seek; the following ones continue from
        // there.
        kind = eTraceSeekNextPage;
        if (!outputReady_) break;
    }
    return true;
}

bool SampleManager::GetParameter(const std::string& name, TracePropertyValue& value)
{
    // Set even for an unknown name, so the caller does not go on with an old value.
    value = TracePropertyValue{0, "NONE", 0};
    if (name != "Decoder_Type") return false;
    value = TracePropertyValue{kDecoderTypeValueKind, "Decoder_Type", kDecoderTypeUnits};
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
