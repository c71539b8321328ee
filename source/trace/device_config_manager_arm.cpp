#include "session_config_manager.h"

namespace EvxTrace {

namespace {

// The ETM defaults are register values in decimal: 0x411CF312 (ETM id),
// 0x1000 (control), 0x8D294004 and 0x34C01AC2 (the configuration codes).
const DeviceConfigManager_t::PropertyRow kArmProperties[] = {
    {"TargetMemoryAccessSize", 9, "2"},
    {"Device Clock Frequency", 22, "0.0"},
    {"TargetEndianity", 10, "1"},
    {"TargetIsArmMode", 50, "1"},
    {"TargetIsThumbMode", 51, "0"},
    {"ETMPacketSize", 12, "8"},
    {"ETMID", 20, "1092416274"},
    {"ETMDataAccess", 14, "0"},
    {"ETMIsBufferWrapped", 15, "0"},
    {"ETMControl", 16, "4096"},
    {"ETMConfigurationCode", 17, "2368290820"},
    {"ETMConfigurationCodeEx", 18, "885004994"},
    {"ETMSyncFreq", 19, "512"},
    {"ETMSignalSize", 13, "0"},
    {"BufferSampleSize", 11, "0"},
    {"ZEL_Protocol", 21, "1"},
    {"ATBID", 24, "0"},
    {"ITM_TSPrescale", 49, "1"},
    {"ARM_WP0COMP", 44, "0"},
    {"ARM_WP1COMP", 45, "0"},
    {"ARM_WP2COMP", 46, "0"},
    {"ARM_WP3COMP", 47, "0"},
    {"Protocol", 66, "0"},
    {"ETMTrcConfigR", 55, "0"},
    {"ETMVTrcIdr0", 56, "0"},
    {"ETMVTrcIdr1", 57, "0"},
    {"ETMVTrcIdr2", 58, "0"},
    {"ETMVTrcIdr8", 59, "0"},
    {"ETMVTrcIdr9", 60, "0"},
    {"ETMVTrcIdr10", 61, "0"},
    {"ETMVTrcIdr11", 62, "0"},
    {"ETMVTrcIdr12", 63, "0"},
    {"ETMVTrcIdr13", 64, "0"},
};

}  // namespace

DeviceConfigManagerArm_t* DeviceConfigManagerArm_t::Construct(IDeviceSession_t* device, const std::string& cpuName,
                                                              const std::string& receiverName, std::string& error)
{
    return ConstructManager<DeviceConfigManagerArm_t>(device, cpuName, receiverName, error);
}

DeviceConfigManagerArm_t::DeviceConfigManagerArm_t(IDeviceSession_t* device, const std::string& cpuName,
                                                   const std::string& receiverName)
    : DeviceConfigManager_t(device, cpuName, receiverName, ConfigFile::kArmConfig)
{
    AddProperties(kArmProperties);
}

DeviceConfigManagerArm_t::~DeviceConfigManagerArm_t() = default;

std::string DeviceConfigManagerArm_t::GetDefaultValue(const std::string& name)
{
    return DefaultOf(kArmProperties, name);
}

}  // namespace EvxTrace
