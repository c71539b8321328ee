/*
 * Turns trace requests into MIPI_STM driver calls and answers questions about the module's
 * processor and attributes. ConnectTrace has to supply the driver first: enabling and disabling
 * both refuse while Driver() is null, whereas attributes with a fixed value are answered without
 * one. traceEnabled_ links EnableTrace and DisableTrace and changes only after the whole driver
 * sequence has succeeded. The job methods leave the driver alone and choose the use case on the
 * device instead.
 */
#include "target_mipi_stm.h"

#include <cstring>

#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "platform_log.h"
#include "soc_system_trace_job.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// class name, {adapter text ending, device text, counted, own adapter first}, module kind
constexpr SocCommon::SystemTraceSourceRow_t kMipiStmRow = {
    "EvxTrace::Corvane2::TargetMipiStm_t",
    {"for MIPI STM access", "Internal Error: Null device ponter", true, false},
    "STM"};

constexpr const char* kNotConnectedToEnable = "MIPI STM not connected";
constexpr const char* kNotConnectedToDisable = "MIPI STM Trace not connected";

// What every enable programs: the software masters and their masks, the
// hardware masters (bit 7 of each byte), and the synchronisation period.
constexpr uint32_t kSoftwareMasters = 0x0C080400;
constexpr uint32_t kSoftwareMasterMasks = 0x03030303;
constexpr uint32_t kHardwareMasters = 0x80808080;
constexpr uint32_t kSynchronisation = 0xFFF;

// The trace-source categories whose use case the module serves: software
// messages and bus watch; the default use case is software messages of the
// first module.
constexpr int32_t kSoftwareMessagesCategory = 1;
constexpr int32_t kBusWatchCategory = 2;
// Serves as both kind and sub-kind, so a job that names no usable source and a removed job ask the
// device for the same use case.
constexpr uint32_t kDefaultUseCase = 1;

// The attributes the module answers: a fixed value, a field of its heads'
// record, or its ATB id.
struct Attribute_t {
    const char* name;
    int32_t type;
    // A non-null text is the answer itself and needs no driver; null means the value is found at
    // the time of the call.
    const char* value;
    // When set, the row can be answered only after MIPI_STM_get_dcm_info succeeded. Null together
    // with a null value means the ATB id, as in the "ATBID" row.
    uint32_t MipiStmDcmInfo_t::*head;
};

constexpr Attribute_t kAttributes[] = {
    {"STM_STP_Version", SocCommon::kNumberAttributeType, "2", nullptr},
    {"Needs_Preprocess", SocCommon::kFlagAttributeType, "1", nullptr},
    {"STM_data_flip", SocCommon::kNumberAttributeType, nullptr, &MipiStmDcmInfo_t::dataFlip},
    {"HEAD_Present_0", SocCommon::kNumberAttributeType, nullptr, &MipiStmDcmInfo_t::headPresent0},
    {"HEAD_Present_1", SocCommon::kNumberAttributeType, nullptr, &MipiStmDcmInfo_t::headPresent1},
    {"HEAD_Pointer_0", SocCommon::kNumberAttributeType, nullptr, &MipiStmDcmInfo_t::headPointer0},
    {"HEAD_Pointer_1", SocCommon::kNumberAttributeType, nullptr, &MipiStmDcmInfo_t::headPointer1},
    {"Trace Data Frequency", SocCommon::kFrequencyAttributeType, "1", nullptr},
    {"ATBID", SocCommon::kNumberAttributeType, nullptr, nullptr},
    {"Protocol", SocCommon::kNumberAttributeType, "1", nullptr},
};

}  // namespace

// The property database is looked up by component id while the base's arguments are built, so the
// device must already be valid here and a failed lookup leaves no object behind.
TargetMipiStm_t::TargetMipiStm_t(Corvane2Device_t* device, const std::string& name)
    : SystemTraceSourceTarget_t(device, name, kMipiStmRow,
                                device->GetSystemTracePropertyXml(device->GetComponentId(name))),
      device_(*device)
{
}

bool TargetMipiStm_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetMipiStm_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY(Function("DisconnectTrace").c_str());
    DisconnectCell();
}

// Clears info first, so fields that neither branch sets are empty rather than left from the
// caller.
void TargetMipiStm_t::_GetCpuInfo(CpuInfo_t& info)
{
    PLATFORM_LOG_ENTRY(Function("_GetCpuInfo").c_str());
    info = {};
    if (SocCommon::DescribeAdapterProcessor(*this, processorName_, info)) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_GetCpuInfo").c_str(),
                     "Using Target Adapter assignment method - %s", Name().c_str());
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_GetCpuInfo").c_str(), "Using default assignment method - %s",
                     Name().c_str());
        info.cpuId = kMipiStmDefaultCpuId;
        info.family = kMipiStmDefaultFamily;
        info.subfamily = kMipiStmDefaultSubfamily;
        // strncpy writes no terminator when the source fills the range, hence the explicit one
        // below; a name longer than 1023 characters is cut.
        std::strncpy(processorName_, Name().c_str(), sizeof processorName_ - 1);
        processorName_[sizeof processorName_ - 1] = '\0';
    }
    info.name = processorName_;
}

