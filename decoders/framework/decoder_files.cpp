// The decoder's part in trace data files, and the event-bit names its
// configuration manager keeps.
#include <exception>

#include "chip_id_lookup.h"
#include "data_source.h"
#include "decoder_errors.h"
#include "decoder_main.h"
#include "device_config_manager.h"
#include "lumenToolsError.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Lumen::lumenToolsError;
using Lumen::lumenToolsErrorIF;

bool Uncompressed(std::uint32_t fileType)
{
    return fileType == kTraceFileFormattedUncompressed || fileType == kTraceFileUnformattedUncompressed;
}

}  // namespace

std::optional<std::string> Main::EventBitText(int bit) const
{
    TracePropertyValue property;
    if (configManager_ != nullptr && configManager_->GetProperty("Event Bit" + std::to_string(bit), property)) {
        return property.text;
    }
    return std::nullopt;
}

void Main::GetEventBitNames(std::string& names)
{
    names.clear();
    if (configManager_ == nullptr) {
        return;
    }
    for (int bit = 0; bit < kEventBits; ++bit) {
        names += EventBitText(bit).value_or("");
        if (bit + 1 < kEventBits) {
            names += ";";
        }
    }
}

void Main::LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType)
{
    LogDecoderMessage("Trace Decoder: Load File");
    RequireState(kInitialized);
    if (fileName.empty()) {
        throw lumenToolsError("Empty file name.", lumenToolsErrorIF::Error);
    }
    if (Uncompressed(fileType)) {
        throw lumenToolsError("Loading Uncompressed trace data not supported.", lumenToolsErrorIF::Error);
    }
    loadFailure_.reset();
    try {
        if (dataSource_ != nullptr) {
            dataSource_->LoadFile(fileName, argument, fileType);
        }
        if (chipIdLookup_ != nullptr) {
            chipIdLookup_->LoadConfiguration(fileName, static_cast<std::int32_t>(fileType));
        }
        if (configManager_ != nullptr && !savedFileMode_) {
            configManager_->LoadConfiguration(fileName, static_cast<std::int32_t>(fileType));
        }
        if (savedFileMode_) {
            Configure();
        }
        CFileCompanion* companion = GetOverlayInfo();
        if (companion != nullptr && companion->HasFileData() && !companion->IsLoaded()) {
            companion->LoadFromFile(1, fileName);
        }
    } catch (const lumenToolsErrorIF& error) {
        loadFailure_ = LoadFailure{error.GetErrorText(), error.GetSeverity()};
        throw;
    } catch (const std::exception& error) {
        loadFailure_ = LoadFailure{error.what(), lumenToolsErrorIF::Error};
        throw;
    }
}

void Main::SaveFile(const std::string& fileName, std::uint32_t fileType)
{
    LogDecoderMessage("Trace Decoder: Save File type=%d", static_cast<int>(fileType));
    RequireState(kInitialized);
    if (fileName.empty()) {
        throw lumenToolsError("Empty file name.", lumenToolsErrorIF::Error);
    }
    if (Uncompressed(fileType)) {
        throw lumenToolsError("Saving Uncompressed trace data  not supported.", lumenToolsErrorIF::Error);
    }
    CFileCompanion* companion = GetOverlayInfo();
    if (companion != nullptr && fileType == kTraceFileFormattedCompressed) {
        companion->SaveToFile(1, fileName);
    }
    if (configManager_ != nullptr) {
        if (!savedFileMode_) {
            configManager_->LoadConfigurationLive();
        }
        configManager_->SaveConfiguration(fileName, static_cast<std::int32_t>(fileType));
    }
    if (dataSource_ != nullptr) {
        try {
            dataSource_->SaveFile(fileName, fileType);
        } catch (...) {
            throw lumenToolsError("I/O failed. Channel is not ready or in bad state.", lumenToolsErrorIF::Error);
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
