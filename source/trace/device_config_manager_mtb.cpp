#include "session_config_manager.h"

namespace EvxTrace {

namespace {

const DeviceConfigManager_t::PropertyRow kMtbProperties[] = {
    {"Device Clock Frequency", 22, "0.0"},
    {"TargetEndianity", 10, "1"},
    {"TargetIsArmMode", 50, "0"},
    {"TargetIsThumbMode", 51, "1"},
    {"BufferSampleSize", 11, "0"},
    {"BufferWrapped", 15, "0"},
    {"HierarchicalDecode", 65, "0"},
    {"ZEL_Protocol", 21, "0"},
    {"ARM_WP0COMP", 44, "0"},
    {"ARM_WP1COMP", 45, "0"},
    {"ARM_WP2COMP", 46, "0"},
    {"ARM_WP3COMP", 47, "0"},
    {"Protocol", 66, "0"},
    {"ATBID", 24, "0"},
};

}  // namespace

DeviceConfigManagerMtb_t* DeviceConfigManagerMtb_t::Construct(IDeviceSession_t* device, const std::string& cpuName,
                                                              const std::string& receiverName, std::string& error)
{
    return ConstructManager<DeviceConfigManagerMtb_t>(device, cpuName, receiverName, error);
}

DeviceConfigManagerMtb_t::DeviceConfigManagerMtb_t(IDeviceSession_t* device, const std::string& cpuName,
                                                   const std::string& receiverName)
    : DeviceConfigManager_t(device, cpuName, receiverName, ConfigFile::kMicroTraceBufferConfig)
{
    AddProperties(kMtbProperties);
}

DeviceConfigManagerMtb_t::~DeviceConfigManagerMtb_t() = default;

std::string DeviceConfigManagerMtb_t::GetDefaultValue(const std::string& name)
{
    return DefaultOf(kMtbProperties, name);
}

}  // namespace EvxTrace
