// The system-trace configuration manager of the SystraceDeviceConfigManager
// library: the settings of stm_trace_settings.h and the three use-case
// records, kept in the CPU's live settings file ("<cpu>-STMCfg.txt.dcm", "/"
// becoming "-") and other ".dcm" files of the per-user settings folder, in
// explicit configuration files, in the "SYSSTREAMDECODERINFO" section of a
// trace data file (with "DEVID" read and "DCM_COMMON" beside it), and read
// from the live channel driver's attributes.
#pragma once

#include <cstdint>
#include <string>

#include "device_config_manager_common.h"
#include "stm_trace_settings.h"
#include "systrace_device_config_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;

class SystraceDeviceConfigManagerImpl : public DeviceConfigManagerBase<SystraceDeviceConfigManager> {
public:
    // Without a CPU record the manager keeps "STM_Config.txt" as its file
    // and reads nothing; with one it reads the CPU's live settings file when
    // there is one.
    SystraceDeviceConfigManagerImpl(const char* const* cpuRecord, CChipIdLookup* identifier);

    // Reads the live settings file, joins the live system and reads the
    // eleven channel attributes of the CPU's driver, then saves the live
    // settings file. False only when no channel server can be joined.
    bool LoadConfigurationLive() override;
    // Kind 0: "DCM_COMMON", then "DEVID" and "SYSSTREAMDECODERINFO" of the
    // trace data file; 1: a ".dcm" file of the settings folder (".dcm" added
    // unless the path holds it); 4: the file at the path as given, after
    // which ReloadLiveConfiguration does nothing. Other kinds: false.
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override;
    // Kind 0: "DCM_COMMON", then "SYSSTREAMDECODERINFO" appended to the trace
    // data file; 1, 2 and 4: the name and ".dcm" in the settings folder,
    // after the chip-identification object saved its own (kind 4). Other
    // kinds: false.
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override;
    // False, logged, with the record untouched for an empty or unknown key.
    bool GetProperty(const std::string& key, TracePropertyValue& value) override;
    // The last load or save error; a later success does not clear it.
    std::string GetLastError() override { return lastError_; }
    bool SetTraceProperty(const std::string& key, const TracePropertyValue& value) override;

    void SaveLiveConfiguration() override;
    void ReloadLiveConfiguration() override;
    UsecaseRecord* GetStatisticsUsecases() override { return &statistics_; }
    BWUsecaseRecord* GetBusWatchUsecases() override { return &busWatch_; }
    PMIUsecaseRecord* GetPowerClockUsecases() override { return &powerClock_; }

    // The file LoadConfigurationLive reads first.
    const std::string& ConfigurationFileName() const { return fileName_; }

private:
    // "<cpu>-STMCfg.txt", "/" becoming "-".
    std::string LiveFileName() const;

    bool LoadSettingsFile(const std::string& name);
    bool LoadSTMConfiguration(const std::string& path);
    bool SaveSTMConfigurationLive(const std::string& path);
    // Each record emptied and read anew from the text; a load from a trace
    // data file ends live reloads once the statistics counters are read.
    void ReplaceUsecases(const std::string& usecaseText, bool endLiveReloadAfterStatistics);

    // The trace-data-file sections (decoder_info_sections.cpp).
    bool LoadDecoderInfoSections(const std::string& file);
    bool SaveDecoderInfoSection(const std::string& file);

    // The channel attributes (live_attributes.cpp).
    void ReadLiveAttributes(CChannelDriver& driver);

    std::string lastError_;
    StmTraceSettings settings_;
    // The driver of the CPU's channel; the channel server's.
    CChannelDriver* channelDriver_ = nullptr;
    UsecaseRecord statistics_;
    BWUsecaseRecord busWatch_;
    PMIUsecaseRecord powerClock_;
    bool liveReload_ = true;
    bool hasCpu_;
    std::string fileName_ = "STM_Config.txt";
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
