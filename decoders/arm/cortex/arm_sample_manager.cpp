// The sample manager's slots and its seek-read: the engine's set-up, the
// pages of samples and their hand-over to the column table.
#include "arm_sample_manager.h"

#include <algorithm>

#include "bin_fmtr.h"
#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "data_source.h"
#include "decoder_errors.h"
#include "device_config_manager.h"
#include "program_data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr int kErrorEngineLibrary = 17;
constexpr int kErrorHistoryInfo = 19;
constexpr int kErrorNullInput = 25;
constexpr std::uint32_t kTraceSourceBits = 32;

}  // namespace

ArmSampleManager::ArmSampleManager(const CpuDescriptor& cpu, FlowEngineTable engines)
    : engine_(CpuInfo::GetFamilyId(cpu.cpuId), engines)
{
}

ArmSampleManager::~ArmSampleManager()
{
    // The handle is null until SetDeviceConfigManager has run. Members are torn down after this
    // body, so the engine still has its library, data source and configManager_ while it destroys
    // the handle.
    if (handle_ != nullptr && engine_.Entry().destroy != nullptr)
        engine_.Entry().destroy(handle_);
}

void ArmSampleManager::SetProgramData(DecoderIsaInfo*, CProgramDataSource* programData)
{
    // The pointer is only stored here. The engine receives it in SetDeviceConfigManager, so a
    // source set after that call does not reach the running engine.
    programData_ = programData;
}

// Starts the engine with what Init and SetProgramData have stored, so both come before this call:
// the data source, program data, count and trace id are passed on as they stand at that moment.
void ArmSampleManager::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    if (manager == nullptr) {
        LogDecoderError("ARM Decode: Null Device Config Manager");
        RaiseDecoderError(kErrorNullInput);
    }
    // A second set-up restarts the engine: the handle of the first goes
    // before the decorator it was handed.
    if (handle_ != nullptr) {
        engine_.Entry().destroy(handle_);
        handle_ = nullptr;
    }
    // Only the object-file reader knows the image's byte order.
    auto* imageReader = dynamic_cast<CProgramDataSourceCoffIF*>(programData_);
    // A null program source also ends up here with a null byte order, since dynamic_cast turns a
    // null pointer into a null pointer.
    const std::uint8_t* byteOrder = imageReader != nullptr ? imageReader->GetEndianness() : nullptr;
    configManager_ = std::make_unique<DCMWithEndianDecorator>(manager, byteOrder);
    // A null handle is not reported here; SeekRead checks for it and raises the engine library
    // error on the first read.
    handle_ = engine_.Entry().init(dataSource_, programData_, configManager_.get(), setUpCount_, traceId_);
}

void ArmSampleManager::Init(CDecodeRouterIF*, CDecodeRouterIF*, CDataSourceBillow* dataSource, CBinFmtr* columnTable,
                            DecoderConfiguration*, CpuInfo* cpuInfo, int count)
{
    if (dataSource == nullptr) {
        LogDecoderError("ARM Decode: Null trace data source");
        RaiseDecoderError(kErrorNullInput);
    }
    if (cpuInfo == nullptr) {
        LogDecoderError("ARM Decode: Null Cpu Config");
        RaiseDecoderError(kErrorNullInput);
    }
    columnTable_ = columnTable;
    dataSource_ = dataSource;
    setUpCount_ = static_cast<std::uint32_t>(count);
    pendingCount_ = 0;
    endOfHistory_ = false;
    // A CPU without an ATB id gets trace id 0, for the data source as well as for the engine.
    traceId_ = FindAtbId(*cpuInfo).value_or(0);
    dataSource_->Init(kTraceSourceBits, traceId_);
}

// The engine handle and the sample array are kept. With stamp and position counter at 0, the next
// ConvertHistory fetches a new look-ahead record and treats its page as the start of the
// recording.
void ArmSampleManager::Reset()
{
    endOfHistory_ = false;
    historyValueA_ = 0;
    lastRecordStamp_ = 0;
    sampleBase_ = 0;
    pendingCount_ = 0;
    positionCounter_ = 0;
}

bool ArmSampleManager::GetParameter(const std::string& name, TracePropertyValue& value)
{
    // The "NONE" answer is written before the name is checked, so the caller's value is
    // overwritten even when the result is false.
    value = TracePropertyValue{0, "NONE", 0};
    if (name != "Decoder_Type")
        return false;
    value = TracePropertyValue{TracePropertyValue::kNumber, "Decoder_Type", 2};
    return true;
}