// A repeated call while enabled returns true without a driver call, so changed settings such as a
// new ATB id reach the module only after a DisableTrace.
bool TargetMipiStm_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("EnableTrace").c_str());
    if (Driver() == nullptr) {
        error = kNotConnectedToEnable;
        return false;
    }
    if (traceEnabled_) {
        return true;
    }
    // The masters and the ATB id are programmed before the module is enabled, so that no trace
    // leaves under old values. The id is read at this moment and must have been assigned by now.
    int result = MIPI_STM_configure(Driver(), kSoftwareMasters, kSoftwareMasterMasks, kHardwareMasters, GetAtid(),
                                    kSynchronisation);
    if (result == kIpOk) {
        result = MIPI_STM_enable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    // Reached only when both driver calls succeeded; after a failure the flag stays false and the
    // next call configures from the start.
    traceEnabled_ = true;
    return true;
}

bool TargetMipiStm_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("DisableTrace").c_str());
    if (Driver() == nullptr) {
        error = kNotConnectedToDisable;
        return false;
    }
    // The flush comes first so that data still held in the module gets out before it stops. If it
    // fails, the disable is not tried and traceEnabled_ keeps its value.
    int result = MIPI_STM_flush(Driver());
    if (result == kIpOk) {
        result = MIPI_STM_disable(Driver());
    }
    if (result != kIpOk) {
        return DriverFailure(result, error);
    }
    traceEnabled_ = false;
    return true;
}

void TargetMipiStm_t::RefreshTraceProperties(IProperty*)
{
    PLATFORM_LOG_ENTRY(Function("RefreshTraceProperties").c_str());
}

void TargetMipiStm_t::AddTraceProperties(IProperty*)
{
    PLATFORM_LOG_ENTRY(Function("AddTraceProperties").c_str());
}

void TargetMipiStm_t::SetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG_ENTRY(Function("SetTraceConfiguration").c_str());
}

// Only logs; settings goes back to the caller as it came in.
void TargetMipiStm_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG_ENTRY(Function("GetTraceConfiguration").c_str());
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("GetTraceConfiguration").c_str(), "%s : storing global settings",
                 "TargetMipiStm_t");
}

// Walks the table for the name and returns false for one it can't answer, leaving value and
// valueType as the caller passed them.
bool TargetMipiStm_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                        std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("GetTraceAttribute").c_str());
    error = "Unknown attribute";
    MipiStmDcmInfo_t heads{};
    // The null check comes first so that the driver is not called while disconnected. The record
    // is read once per call, whatever the name.
    const bool headsRead = Driver() != nullptr && MIPI_STM_get_dcm_info(Driver(), &heads) == kIpOk;
    bool known = false;
    for (const Attribute_t& attribute : kAttributes) {
        // A head attribute whose record could not be read is treated like an unknown name: while
        // disconnected, "HEAD_Present_0" returns false but "Protocol" still answers "1".
        if (name != attribute.name || (attribute.head != nullptr && !headsRead)) {
            continue;
        }
        if (attribute.value != nullptr) {
            value = attribute.value;
        } else {
            value = std::to_string(attribute.head != nullptr ? heads.*attribute.head : GetAtid());
        }
        valueType = attribute.type;
        known = true;
        break;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("GetTraceAttribute").c_str(), "MIPI STM: Attribute %s = %s",
                 name.c_str(), value.c_str());
    return known;
}

int32_t TargetMipiStm_t::_JobRemove(int32_t, JobErrorCallback*)
{
    PLATFORM_LOG_ENTRY(Function("_JobRemove").c_str());
    device_.SetSystemTraceUseCase(kDefaultUseCase, kDefaultUseCase, "");
    return 0;
}

// Starts from the default use case and lets the first matching source replace it. With category 2
// and module 3, for example, the device is asked for kind 2, sub-kind 3.
int32_t TargetMipiStm_t::_JobEventTrace(IProperty* root, JobErrorCallback*)
{
    PLATFORM_LOG_ENTRY(Function("_JobEventTrace").c_str());
    uint32_t kind = kDefaultUseCase;
    uint32_t subKind = kDefaultUseCase;
    // The callback's result steers the walk: true goes on to the next source, false ends it at the
    // first match, so later sources can't overwrite the choice.
    SocCommon::ForEachNamedSystemTraceSource(*this, root, [&](int32_t category, int32_t module) {
        if (category != kSoftwareMessagesCategory && category != kBusWatchCategory) {
            return true;
        }
        kind = static_cast<uint32_t>(category);
        subKind = static_cast<uint32_t>(module);
        return false;
    });
    return device_.SetSystemTraceUseCase(kind, subKind, "") ? 0 : -1;
}

}  // namespace Corvane2
}  // namespace EvxTrace
