#include "decode_pre_processor.h"

#include <sstream>

#include "decoder_records.h"
#include "lumenToolsError.h"
#include "software_message.h"
#include "systrace_device_config_manager.h"
#include "unit_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kChannelOffset = 2;
// The channel byte of a message sent without a channel: only those carry
// meta data.
constexpr std::uint8_t kNoChannel = 0xFF;

constexpr const char* kManagerErrorText =
    "Preprocessor Decoder attempting to process BWT data and received an error when using the Device "
    "Configuration Manager";

// Display-option bit of a bus-traffic use case set from "do".
constexpr std::uint32_t kZeroSuppressionBit = 0;

std::int32_t NumberOf(const std::string& segment, const char* key)
{
    return FieldNumber(FieldValue(segment, key));
}

}  // namespace

CDecodePreProcessor::CDecodePreProcessor()
    // No lines in the frame's places: the unit has no rows to run out of
    // room for, and its errors leave as lumenToolsError.
    : DecodeUnitFrameBase(1, kNoFrameLines, CatalogUse::kBoundAndGivenTheChipIdObject, OtherErrors::kPassOn)
{
}

void CDecodePreProcessor::RegisterColumns(std::vector<ColumnRef>&, std::uint32_t, std::uint32_t* count)
{
    *count = 0;
}

void CDecodePreProcessor::Reset()
{
    auto* manager = dynamic_cast<SystraceDeviceConfigManager*>(Manager());
    if (manager == nullptr) {
        return;
    }
    try {
        manager->ReloadLiveConfiguration();
        if (UsecaseRecord* statistics = manager->GetStatisticsUsecases()) {
            statistics->Clear(true);
        }
        if (BWUsecaseRecord* busWatch = manager->GetBusWatchUsecases()) {
            busWatch->Clear(true);
        }
        manager->SaveLiveConfiguration();
    } catch (...) {
        // A manager that fails keeps what it holds; the decoder's reset goes on.
    }
}

void CDecodePreProcessor::DecodeRecord(std::uint32_t, const std::uint8_t* record, UnitOutput& output)
{
    if (record[kKindOffset] == kRecordMessage && record[kChannelOffset] == kNoChannel) {
        const std::vector<std::string> segments = MessageSegments(record);
        if (!segments.empty()) {
            ApplyMetaData(segments.front());
        }
    }
    output.NoRow();
}

void CDecodePreProcessor::ApplyMetaData(const std::string& segment)
{
    UnitLog::Line(UnitLog::kMessage, 3, "STM Preprocessor: string: %s", segment.c_str());
    if (Manager() == nullptr) {
        return;
    }
    try {
        // Only the system-trace manager keeps use-case lists.
        auto* manager = dynamic_cast<SystraceDeviceConfigManager*>(Manager());
        if (manager == nullptr) {
            return;
        }
        const std::string type = FieldValue(segment, "type");
        if (type == "BWT") {
            AddBusWatchUseCase(*manager, segment);
        } else if (type == "SC") {
            AddStatisticsUseCases(*manager, segment);
        }
    } catch (const Lumen::lumenToolsError& error) {
        UnitLog::Line(UnitLog::kError, 1, "Preprocessor Decoder, caught error: %s ", error.GetErrorText());
        throw;
    } catch (...) {
        UnitLog::Line(UnitLog::kError, 1, "Preprocessor Decoder, caught error.");
        throw Lumen::lumenToolsError(kManagerErrorText, Lumen::lumenToolsError::Error);
    }
}

void CDecodePreProcessor::AddBusWatchUseCase(SystraceDeviceConfigManager& manager, const std::string& segment)
{
    BWUsecaseRecord* list = manager.GetBusWatchUsecases();
    BWUsecaseInfo* entry = list != nullptr ? list->GetTemplate() : nullptr;
    if (entry == nullptr) {
        return;
    }
    entry->SetId(NumberOf(segment, "sid"));
    entry->SetName(FieldValue(segment, "name").c_str());
    entry->SetMode(NumberOf(segment, "mode"));
    entry->SetSw(NumberOf(segment, "sw"));
    entry->SetCr(NumberOf(segment, "cr"));
    entry->SetDf(NumberOf(segment, "df"));
    entry->SetDoBit(kZeroSuppressionBit, NumberOf(segment, "do") != 0);
    list->Add(entry);
    manager.SaveLiveConfiguration();
}

void CDecodePreProcessor::AddStatisticsUseCases(SystraceDeviceConfigManager& manager, const std::string& segment)
{
    const std::string lines = StatisticsLines(segment);
    if (lines.empty()) {
        return;
    }
    UsecaseRecord* list = manager.GetStatisticsUsecases();
    if (list == nullptr) {
        return;
    }
    std::istringstream text(lines);
    list->Read(text);
    manager.SaveLiveConfiguration();
    UnitLog::Line(UnitLog::kMessage, 1, "Preprocessor Decoder SC Meta Data Orig: %s ", segment.c_str());
    UnitLog::Line(UnitLog::kMessage, 1, "Preprocessor Decoder SC Meta Data Packeted: %s ", lines.c_str());
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
