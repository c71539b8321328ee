#include "session_config_manager.h"

namespace EvxTrace {

namespace {

const DeviceConfigManager_t::PropertyRow kDspProperties[] = {
    {"Trace Mode", 0, "0"},
    {"CEMU Status", 1, "0"},
    {"Encoding Mode", 2, "0"},
    {"Number of XEG", 3, "0"},
    {"Event Bit0", 4, "L1P Stalls:(L1P Miss)"},
    {"Event Bit1", 5, "L1D Stalls:(L1D Read Miss)"},
    {"Event Bit2", 6, "L1D Stalls:(L1D Write Buf Full)"},
    {"Event Bit3", 7, "CPU Stalls:(CPU Pipeline)"},
    {"Sync Frequency", 8, "0"},
    {"Memory Mode", 9, "0"},
    {"ZEL_Protocol", 21, "0"},
    {"ATBID", 24, "0"},
    {"Protocol", 66, "0"},
};

}  // namespace

DeviceConfigManagerDsp_t* DeviceConfigManagerDsp_t::Construct(IDeviceSession_t* device, const std::string& cpuName,
                                                              const std::string& receiverName, std::string& error)
{
    return ConstructManager<DeviceConfigManagerDsp_t>(device, cpuName, receiverName, error);
}

DeviceConfigManagerDsp_t::DeviceConfigManagerDsp_t(IDeviceSession_t* device, const std::string& cpuName,
                                                   const std::string& receiverName)
    : DeviceConfigManager_t(device, cpuName, receiverName, ConfigFile::kDspConfig)
{
    AddProperties(kDspProperties);
}

DeviceConfigManagerDsp_t::~DeviceConfigManagerDsp_t() = default;

std::string DeviceConfigManagerDsp_t::GetDefaultValue(const std::string& name)
{
    return DefaultOf(kDspProperties, name);
}

}  // namespace EvxTrace
