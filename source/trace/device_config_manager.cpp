#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform_log.h"
#include "session_config_manager.h"
#include "session_device.h"
#include "trace_route.h"

namespace EvxTrace {

namespace {

constexpr const char* kClass = "EvxTrace::DeviceConfigManager_t";

// The property kinds GetProperty gives.
constexpr std::uint32_t kSignedKind = 1;
constexpr std::uint32_t kUnsignedKind = 2;
constexpr std::uint32_t kBooleanKind = 5;
constexpr std::uint32_t kTextKind = 6;

// The whole text as a decimal number in [low, high]; false for anything else.
bool ReadSigned(const std::string& text, long long low, long long high, long long& number)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    number = value;
    return true;
}

bool ReadUnsigned(const std::string& text, unsigned long long high, unsigned long long& number)
{
    if (text.empty() || text.find('-') != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > high) {
        return false;
    }
    number = value;
    return true;
}

// The record's kind and number for the attribute's type; an unreadable
// number leaves the record's number as it was.
void FillProperty(int32_t attributeType, const std::string& text, TracePropertyValue& value)
{
    long long signedNumber = 0;
    unsigned long long unsignedNumber = 0;
    switch (attributeType) {
    case 0:
        value.kind = kBooleanKind;
        value.number = text == "1" ? 1 : 0;
        break;
    case 1:
        value.kind = kSignedKind;
        if (ReadSigned(text, INT32_MIN, INT32_MAX, signedNumber)) {
            value.number = static_cast<std::uint32_t>(signedNumber);
        }
        break;
    case 3:
        value.kind = kSignedKind;
        if (ReadSigned(text, LLONG_MIN, LLONG_MAX, signedNumber)) {
            value.number = static_cast<std::uint32_t>(signedNumber);
        }
        break;
    case 4:
        value.kind = kUnsignedKind;
        if (ReadUnsigned(text, ULLONG_MAX, unsignedNumber)) {
            value.number = static_cast<std::uint32_t>(unsignedNumber);
        }
        break;
    case 5:
        value.kind = kTextKind;
        break;
    default:
        value.kind = kUnsignedKind;
        if (ReadUnsigned(text, UINT32_MAX, unsignedNumber)) {
            value.number = static_cast<std::uint32_t>(unsignedNumber);
        }
        break;
    }
}

}  // namespace

DeviceConfigManager_t::DeviceConfigManager_t(IDeviceSession_t* device, const std::string& cpuName,
                                             const std::string& receiverName, ConfigFile::ConfigType configType)
    : device_(device), cpuName_(cpuName), receiverName_(receiverName), configType_(configType)
{
    if (device_ == nullptr) {
        throw std::runtime_error("Null device pointer");
    }
}

DeviceConfigManager_t::~DeviceConfigManager_t() = default;

void DeviceConfigManager_t::LogConstructFailure(const std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceConfigManager_t::Construct", "%s", error.c_str());
}

void DeviceConfigManager_t::Fail(const std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kClass, "%s", error.c_str());
    error_ = error;
}

void DeviceConfigManager_t::SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* context)
{
    context_ = context;
}

bool DeviceConfigManager_t::GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName)
{
    CpuInfo_t info;
    const bool found = device_->GetCpuInfo(cpuName_, info, error_);
    if (found) {
        error_.clear();
        if (cpuId != nullptr) {
            *cpuId = info.cpuId;
        }
        if (siliconRevision != nullptr) {
            *siliconRevision = info.kind;
        }
        cpuName = info.name != nullptr ? info.name : "";
    }
    return found;
}

bool DeviceConfigManager_t::LoadConfigurationLive()
{
    static constexpr const char* kFunction = "EvxTrace::DeviceConfigManager_t::LoadConfigurationLive";
    for (const auto& property : properties_) {
        const std::string& name = property.first;
        std::string error;
        std::string value;
        int32_t type = 0;
        TraceRoute_t* route = device_->GetTraceRoute(cpuName_, receiverName_, error);
        if (route != nullptr && route->GetTraceAttribute(name, value, type, error)) {
            settings_[name] = value;
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kFunction, "Accessed config setting %s (%s)", name.c_str(),
                         value.c_str());
        } else {
            settings_[name] = GetDefaultValue(name);
            PLATFORM_LOG(PLATFORM_LOG_COMMON, kFunction, "Failed to access config setting %s. Using default value",
                         name.c_str());
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        }
    }
    return true;
}

bool DeviceConfigManager_t::LoadConfiguration(const std::string& path, std::int32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceConfigManager_t::LoadConfiguration";
    PLATFORM_LOG_ENTRY(kFunction);
    error_.clear();
    std::string error;
    TraceRoute_t* route = device_->GetTraceRoute(cpuName_, receiverName_, error);
    if (route == nullptr ||
        !ConfigFile::DeviceConfig_t(path, static_cast<std::uint32_t>(fileType), configType_).Load(settings_, error)) {
        Fail(error);
        return false;
    }
    for (const auto& [name, value] : settings_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Applying config setting %s = %s", name.c_str(),
                     value.c_str());
        std::string writeError;
        if (!route->SetTraceAttribute(name, value, writeError)) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", writeError.c_str());
        }
    }
    return true;
}

bool DeviceConfigManager_t::SaveConfiguration(const std::string& path, std::int32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceConfigManager_t::SaveConfiguration";
    PLATFORM_LOG_ENTRY(kFunction);
    error_.clear();
    for (const auto& [name, value] : settings_) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Saving config setting %s = %s", name.c_str(), value.c_str());
    }
    std::string error;
    const bool saved =
        ConfigFile::DeviceConfig_t(path, static_cast<std::uint32_t>(fileType), configType_).Save(settings_, error);
    if (!saved) {
        Fail(error);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "returns %s", saved ? "success" : "failure");
    return saved;
}

bool DeviceConfigManager_t::GetProperty(const std::string& name, TracePropertyValue& value)
{
    std::string text;
    int32_t type = 0;
    std::string error;
    if (!device_->GetTraceAttribute(cpuName_, receiverName_, name, text, type, error)) {
        Fail(error);
        return false;
    }
    const auto setting = settings_.find(name);
    if (setting != settings_.end()) {
        text = setting->second;
    }
    value.text = text;
    FillProperty(type, text, value);
    error_ = error;
    return true;
}

bool DeviceConfigManager_t::GetOutFile(const std::string&, std::string& path)
{
    path = device_->GetProgramFile(cpuName_);
    return true;
}

std::string DeviceConfigManager_t::GetLastError()
{
    return error_;
}

std::string DeviceConfigManager_t::GetDefaultValue(const std::string&)
{
    return "Unknown";
}

}  // namespace EvxTrace
