// The decoder object's set-up calls, state checks and the operations it
// forwards to the column table and the sample manager. Configuration is in
// decoder_configure.cpp, reading in decoder_seek_read.cpp, files in
// decoder_files.cpp.
#include "decoder_main.h"

#include "decoder_errors.h"
#include "decoder_library_hooks.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// What a configuration code changes: a flag of the decoder configuration,
// or the mode when `flag` is null.
struct ConfigurationCode {
    unsigned code;
    std::uint8_t DecoderConfiguration::*flag;
    std::uint8_t flagValue;
    int mode;
};

constexpr ConfigurationCode kConfigurationCodes[] = {
    {0x1006, &DecoderConfiguration::firstFlag, 0, 0},
    {0x1007, &DecoderConfiguration::firstFlag, 1, 0},
    {0x1008, &DecoderConfiguration::startMarker, 1, 0},
    {0x1009, &DecoderConfiguration::startMarker, 0, 0},
    {0x1010, nullptr, 0, 1},
    {0x1011, nullptr, 0, 2},
    {0x1012, nullptr, 0, 0},
    {0x1020, &DecoderConfiguration::secondFlag, 1, 0},
    {0x1021, &DecoderConfiguration::secondFlag, 0, 0},
    {0x1030, &DecoderConfiguration::fourthFlag, 1, 0},
    {0x1031, &DecoderConfiguration::fourthFlag, 0, 0},
};

// A value whose key has no column table is a code byte of the error table.
const char* CodeByteText(const void* value)
{
    return DecoderErrorText(value != nullptr ? *static_cast<const std::uint8_t*>(value) : kErrorOutOfRange);
}

}  // namespace

Main::Main() : configuration_(std::make_unique<DecoderConfiguration>()) {}

Main::~Main()
{
    protocolManager_.reset();
    FreeSampleManager();
    ReleaseIsaInfo();
    columnTable_.reset();
    cpuInfo_.reset();
    configuration_.reset();
}

void Main::RequireState(std::uint32_t bits) const
{
    const std::uint32_t missing = bits & ~state_;
    if ((missing & kInitialized) != 0) {
        RaiseDecoderError(kErrorNotInitialized);
    }
    if ((missing & kConfigured) != 0) {
        // What stopped the configuration says more than that it is missing.
        if (loadFailure_) {
            throw Lumen::lumenToolsError(loadFailure_->text, loadFailure_->severity);
        }
        RaiseDecoderError(kErrorNotConfigured);
    }
    if ((missing & kColumnsAdded) != 0) {
        RaiseDecoderError(kErrorNoColumns);
    }
}

Decoder& Main::ConfiguredSampleManager()
{
    RequireState(kInitialized | kConfigured);
    if (sampleManager_ == nullptr) {
        RaiseDecoderError(kErrorNotConfigured);
    }
    return *sampleManager_;
}

void Main::Init(const CpuDescriptor* cpu, CDataSourceBillow* dataSource, CProgramDataSource* programData,
                bool savedFileMode)
{
    if (cpu == nullptr) {
        RaiseDecoderError(kErrorNoCpu);
    }
    cpu_ = *cpu;
    savedFileMode_ = savedFileMode;
    dataSource_ = dataSource;
    programData_ = programData;
    totalSamples_ = 0;
    if (dataSource_ != nullptr) {
        dataSource_->GetNumSamples(&totalSamples_);
    }
    LogDecoderMessage("Trace Decoder: Init\nInput:    CPU=%i\n       Si Rev=%i\n",
                      static_cast<int>(CpuInfo::GetFamilyId(cpu_.cpuId)), static_cast<int>(cpu_.kind));
    state_ = kInitialized;
    loadFailure_.reset();
}

void Main::InitConfiguration(const unsigned* code)
{
    if (code == nullptr) {
        return;
    }
    for (const ConfigurationCode& entry : kConfigurationCodes) {
        if (entry.code != *code) {
            continue;
        }
        if (entry.flag != nullptr) {
            (*configuration_).*entry.flag = entry.flagValue;
        } else {
            configuration_->mode = entry.mode;
        }
        return;
    }
}

