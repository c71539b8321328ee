#include "q4x_device_cfg_mgr.h"

#include <fstream>
#include <iterator>
#include <new>
#include <optional>

#include "TdfFile.h"
#include "channel_server.h"
#include "config_manager_log.h"
#include "emucd.h"
#include "lumenToolsError.h"
#include "platform/filesystem.h"
#include "receiver_plugin.h"
#include "section_text.h"
#include "settings_folder.h"
#include "uString.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kInvalidPropertyName = "Invalide property name";
constexpr const char* kFailedToOpenFile = "Failed to open file";
constexpr const char* kSection = "EVXCONFIG";
constexpr std::uint32_t kSectionVersion = 2;
constexpr std::uint32_t kFirstSectionVersion = 1;
constexpr const char* kZelSource = "ZEL Source";
// The attribute type of a flag ("0" or "1").
constexpr std::int32_t kFlagAttribute = 0;

// The name of a file in the settings folder as the CPU's name and the saves
// form it: "/" becomes "-" and " " "_".
std::string SettingsFileName(std::string name)
{
    QX_KEL::uString::Replace(name, "/", "-");
    QX_KEL::uString::Replace(name, " ", "_");
    return name;
}

}  // namespace

Q4xDeviceCfgMgr::Q4xDeviceCfgMgr(const char* const* cpuRecord, CChipIdLookup* identifier)
    : DeviceConfigManagerBase(cpuRecord, identifier)
{
    LoadConfiguration(SettingsFileName(CpuName()) + "-TCfg.txt", kFormattedUncompressed);
}

Q4xDeviceCfgMgr::~Q4xDeviceCfgMgr()
{
    if (channelServer_ == nullptr) {
        return;
    }
    try {
        const auto disconnect =
            channelDriverLibrary_.GetFunction<DisconnectChannelServerFunction>(kDisconnectChannelServer);
        if (disconnect != nullptr) {
            LogConfigManagerMessage("Q4xDeviceCfgMgr: ~Q4xDeviceCfgMgr: Destroy Channel Driver DLL");
            disconnect(channelServer_);
            channelServer_ = nullptr;
            channelDriver_ = nullptr;
        }
    } catch (...) {
        // The manager is going; nothing is left to report the failure to.
    }
}

bool Q4xDeviceCfgMgr::GetProperty(const std::string& key, TracePropertyValue& value)
{
    if (!GetSetting(settings_, key, value)) {
        lastError_ = kInvalidPropertyName;
        return false;
    }
    return true;
}

bool Q4xDeviceCfgMgr::SetTraceProperty(const std::string& key, const TracePropertyValue& value)
{
    if (!SetSetting(settings_, key, value)) {
        lastError_ = kInvalidPropertyName;
        return false;
    }
    return true;
}

bool Q4xDeviceCfgMgr::ConnectChannelDriver()
{
    if (channelServer_ == nullptr) {
        if (!channelDriverLibrary_.FindAndLoad(kChannelDriverLibrary, -1)) {
            lastError_ = "Cannot load channel driver.";
            return false;
        }
        const auto connect = channelDriverLibrary_.GetFunction<ConnectChannelServerFunction>(kConnectChannelServer);
        if (connect == nullptr) {
            lastError_ = "Could not get channel driver proc address.";
            return false;
        }
        channelServer_ = connect();
    }
    // A server already held is asked again for the driver, never connected
    // a second time.
    if (channelServer_ != nullptr) {
        try {
            const std::string cpuName = CpuName();
            channelServer_->GetChannelDriver(cpuName.c_str(), &channelDriver_);
        } catch (...) {
            channelDriver_ = nullptr;
        }
    }
    if (channelDriver_ == nullptr) {
        lastError_ = "Could not connect to channel driver instance.";
        return false;
    }
    return true;
}

