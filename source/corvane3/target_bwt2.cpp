#include "target_bwt2.h"

#include <cstdint>

#include "EvxPropertyKit.h"
#include "job_manager_interface.h"
#include "platform_log.h"
#include "prop_accessors.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending, device text, counted, own adapter first, text names
// the cell
constexpr CellKind_t kBwt2Kind = {"for BWT2 access", "Internal Error: Null device pointer ", true, false, true};

constexpr const char* kNotConnected = "Bus watch 2 not connected";
constexpr const char* kNoDeviceToEnable = "Unable to collect analysis options to program Bus watch 2 (device = null).";
constexpr const char* kNoDeviceToDisable = "Unable to disable BWT2 probe (device = null).";
constexpr const char* kNotConnectedToDisable = "Unable to disable BWT2 probe. Bus watch 2 not connected";

// The default: the whole address space, no attribute, mode not chosen.
constexpr uint32_t kDefaultSamplePeriod = 65535;
constexpr uint32_t kModeNotChosen = 3;
constexpr uint32_t kMasterGroupShift = 5;

// The job's property ids: the mode properties in the order that decides
// and the mode each stands for; the sampling period; the attributes' switch
// and the first value and mask ids.
constexpr struct {
    uint32_t id;
    uint32_t mode;
} kModeProperties[] = {{0x808C0000, 1}, {0x808C0001, 0}, {0x808C0002, 2}};
constexpr uint32_t kSamplePeriodProperty = 0x80890001;
constexpr uint32_t kAttributesSwitch = 0x8083001F;
constexpr uint32_t kAttributeValueProperties = 0x80830000;
constexpr uint32_t kAttributeMaskProperties = 0x80840000;

Bwt2Config_t DefaultConfiguration()
{
    Bwt2Config_t config{};
    config.sample_period = kDefaultSamplePeriod;
    config.mode = kModeNotChosen;
    config.addr_high_lsb = 0xFFFFFFFF;
    config.addr_high_msb = 0xFFFF;
    return config;
}

bool IsBooleanAttribute(int attribute)
{
    for (const int boolean : {1, 5, 6, 18, 23, 24, 25}) {
        if (attribute == boolean) {
            return true;
        }
    }
    return false;
}

// One attribute field from the property with the id: 16-bit fields from an
// integer, the boolean attributes from a boolean, the others the low byte
// of an integer.
void ReadAttributeField(TargetOperations::IProperty* node, TargetOperations::JobManagerInterface* jobManager,
                        Bwt2Config_t& config, int attribute, std::size_t offset, uint32_t id)
{
    unsigned char* field = reinterpret_cast<unsigned char*>(&config) + offset;
    if (kBwt2AttributeFields[attribute].size == sizeof(uint16_t)) {
        prop_read_short(node, jobManager, reinterpret_cast<uint16_t*>(field), id);
    } else if (IsBooleanAttribute(attribute)) {
        prop_read_bool(node, jobManager, field, id);
    } else {
        prop_read_char(node, jobManager, field, id);
    }
}

}  // namespace

TargetBwt2_t::TargetBwt2_t(Corvane3Device_t* device, const std::string& name, const AggregatorMasterInfo_t& master)
    : TargetCell_t(device, name, kBwt2Kind),
      CellModule_t(name, "BWT2"),
      SystemTraceMasterSource_t(master),
      config_(DefaultConfiguration())
{
}

bool TargetBwt2_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetBwt2_t::ConnectTrace");
    return ConnectCell(error);
}

void TargetBwt2_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetBwt2_t::DisconnectTrace");
    DisconnectCell();
}

bool TargetBwt2_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetBwt2_t::EnableTrace");
    if (GetDevice() == nullptr) {
        error = kNoDeviceToEnable;
        return false;
    }
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    int result = kIpOk;
    if (MasterEnabled()) {
        result = BWT2_configure(Driver(), &config_);
        if (result == kIpOk) {
            result = BWT2_enable(Driver());
        }
    } else {
        result = BWT2_disable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    return true;
}

bool TargetBwt2_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetBwt2_t::DisableTrace");
    if (GetDevice() == nullptr) {
        error = kNoDeviceToDisable;
        return false;
    }
    if (Driver() == nullptr) {
        error = kNotConnectedToDisable;
        return false;
    }
    const int result = BWT2_disable(Driver());
    if (result != kIpOk) {
        error = "Unable to disable BWT2 probe (errStr = " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

Bwt2MasterInfo_t TargetBwt2_t::GetMasterInfo() const
{
    return {Master().masterId, Master().masterName, Master().probeDomain, config_, true};
}

void TargetBwt2_t::ResetConfiguration()
{
    config_ = DefaultConfiguration();
    config_.master_group = Master().masterId >> kMasterGroupShift;
}

bool TargetBwt2_t::SetUseCaseProperties(TargetOperations::JobManagerInterface* jobManager,
                                        TargetOperations::IProperty* node)
{
    ResetConfiguration();
    if (jobManager == nullptr) {
        return true;
    }
    for (const auto& mode : kModeProperties) {
        if (jobManager->PropertyFindById(node, mode.id) != nullptr) {
            config_.mode = mode.mode;
            break;
        }
    }
    // The period is read whole: it goes beyond 16 bits.
    if (auto* period = dynamic_cast<TargetOperations::IIntegerProperty*>(
            jobManager->PropertyFindById(node, kSamplePeriodProperty))) {
        config_.sample_period = static_cast<uint32_t>(period->GetValue());
    }
    prop_read_value_group(node, &config_.addr_range_flag, &config_.addr_low_lsb, &config_.addr_low_msb,
                          &config_.addr_high_lsb, &config_.addr_high_msb, jobManager);
    uint8_t attributesChosen = 0;
    prop_read_bool(node, jobManager, &attributesChosen, kAttributesSwitch);
    if (attributesChosen != 0) {
        for (int attribute = 0; attribute < kBwt2AttributeCount; ++attribute) {
            const uint32_t offset = static_cast<uint32_t>(attribute);
            ReadAttributeField(node, jobManager, config_, attribute, kBwt2AttributeFields[attribute].value,
                               kAttributeValueProperties + offset);
            ReadAttributeField(node, jobManager, config_, attribute, kBwt2AttributeFields[attribute].mask,
                               kAttributeMaskProperties + offset);
        }
    }
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
