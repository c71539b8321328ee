#include "target_cs_stm_500.h"

#include <cstring>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"
#include "prop_accessors.h"
#include "system_trace_attributes.h"
#include "system_trace_job.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// class name, {adapter text ending, device text, counted, own adapter first}, module kind
constexpr SystemTraceSourceRow_t kCsStm500Row = {
    "EvxTrace::Corvane3::TargetCsStm500_t",
    {"for CS STM 500 access", "Internal Error: Null device ponter", true, false},
    "STM"};

constexpr const char* kNotConnectedToEnable = "CS STM 500 Trace not connected";
constexpr const char* kNotConnectedToDisable = "MIPI STM Trace not connected";

// The synchronisation setting every enable programs.
constexpr uint32_t kSynchronisation = 4095;

#define CS_STM_500_FUNCTION(operation) "EvxTrace::Corvane3::TargetCsStm500_t::" operation

}  // namespace

TargetCsStm500_t::TargetCsStm500_t(Corvane3Device_t* device, const std::string& name)
    : SystemTraceSourceTarget_t(device, name, kCsStm500Row, device->GetEvxtPropertyXmlByName(name))
{
}

bool TargetCsStm500_t::IsModifiableWhileRunning()
{
    return false;
}

bool TargetCsStm500_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(CS_STM_500_FUNCTION("ConnectTrace"));
    return ConnectCell(error);
}

void TargetCsStm500_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(CS_STM_500_FUNCTION("DisconnectTrace"));
    DisconnectCell();
}

void TargetCsStm500_t::_GetCpuInfo(CpuInfo_t& info)
{
    static constexpr const char* kFunction = CS_STM_500_FUNCTION("_GetCpuInfo");
    PLATFORM_LOG_ENTRY(kFunction);
    info = {};
    if (DescribeAdapterProcessor(*this, processorName_, info)) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Using Target Adapter assignment method - %s", Name().c_str());
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Using default assignment method - %s", Name().c_str());
        info.family = kSystemTraceFamily;
        info.subfamily = kSystemTraceSubfamily;
        info.cpuId = kSystemTraceCpuId;
        std::strncpy(processorName_, Name().c_str(), sizeof processorName_ - 1);
        processorName_[sizeof processorName_ - 1] = '\0';
    }
    info.name = processorName_;
}

bool TargetCsStm500_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(CS_STM_500_FUNCTION("EnableTrace"));
    if (Driver() == nullptr) {
        error = kNotConnectedToEnable;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    int result = CS_STM_500_configure(Driver(), GetAtid(), kSynchronisation);
    if (result == kIpOk) {
        result = CS_STM_500_enable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    traceEnabled_ = true;
    return true;
}

bool TargetCsStm500_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(CS_STM_500_FUNCTION("DisableTrace"));
    if (Driver() == nullptr) {
        error = kNotConnectedToDisable;
        return false;
    }
    int result = CS_STM_500_flush(Driver());
    if (result == kIpOk) {
        result = CS_STM_500_disable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    traceEnabled_ = false;
    return true;
}

void TargetCsStm500_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    static constexpr const char* kFunction = CS_STM_500_FUNCTION("GetTraceConfiguration");
    PLATFORM_LOG_ENTRY(kFunction);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "%s : storing global settings", "TargetCsStm500_t");
}

bool TargetCsStm500_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                         std::string& error)
{
    static constexpr const char* kFunction = CS_STM_500_FUNCTION("GetTraceAttribute");
    PLATFORM_LOG_ENTRY(kFunction);
    error = "Unknown attribute";
    bool known = false;
    if (name == "STP_Aggregator_Names") {
        std::string names;
        known = AggregatorNames(names);
        if (known) {
            value = names;
            valueType = kTextAttributeType;
        }
    } else {
        known = GetStpSourceAttribute(name == "STM_ATB_Id" ? "ATBID" : name, GetAtid(), value, valueType);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "CS STM 500: Attribute %s = %s", name.c_str(), value.c_str());
    return known;
}

int32_t TargetCsStm500_t::_JobEventTrace(IProperty* root, JobErrorCallback*)
{
    PLATFORM_LOG_ENTRY(CS_STM_500_FUNCTION("_JobEventTrace"));
    bool found = false;
    ForEachNamedSystemTraceSource(*this, root, [&](int32_t category, int32_t module) {
        stmSetting_.firstCode = static_cast<uint32_t>(category);
        stmSetting_.secondCode = static_cast<uint32_t>(module);
        prop_read_string(root, this, &stmSetting_.text, kSystemTraceSourceNameProperty);
        found = true;
        return false;
    });
    return found ? 0 : -1;
}

bool TargetCsStm500_t::AggregatorNames(std::string& names)
{
    DeviceBase_t* device = GetDevice();
    // The type's name as parent names no component, so every aggregator of
    // the device is listed.
    const std::string parent = device->GetComponentTypeName(ComponentTraceAggregator);
    const int count = device->GetNumComponentsOfType(parent, ComponentTraceAggregator);
    if (count <= 0) {
        return false;
    }
    std::vector<std::string> aggregators(static_cast<std::size_t>(count));
    const int listed = device->GetComponentsOfType(parent, ComponentTraceAggregator, aggregators.data(), count);
    names.clear();
    for (int index = 0; index < listed; ++index) {
        names += (index == 0 ? "" : ",") + aggregators[static_cast<std::size_t>(index)];
    }
    return listed > 0;
}

}  // namespace Corvane3
}  // namespace EvxTrace