// Hands samples from outputCursor_ to the column table; count is the caller's remaining demand and
// shrinks by what was taken. With 100 available, a count of 250 and a table that takes 60, 40 stay
// pending and count becomes 190.
void ArmSampleManager::OutputSamples(std::uint32_t available, std::uint32_t& count)
{
    std::uint32_t taken = 0;
    // Without a column table nothing is taken, so all available samples stay pending and the loop
    // in SeekRead ends.
    if (available > 0 && columnTable_ != nullptr)
        columnTable_->FormatSamples(available, outputCursor_, &taken);
    taken = std::min({taken, available, count});
    outputCursor_ += taken;
    pendingCount_ = available - taken;
    count -= taken;
}

bool ArmSampleManager::SeekRead(eTraceSeek seekKind, unsigned, TracePosition position, unsigned count)
{
    LogDecoderMessage("ARM Decode: Entering SeekRead().");
    if (handle_ == nullptr) {
        LogDecoderError("ARM Decode: Could not load ETM decode engine");
        RaiseDecoderError(kErrorEngineLibrary);
    }
    if (seekKind == eTraceSeekPercentage) {
        LogDecoderError("ARM Decode: eTraceSeekPercentage not supported.");
        RaiseDecoderError(kErrorUnsupportedSeek);
    }
    // A next-page read keeps the pending samples and goes on where the engine stands. Any other
    // seek drops them, but only a start seek asks the engine for its history values again; the
    // rest reuse the stored ones.
    if (seekKind != eTraceSeekNextPage) {
        if (seekKind == eTraceSeekStart) {
            if (engine_.Entry().getHistInfo(handle_, &historyValueA_, &historyValueB_) != 1) {
                LogDecoderError("ARM Decode: ETM engine returned error in getting history info.");
                RaiseDecoderError(kErrorHistoryInfo);
            }
            runningCycles_ = 0;
            endOfHistory_ = false;
        }
        enterCount_ = historyValueB_;
        pendingCount_ = 0;
    }
    LogDecoderMessage("ARM Decode: Entering SeekRead(). Preprocess is done");
    // For a position seek, sampleOffset samples are decoded and dropped before output begins.
    std::uint32_t skip = seekKind == eTraceSeekTPos ? position.sampleOffset : 0;
    std::uint32_t wanted = count;
    if (pendingCount_ > 0) {
        LogDecoderMessage("ARM Decode: SeekRead(). OutputSamples: %d", pendingCount_);
        OutputSamples(pendingCount_, wanted);
    }
    // A page is decoded over the array only once every sample of the last
    // one is out: samples the column table had no room for wait for the
    // next read.
    while (wanted != 0 && !endOfHistory_ && pendingCount_ == 0) {
        LogDecoderMessage("ARM Decode: SeekRead(). Calling DecompressPage: SeekPosition = %d; Tpos = %d",
                          static_cast<int>(seekKind), position.sampleNumber);
        const std::uint32_t decoded = DecompressPage(seekKind, position, wanted);
        LogDecoderMessage("ARM Decode: SeekRead(). return from DecompressPage: SamplesDecoded = %d", decoded);
        // The skip may span pages. With an offset of 15 and a count of 10, the first page of 10 is
        // dropped whole, the second drops 5 and puts out 5, and a third page decodes the last 5.
        const std::uint32_t skipped = std::min(skip, decoded);
        skip -= skipped;
        // Set again for every page, because decoding may have grown samples_ and moved its
        // storage.
        outputCursor_ = samples_.data() + skipped;
        const std::uint32_t before = wanted;
        OutputSamples(decoded - skipped, wanted);
        LogDecoderMessage(
            "ARM Decode: SeekRead(). Done with Output decoded trace Samples: SamplesDecoded = %d; SamplesUsed = %d",
            decoded, before - wanted);
        // Later pages must continue from the first one; repeating a start seek would enter the
        // history again and deliver the same samples.
        seekKind = eTraceSeekNextPage;
    }
    LogDecoderMessage("ARM Decode: Exit SeekRead().");
    return true;
}

std::uint32_t ArmSampleManager::DecompressPage(eTraceSeek seekKind, const TracePosition& position,
                                               std::uint32_t limit)
{
    // Zeroing both values is what makes ConvertHistory read its first look-ahead record and mark
    // sample 0 as the start. A position seek to another sample number leaves the engine where it
    // is.
    if (seekKind == eTraceSeekStart || (seekKind == eTraceSeekTPos && position.sampleNumber == 0)) {
        lastRecordStamp_ = 0;
        positionCounter_ = 0;
        if (engine_.Entry().getHistEnter(handle_, historyValueA_, enterCount_) != 1)
            LogDecoderError("ARM Decode: ETM engine returned error in entering history info.");
    }
    return ConvertHistory(limit);
}

std::uint32_t ArmSampleManager::ReadEtmControl()
{
    TracePropertyValue value;
    // Without a manager or the property the result is 0, which the conversion reads as no
    // cycle-accurate trace and no traced data addresses or values.
    if (configManager_ == nullptr || !configManager_->GetProperty("ETMControl", value))
        return 0;
    return value.number;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
