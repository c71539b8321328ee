#include <vector>

#include "chip_id_lookup.h"
#include "session_config_manager.h"
#include "session_device.h"

namespace EvxTrace {

namespace {

const DeviceConfigManager_t::PropertyRow kStmProperties[] = {
    {"Instruction_Compress", 52, "0"},
    {"Data_Compress", 53, "0"},
    {"STM_data_flip", 40, "0"},
    {"HEAD_Present_0", 34, "0"},
    {"HEAD_Pointer_0", 36, "0"},
    {"HEAD_Present_1", 35, "0"},
    {"HEAD_Pointer_1", 37, "0"},
    {"STM_Buffer_Wrapped", 15, "0"},
    {"ZEL_Protocol", 21, "0"},
    {"STM_RIVO_fprocess_clock_hz", 22, "0"},
    {"STM_RIVO_target_pins", 42, "0"},
    {"Needs_Preprocess", 39, "0"},
    {"STM_STP_Version", 38, "0"},
    {"STM_ATB_Id", 24, "0"},
    {"STM_LumenToolsLib_Import", 43, "0"},
    {"STP_Global_Timestamp", 68, "0"},
    {"STP_Split_Gray_Timestamp", 69, "0"},
    {"ClockRate", 22, "0"},
    {"ZeroSupress", 70, "0"},
    {"Protocol", 66, "0"},
    {"ATBID", 24, "0"},
};

// The catalogue id of the bus-traffic monitor's masters.
constexpr int kBusWatchMasterId = 67;

}  // namespace

DeviceConfigManagerStm_t* DeviceConfigManagerStm_t::Construct(IDeviceSession_t* device, const std::string& cpuName,
                                                              const std::string& receiverName, std::string& error)
{
    return ConstructManager<DeviceConfigManagerStm_t>(device, cpuName, receiverName, error);
}

DeviceConfigManagerStm_t::DeviceConfigManagerStm_t(IDeviceSession_t* device, const std::string& cpuName,
                                                   const std::string& receiverName)
    : DeviceConfigManager_t(device, cpuName, receiverName, ConfigFile::kSystemTraceConfig)
{
    AddProperties(kStmProperties);
    Qx::Kel::Trace::CChipIdLookup* identifier = device_->GetChipIdLookup();
    Qx::Kel::Trace::ChipIdEntry* source = identifier != nullptr ? identifier->FindEntry(cpuName_) : nullptr;
    Qx::Kel::Trace::ChipIdEntry* busWatch = source != nullptr ? source->FindModule("MOD_BUSWATCH0") : nullptr;
    if (busWatch == nullptr) {
        return;
    }
    std::vector<Qx::Kel::Trace::ChipIdItem*> masters;
    busWatch->GetPropertyItems(masters, "masterid.proc");
    for (Qx::Kel::Trace::ChipIdItem* master : masters) {
        std::string name;
        master->GetKey(name);
        AddProperty("BWT2_" + name, kBusWatchMasterId);
    }
}

DeviceConfigManagerStm_t::~DeviceConfigManagerStm_t() = default;

std::string DeviceConfigManagerStm_t::GetDefaultValue(const std::string& name)
{
    return DefaultOf(kStmProperties, name);
}

}  // namespace EvxTrace