void Main::InitDeviceConfigManager(CDeviceConfigManager* manager)
{
    LogDecoderMessage("Trace Decoder: Init Device Config Manager");
    if (manager == nullptr) {
        return;
    }
    configManager_ = manager;
    if (savedFileMode_) {
        return;
    }
    // A configuration needs the CPU and the data source that Init gives.
    RequireState(kInitialized);
    Configure();
}

void Main::SetChipIdLookup(CChipIdLookup* lookup)
{
    chipIdLookup_ = lookup;
}

void Main::GetNumberOfColumns(int* count)
{
    RequireState(kInitialized);
    *count = 0;
    if (columnTable_ != nullptr) {
        columnTable_->GetColumnCount(count);
    }
}

void Main::GetColumnInfo(int column, int* inputCode, int* bitSize, bool* isText, std::string& name,
                         std::string& shortName, std::string& description)
{
    RequireState(kInitialized);
    if (columnTable_ == nullptr) {
        RaiseDecoderError(kErrorColumnNumber);
    }
    std::int32_t input = 0;
    std::uint32_t bits = 0;
    columnTable_->GetColumnInfo(column, &input, &bits, isText, name, shortName, description);
    *inputCode = input;
    *bitSize = static_cast<int>(bits);
}

void Main::GetColumnByteSize(unsigned bitSize, int* bytes)
{
    *bytes = static_cast<int>(ColumnByteSize(bitSize));
}

void Main::AddColumn(int column, bool asText)
{
    RequireState(kInitialized);
    if (columnTable_ == nullptr) {
        RaiseDecoderError(kErrorColumnNumber);
    }
    columnTable_->AddColumn(column, asText);
    state_ |= kColumnsAdded;
}

void Main::GetAddedColumnIndexes(int* count, int* columns)
{
    RequireState(kInitialized);
    *count = 0;
    if (columnTable_ != nullptr) {
        columnTable_->GetAddedColumnIndexes(count, columns);
    }
}

void Main::GetColumnMask(int column, bool* needsMask, std::uint64_t* mask)
{
    RequireState(kInitialized);
    if (columnTable_ == nullptr) {
        RaiseDecoderError(kErrorColumnNumber);
    }
    columnTable_->GetColumnMask(column, needsMask, mask);
}

void Main::GetValueTextAndDescription(int key, const void* value, std::string& text, std::string& description)
{
    GetValueText(key, value, text);
    // Without a column table the description is left as it is.
    if (columnTable_ != nullptr) {
        columnTable_->GetValueDescription(key, value, description);
    }
}

void Main::GetValueText(int key, const void* value, std::string& text)
{
    if (columnTable_ == nullptr) {
        text = CodeByteText(value);
        return;
    }
    RequireState(kInitialized);
    columnTable_->GetValueText(key, value, text);
}

void Main::GetValueDescription(int key, const void* value, std::string& description)
{
    if (columnTable_ == nullptr) {
        description = CodeByteText(value);
        return;
    }
    RequireState(kInitialized);
    columnTable_->GetValueDescription(key, value, description);
}

void Main::PreprocessTraceData()
{
    LogDecoderMessage("Trace Decoder: PreprocessTraceData start");
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    ConfiguredSampleManager().Preprocess(&first, &last);
    LogDecoderMessage("Trace Decoder: PreprocessTraceData end");
}

void Main::PreprocessTraceDataGetTimeStampRange(std::uint64_t* first, std::uint64_t* last)
{
    LogDecoderMessage("Trace Decoder: PreprocessTraceDataGetTimeStampRange");
    ConfiguredSampleManager().Preprocess(first, last);
}

void Main::ForwardToSampleManager(std::string& text)
{
    ConfiguredSampleManager().GetInfoText(text);
}

CFileCompanion* Main::GetOverlayInfo()
{
    return sampleManager_ != nullptr ? sampleManager_->GetFileCompanion() : nullptr;
}

void* Main::GetPreprocessedData()
{
    return ConfiguredSampleManager().GetPreprocessResult();
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
