// A configuration manager over a map of properties, for the decoder's tests:
// it answers GetProperty from the map, GetCpuInfo with the CPU a test gives
// it, and records every call that is not a query ("LoadConfigurationLive",
// "LoadConfiguration t.tdf 0", "SaveConfiguration t.tdf 0", ...).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "decoder_testing/call_journal.h"
#include "device_config_manager.h"

namespace DecoderTesting {

class MapConfigManager : public Qx::Kel::Trace::CDeviceConfigManager, public JournalingFake {
public:
    void SetText(const std::string& key, const std::string& text);
    // Answered by GetCpuInfo; answers false when `answers` is false.
    void SetCpu(std::uint32_t cpuId, std::uint32_t siliconRevision, std::string name, bool answers = true);

    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* events) override;
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override;
    bool LoadConfigurationLive() override;
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override;
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override;
    bool GetProperty(const std::string& key, TracePropertyValue& value) override;
    bool GetOutFile(const std::string& cpuName, std::string& path) override;
    std::string GetLastError() override { return ""; }
    bool SetTraceProperty(const std::string& name, const TracePropertyValue& value) override;

private:
    std::map<std::string, TracePropertyValue> properties_;
    std::uint32_t cpuId_ = 0;
    std::uint32_t siliconRevision_ = 0;
    std::string cpuName_;
    bool cpuAnswers_ = true;
};

}  // namespace DecoderTesting