bool Q4xDeviceCfgMgr::LoadConfigurationLive()
{
    AttachChannelServer();
    if (channelDriver_ == nullptr && !ConnectChannelDriver()) {
        return false;
    }
    if (!LoadConfiguration(SettingsFileName(CpuName()) + "-TCfg.txt", kFormattedUncompressed)) {
        return false;
    }
    try {
        TraceAttribute attribute{};
        channelDriver_->GetAttribute(kZelSource, attribute);
        if (attribute.type == kFlagAttribute) {
            settings_.zelProtocol = attribute.value != nullptr && std::atol(attribute.value) != 0;
        }
    } catch (...) {
        settings_.zelProtocol = false;
        LogConfigManagerError("Q4xDeviceCfgMgr LoadConfigurationLive: get ZEL_SOURCE failed");
    }
    LogConfigManagerMessage("Q4xDeviceCfgMgr: Live m_bZel_Source %s.", settings_.zelProtocol ? "true" : "false");
    return true;
}

bool Q4xDeviceCfgMgr::LoadConfiguration(const std::string& file, std::int32_t kind)
{
    if (file.empty()) {
        return false;
    }
    switch (kind) {
    case kFormattedUncompressed:
    case kConfigSettings:
        return LoadSettingsFile(file);
    case kFormattedCompressed:
        return LoadSection(file);
    default:
        return true;
    }
}

bool Q4xDeviceCfgMgr::SaveConfiguration(const std::string& file, std::int32_t kind)
{
    if (file.empty()) {
        return false;
    }
    switch (kind) {
    case kFormattedUncompressed:
        return SaveSettingsFile(SettingsFileName(file));
    case kUnformattedCompressed:
        return SaveSettingsFile(SettingsFileName(file) + ".dcm");
    case kFormattedCompressed:
        // A trace data file is named by its path.
        return SaveSection(file);
    default:
        lastError_ = "Invalid file type";
        return false;
    }
}

bool Q4xDeviceCfgMgr::LoadSettingsFile(const std::string& name)
{
    std::string path;
    if (!SettingsFilePath(name, path, lastError_)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        lastError_ = kFailedToOpenFile;
        return false;
    }
    LogConfigManagerMessage("Q4xDeviceCfgMgr: Found input file %s ", path.c_str());
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        lastError_ = kFailedToOpenFile;
        return false;
    }
    std::string unknownKey;
    if (!ReadSettingsFile(content, settings_, unknownKey)) {
        lastError_ = kInvalidPropertyName;
        return false;
    }
    return true;
}

bool Q4xDeviceCfgMgr::SaveSettingsFile(const std::string& name)
{
    std::string path;
    if (!SettingsFilePath(name, path, lastError_)) {
        return false;
    }
    const std::optional<Platform::FileReplaceFailure> failure =
        Platform::ReplaceFileContent(path, FormatSettingsFile(settings_));
    if (failure && !failure->opened) {
        lastError_ = kFailedToOpenFile;
        return false;
    }
    LogConfigManagerMessage("Q4xDeviceCfgMgr: Found output file %s ", path.c_str());
    if (failure) {
        lastError_ = "Failed to write file";
        return false;
    }
    return true;
}

bool Q4xDeviceCfgMgr::LoadSection(const std::string& file)
{
    if (!TdfFile::IsTdfFile(file.c_str())) {
        lastError_ = "File is not a trace data file.";
        return false;
    }
    // The version-2 section when it can be read, else the version-1 one.
    for (const std::uint32_t version : {kSectionVersion, kFirstSectionVersion}) {
        try {
            const std::string data = SectionText(file, kSection, version);
            if (version == kSectionVersion) {
                ReadSectionText(data, settings_);
            } else {
                ReadSectionVersion1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), settings_);
            }
            return true;
        } catch (const std::bad_alloc&) {
            lastError_ = "Memory allocation failure";
            return false;
        } catch (const Lumen::lumenToolsErrorIF& error) {
            lastError_ = error.GetErrorText();
        }
    }
    return false;
}

bool Q4xDeviceCfgMgr::SaveSection(const std::string& file)
{
    if (!TdfFile::IsTdfFile(file.c_str())) {
        lastError_ = "File is not a trace data file.";
        return false;
    }
    try {
        AppendSectionText(file, kSection, kSectionVersion, FormatSectionText(settings_));
    } catch (const Lumen::lumenToolsErrorIF& error) {
        lastError_ = error.GetErrorText();
        return false;
    }
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
