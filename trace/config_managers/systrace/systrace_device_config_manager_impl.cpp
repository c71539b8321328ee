#include "systrace_device_config_manager_impl.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "channel_server.h"
#include "chip_id_lookup.h"
#include "config_manager_log.h"
#include "configuration_text.h"
#include "cpu_descriptor.h"
#include "platform/filesystem.h"
#include "settings_folder.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kSettingsExtension = ".dcm";
constexpr const char* kFailedToOpenFile = "Failed to open file";

// What a manager made without a CPU record stands on: a record naming no CPU.
const CpuDescriptor kNoCpu{};

}  // namespace

SystraceDeviceConfigManagerImpl::SystraceDeviceConfigManagerImpl(const char* const* cpuRecord,
                                                                 CChipIdLookup* identifier)
    : DeviceConfigManagerBase(cpuRecord != nullptr ? cpuRecord : &kNoCpu.name, identifier),
      hasCpu_(cpuRecord != nullptr)
{
    if (!hasCpu_) {
        return;
    }
    fileName_ = LiveFileName();
    LoadConfiguration(fileName_, kFormattedUncompressed);
}

std::string SystraceDeviceConfigManagerImpl::LiveFileName() const
{
    std::string name = CpuName();
    QX_KEL::uString::Replace(name, "/", "-");
    return name + "-STMCfg.txt";
}

bool SystraceDeviceConfigManagerImpl::GetProperty(const std::string& key, TracePropertyValue& value)
{
    if (!GetSetting(settings_, key, value)) {
        LogConfigManagerError("STM Local DCM: GetProperty failed Proerty Name = %s.", key.c_str());
        return false;
    }
    return true;
}

bool SystraceDeviceConfigManagerImpl::SetTraceProperty(const std::string& key, const TracePropertyValue& value)
{
    return SetSetting(settings_, key, value);
}

bool SystraceDeviceConfigManagerImpl::LoadConfigurationLive()
{
    // The live settings file and its use cases come first; the attributes
    // then override what they read.
    LoadSettingsFile(fileName_);
    if (!AttachChannelServer()) {
        return false;
    }
    if (hasCpu_) {
        // A server that serves no such CPU leaves the pointer as it is, so
        // no driver of an earlier request stays.
        channelDriver_ = nullptr;
        try {
            const std::string cpuName = CpuName();
            ChannelServer()->GetChannelDriver(cpuName.c_str(), &channelDriver_);
        } catch (...) {
            channelDriver_ = nullptr;
            LogConfigManagerError("STM DCM LoadConfigurationLive: get channel driver failed");
        }
    }
    if (channelDriver_ != nullptr) {
        ReadLiveAttributes(*channelDriver_);
    }
    SaveLiveConfiguration();
    return true;
}

bool SystraceDeviceConfigManagerImpl::LoadConfiguration(const std::string& file, std::int32_t kind)
{
    switch (kind) {
    case kFormattedCompressed:
        return LoadCommonSection(file, kind) && LoadDecoderInfoSections(file);
    case kFormattedUncompressed:
        return LoadSettingsFile(file);
    case kConfigSettings:
        liveReload_ = false;
        return LoadSTMConfiguration(file);
    default:
        return false;
    }
}

bool SystraceDeviceConfigManagerImpl::SaveConfiguration(const std::string& file, std::int32_t kind)
{
    switch (kind) {
    case kFormattedCompressed:
        return SaveCommonSection(file, kind) && SaveDecoderInfoSection(file);
    case kFormattedUncompressed:
    case kUnformattedCompressed:
    case kConfigSettings: {
        std::string path;
        if (file.empty() || !SettingsFilePath(file, path, lastError_)) {
            return false;
        }
        if (Identifier() != nullptr) {
            Identifier()->SaveConfiguration(path, kConfigSettings);
        }
        return SaveSTMConfigurationLive(path);
    }
    default:
        return false;
    }
}

void SystraceDeviceConfigManagerImpl::SaveLiveConfiguration()
{
    if (hasCpu_) {
        SaveConfiguration(LiveFileName(), kFormattedUncompressed);
    }
}

void SystraceDeviceConfigManagerImpl::ReloadLiveConfiguration()
{
    if (!liveReload_ || !hasCpu_) {
        return;
    }
    statistics_.Clear(false);
    busWatch_.Clear(false);
    powerClock_.Clear(false);
    LoadConfiguration(LiveFileName(), kFormattedUncompressed);
}

bool SystraceDeviceConfigManagerImpl::LoadSettingsFile(const std::string& name)
{
    std::string path;
    if (name.empty() || !SettingsFilePath(name, path, lastError_)) {
        return false;
    }
    if (path.find(kSettingsExtension) == std::string::npos) {
        path += kSettingsExtension;
    }
    return LoadSTMConfiguration(path);
}

bool SystraceDeviceConfigManagerImpl::LoadSTMConfiguration(const std::string& path)
{
    // A folder opens like a file and reads as an empty one; it is no
    // configuration file.
    std::error_code folderCheck;
    std::ifstream file;
    if (!std::filesystem::is_directory(path, folderCheck)) {
        file.open(path);
    }
    if (!file.is_open()) {
        LogConfigManagerError("STM Device DCM: LoadSTMConfiguration fail to open file: %s", path.c_str());
        lastError_ = kFailedToOpenFile;
        return false;
    }
    std::string usecaseText;
    const bool allKeysRead = ReadConfigurationText(file, settings_, usecaseText);
    ReplaceUsecases(usecaseText, false);
    return allKeysRead;
}

void SystraceDeviceConfigManagerImpl::ReplaceUsecases(const std::string& usecaseText,
                                                      bool endLiveReloadAfterStatistics)
{
    statistics_.Clear(false);
    std::istringstream statisticsText(usecaseText);
    statistics_.Read(statisticsText);
    if (endLiveReloadAfterStatistics) {
        liveReload_ = false;
    }
    busWatch_.Clear(false);
    std::istringstream busWatchText(usecaseText);
    busWatch_.Read(busWatchText);
    powerClock_.Clear(false);
    std::istringstream powerClockText(usecaseText);
    powerClock_.Read(powerClockText);
}

bool SystraceDeviceConfigManagerImpl::SaveSTMConfigurationLive(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    LogConfigManagerMessage("STM Device DCM: SaveSTMConfigurationLive %s", path.c_str());
    const std::optional<Platform::FileReplaceFailure> failure = Platform::ReplaceFileContent(
        path + kSettingsExtension, FormatConfigurationText(settings_, statistics_, busWatch_, powerClock_));
    if (failure && !failure->opened) {
        lastError_ = kFailedToOpenFile;
        return false;
    }
    if (failure) {
        lastError_ = "Failed to write file";
        LogConfigManagerError("STM Device DCM: SaveSTMConfigurationLive fail to write buffer to file");
        return false;
    }
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
