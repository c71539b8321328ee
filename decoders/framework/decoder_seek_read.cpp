// Reading decoded rows: SeekRead, trace positions, the data-source reset
// and the progress figure.
#include "decoder_errors.h"
#include "decoder_main.h"
#include "device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

void Main::SeekRead(eTraceSeek seekPosition, unsigned percentage, const TracePosition* position,
                    unsigned numberOfSamples, unsigned* returned, std::uint8_t* dataBuffer,
                    TracePosition* tracePositionBuffer, std::uint8_t* validBuffer, std::string& textBuffer)
{
    // Only a seek to a trace position needs one; callers may pass none.
    const TracePosition target = position != nullptr ? *position : TracePosition{};
    LogDecoderMessage("Trace Decoder: Seek Read\n\t\t\t\t\t Input: Type=%i\n\t\t\t\t\t Tpos sample=%i\n\t\t\t\t\t Tpos "
                      "offset=%i\n\t\t\t\t\t SeekValue=%i\n\t\t\t\t\t Requested samples=%i (0x%x)\n",
                      static_cast<int>(seekPosition), static_cast<int>(target.sampleNumber),
                      static_cast<int>(target.sampleOffset), static_cast<int>(percentage),
                      static_cast<int>(numberOfSamples), numberOfSamples);
    RequireState(kInitialized | kConfigured | kColumnsAdded);
    if (numberOfSamples == 0) {
        LogDecoderMessage("Trace Decoder: Zero samples requested- no decoding performed");
        *returned = 0;
        return;
    }
    if (seekPosition < eTraceSeekStart || seekPosition > eTraceSeekEnd) {
        LogDecoderError("Trace Decoder: User Input Error: SeekRead- unknown eSeekTrace type.");
        RaiseDecoderError(kErrorUnknownSeek);
    }

    eTraceSeek kind = seekPosition;
    if (kind == eTraceSeekPercentage && percentage == 0) {
        kind = eTraceSeekStart;
    } else if (kind == eTraceSeekTPos) {
        if (target.sampleNumber == 0 && target.sampleOffset == 0) {
            kind = eTraceSeekStart;
        } else if (target.sampleOffset > kLargestSampleOffset) {
            LogDecoderError("Trace Decoder: SeekReads of tpos SampleOffset of 0x%x is out of legal range.",
                            target.sampleOffset);
            RaiseDecoderError(kErrorSeekOffset);
        }
    } else if (kind == eTraceSeekNextPage && !positionSet_) {
        LogDecoderMessage(
            "Trace Decoder: SeekRead of eTraceSeekNextPage when no position is set- assume seek to start of data.");
        kind = eTraceSeekStart;
    }
    // A read from the start always uses the current live configuration.
    if (kind == eTraceSeekStart && configManager_ != nullptr && !savedFileMode_) {
        configManager_->LoadConfigurationLive();
    }

    columnTable_->BeginRead(numberOfSamples, dataBuffer, tracePositionBuffer, validBuffer, &textBuffer);
    if (configManager_ != nullptr) {
        for (int bit = 0; bit < kEventBits; ++bit) {
            columnTable_->SetEventBitName(bit, EventBitText(bit).value_or(std::to_string(bit + 1)));
        }
    }
    sampleManager_->SeekRead(kind, percentage, target, numberOfSamples);

    int rows = 0;
    columnTable_->GetSampleCount(&rows);
    *returned = static_cast<unsigned>(rows);
    positionSet_ = true;
    TracePosition first;
    TracePosition last;
    columnTable_->GetPositionRange(&first, &last);
    LogDecoderMessage("Trace Decoder: Seek Read. Returned samples: # %i (0x%x), First Tpos = %i  %i\n", rows,
                      *returned, static_cast<int>(first.sampleNumber), static_cast<int>(first.sampleOffset));
    if (*returned == 0) {
        return;
    }
    // Backward reads fill the end of the buffers.
    const bool backward = kind == eTraceSeekPreviousPage || kind == eTraceSeekEnd;
    const unsigned lastRow = backward ? numberOfSamples - *returned : *returned - 1;
    lastPosition_ = tracePositionBuffer[lastRow].sampleNumber;
}

void Main::TposCompare(const TracePosition* a, const TracePosition* b, int* result)
{
    LogDecoderMessage("Trace Decoder: Tpos Compare");
    *result = CompareTracePositions(*a, *b);
}

void Main::DataSourceReset()
{
    LogDecoderMessage("Trace Decoder: Data Source Reset");
    if (sampleManager_ != nullptr) {
        sampleManager_->Reset();
    }
    if (dataSource_ != nullptr) {
        dataSource_->GetNumSamples(&totalSamples_);
    }
    lastPosition_ = 0;
}

void Main::GetProgress(int* progress)
{
    if (totalSamples_ == 0 || lastPosition_ >= totalSamples_) {
        *progress = -1;
        return;
    }
    const std::uint64_t scaled = std::uint64_t{lastPosition_} * 0xFFFFFFFFu / totalSamples_;
    *progress = static_cast<int>(static_cast<std::uint32_t>(scaled));
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
