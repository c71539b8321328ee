#include "decoder_testing/map_config_manager.h"

namespace DecoderTesting {

namespace {

constexpr std::uint32_t kTextValue = 6;

}  // namespace

void MapConfigManager::SetText(const std::string& key, const std::string& text)
{
    properties_[key] = TracePropertyValue{kTextValue, text, 0};
}

void MapConfigManager::SetCpu(std::uint32_t cpuId, std::uint32_t siliconRevision, std::string name, bool answers)
{
    cpuId_ = cpuId;
    siliconRevision_ = siliconRevision;
    cpuName_ = std::move(name);
    cpuAnswers_ = answers;
}

void MapConfigManager::SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* events)
{
    Record(events != nullptr ? "SetDeviceConfigEvents" : "SetDeviceConfigEvents null");
}

bool MapConfigManager::GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName)
{
    if (!cpuAnswers_) {
        return false;
    }
    *cpuId = cpuId_;
    *siliconRevision = siliconRevision_;
    cpuName = cpuName_;
    return true;
}

bool MapConfigManager::LoadConfigurationLive()
{
    Record("LoadConfigurationLive");
    return true;
}

bool MapConfigManager::LoadConfiguration(const std::string& file, std::int32_t kind)
{
    Record("LoadConfiguration " + file + " " + std::to_string(kind));
    return true;
}

bool MapConfigManager::SaveConfiguration(const std::string& file, std::int32_t kind)
{
    Record("SaveConfiguration " + file + " " + std::to_string(kind));
    return true;
}

bool MapConfigManager::GetProperty(const std::string& key, TracePropertyValue& value)
{
    const auto found = properties_.find(key);
    if (found == properties_.end()) {
        return false;
    }
    value = found->second;
    return true;
}

bool MapConfigManager::GetOutFile(const std::string& cpuName, std::string&)
{
    Record("GetOutFile " + cpuName);
    return false;
}

bool MapConfigManager::SetTraceProperty(const std::string& name, const TracePropertyValue& value)
{
    Record("SetTraceProperty " + name);
    properties_[name] = value;
    return true;
}

}  // namespace DecoderTesting
