// The supported device of a trace-file session: the recorded CPUs it
// registers with the platform and the file's decoder and configuration
// settings, which answer for the traced CPU.
#include <cerrno>
#include <cstdlib>

#include "device_id_section.h"
#include "device_numbers.h"
#include "device_supported.h"
#include "platform_log.h"
#include "session_base.h"

namespace EvxTrace {

namespace {

// The address a recorded processor is registered with: the file keeps none.
constexpr uint64_t kRecordedProcessorAddress = 9;

// A setting that holds a plain unsigned decimal number.
bool ReadDecimalSetting(const ConfigFile::DeviceConfigSettings_t& settings, const char* name, uint32_t& number)
{
    const auto found = settings.find(name);
    if (found == settings.end() || found->second.empty() || found->second.find('-') != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(found->second.c_str(), &end, 10);
    if (errno != 0 || end == found->second.c_str() || *end != '\0' || value > UINT32_MAX) {
        return false;
    }
    number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

ConfigFile::ConfigType DeviceSupported_t::ConfigSectionFor(uint32_t cpuFamily, uint32_t cpuSubfamily)
{
    if (cpuFamily == CPU_FAMILY_DSP) {
        return ConfigFile::kDspConfig;
    }
    if (cpuFamily == CPU_FAMILY_ARM && cpuSubfamily == CPU_SUBFAMILY_SYSTRACE) {
        return ConfigFile::kSystemTraceConfig;
    }
    return ConfigFile::kArmConfig;
}

bool DeviceSupported_t::initialize_from_file(std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceSupported_t::initialize_from_file";
    const std::string file = session_->GetSessionFile();
    if (!ConfigFile::QxTrace_t(file, ConfigFile::kFormattedCompressed).Load(traceHeader_, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return false;
    }
    ConfigFile::DeviceIdRecord_t record;
    if (!ConfigFile::ChipIdLookup_t(file, ConfigFile::kFormattedCompressed).Load(record, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        return false;
    }
    RegisterGlobalComponent(traceHeader_.cpuName, "", CpuNumberToProcessorId(traceHeader_.cpuId), 0, 0, 0);
    for (const ConfigFile::ProcessorEntry_t& processor : record.processors) {
        if (processor.deviceName == name_) {
            RegisterGlobalComponent(processor.processorName, processor.processorText, processor.processorId,
                                    processor.processorIndex, kRecordedProcessorAddress, processor.traceId);
        }
    }
    std::string sectionError;
    decodeSettingsLoaded_ =
        ConfigFile::TraceDecode_t(file, ConfigFile::kFormattedCompressed).Load(decodeSettings_, sectionError);
    if (!decodeSettingsLoaded_) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Could not load trace decoder configuration: %s",
                     sectionError.c_str());
    }
    sectionError.clear();
    const ConfigFile::ConfigType section = ConfigSectionFor(traceHeader_.cpuFamily, traceHeader_.cpuSubfamily);
    if (!ConfigFile::DeviceConfig_t(file, ConfigFile::kFormattedCompressed, section)
             .Load(configSettings_, sectionError)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Could not load device config seciont: %s", sectionError.c_str());
    }
    return true;
}

bool DeviceSupported_t::is_tracing_cpu(const std::string& cpu)
{
    if (live_) {
        return false;
    }
    if (cpu == traceHeader_.cpuName) {
        return true;
    }
    std::string local;
    std::string tracedLocal;
    GetLocalName(cpu, local);
    GetLocalName(traceHeader_.cpuName, tracedLocal);
    if (!local.empty() && local == tracedLocal) {
        return true;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceSupported_t::is_tracing_cpu", "%s is not tracing cpu",
                 cpu.c_str());
    return false;
}

bool DeviceSupported_t::RecordedAtId(uint32_t& atbId) const
{
    if (decodeSettingsLoaded_) {
        atbId = decodeSettings_.atbId;
        return true;
    }
    return ReadDecimalSetting(configSettings_, "STM_ATB_Id", atbId) ||
           ReadDecimalSetting(configSettings_, "ATBID", atbId);
}

}  // namespace EvxTrace
