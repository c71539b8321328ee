// A system-trace configuration manager for the units' tests: the keys a test
// sets (the units' own keys, which the real manager does not keep) are
// answered from a map; every other call goes to a real manager made by the
// SystraceDeviceConfigManager library, bound by name, so that the use-case
// records are the real ones. The real manager reads and writes its settings
// in the folder QX_TRACE_SETTINGS_DIR names: in a test, the test profile's
// (TestProfile::PublishTraceFolders).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "device_config_manager.h"
#include "systrace_device_config_manager.h"
#include "uDll.h"

namespace DecodeUnitTesting {

class TestSystraceManager : public Qx::Kel::Trace::SystraceDeviceConfigManager {
public:
    // Throws std::runtime_error when the library or a manager cannot be had.
    explicit TestSystraceManager(const char* cpuName);
    ~TestSystraceManager() override;

    TestSystraceManager(const TestSystraceManager&) = delete;
    TestSystraceManager& operator=(const TestSystraceManager&) = delete;

    // Answered by GetProperty ahead of the real manager: a text, a number
    // (kind 2), or not known at all; Remove leaves the key to the real
    // manager again.
    void SetText(const std::string& key, const std::string& text);
    void SetNumber(const std::string& key, std::uint32_t number);
    void SetUnknown(const std::string& key);
    void Remove(const std::string& key);

    // Adds one bus-traffic use case and saves it into the live settings, which
    // the units reload before they read the use cases.
    void AddBusWatchUsecase(std::int32_t sid, std::int32_t sw, std::int32_t cr, std::int32_t df, std::int32_t mode,
                            std::uint32_t displayOptions);
    // Removes every bus-traffic use case, from the live settings as well.
    void ClearBusWatchUsecases();

    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* events) override;
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override;
    bool LoadConfigurationLive() override;
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override;
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override;
    bool GetProperty(const std::string& key, TracePropertyValue& value) override;
    bool GetOutFile(const std::string& cpuName, std::string& path) override;
    std::string GetLastError() override;
    bool SetTraceProperty(const std::string& key, const TracePropertyValue& value) override;
    void SaveLiveConfiguration() override;
    void ReloadLiveConfiguration() override;
    UsecaseRecord* GetStatisticsUsecases() override;
    BWUsecaseRecord* GetBusWatchUsecases() override;
    PMIUsecaseRecord* GetPowerClockUsecases() override;

    // How often the units asked for the bus-traffic use cases.
    int BusWatchListRequests() const { return busWatchListRequests_; }

private:
    std::string cpuName_;
    const char* cpuRecord_;
    QX_KEL::uDll library_;
    Qx::Kel::Trace::DestroyDeviceConfigManagerFunction destroy_ = nullptr;
    Qx::Kel::Trace::SystraceDeviceConfigManager* real_ = nullptr;
    // Null: the key is not known.
    std::map<std::string, std::optional<TracePropertyValue>> answers_;
    int busWatchListRequests_ = 0;
};

}  // namespace DecodeUnitTesting
