#include "target_cscti.h"

#include "corvane3_device.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending (joined to the access component's name as it stands),
// device text, counted, own adapter first
constexpr CellKind_t kCsCtiKind = {"for CSCTI access", "Internal Error: Null device pointer ", true, false};

constexpr const char* kNotConnected = "CsCti not connected";
// The channel the SoC keeps for its Arm cluster's execution control.
constexpr int32_t kReservedChannel = 3;

#define CSCTI_TARGET_FUNCTION(operation) "EvxTrace::Corvane3::TargetCsCti_t::" operation

}  // namespace

TargetCsCti_t::TargetCsCti_t(Corvane3Device_t* device, const std::string& name)
    : TargetCellBase_t(device, name, kCsCtiKind), XTriggerInfra_t(device->GetComponentId(name), name)
{
}

TargetCsCti_t::~TargetCsCti_t()
{
    CloseDriverAndAccess();
}

int32_t TargetCsCti_t::GetXtrigInfraType()
{
    return kCsCtiInfraType;
}

bool TargetCsCti_t::XtrigInfraConnect(std::string& error)
{
    PLATFORM_LOG_ENTRY(CSCTI_TARGET_FUNCTION("XtrigInfraConnect"));
    return ConnectCell(error);
}

int32_t TargetCsCti_t::GetXtrigInfraNumChannels(std::string&)
{
    return static_cast<int32_t>(channels_);
}

bool TargetCsCti_t::XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                      std::string& error)
{
    static constexpr const char* kFunction = CSCTI_TARGET_FUNCTION("XtrigInfraProgram");
    PLATFORM_LOG_ENTRY(kFunction);
    if (handle_ == nullptr && (!XtrigInfraConnect(error) || handle_ == nullptr)) {
        return false;
    }
    uint32_t direction = 0;
    int32_t trigger = 0;
    if (triggerIn == kXTriggerUnset && triggerOut != kXTriggerUnset) {
        direction = kCsCtiChannelToTriggerOut;
        trigger = triggerOut;
    } else if (triggerOut == kXTriggerUnset && triggerIn != kXTriggerUnset) {
        direction = kCsCtiTriggerInToChannel;
        trigger = triggerIn;
    } else {
        error = "Invalid trigger index.";
        return false;
    }
    if (channel == kReservedChannel) {
        error = "Channel 3 reserved for A53 execution.";
        return false;
    }
    const auto change = enable ? CSCTI_enable : CSCTI_disable;
    const int result = change(handle_, static_cast<uint32_t>(channel), direction, static_cast<uint32_t>(trigger));
    if (result != kIpOk) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Error programming CSCTI (code = %d).", result);
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Programmed channel %d (trigin = %d; trigout = %d).", channel,
                 triggerIn, triggerOut);
    return true;
}

bool TargetCsCti_t::XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error)
{
    static constexpr const char* kFunction = CSCTI_TARGET_FUNCTION("XtrigAck");
    PLATFORM_LOG_ENTRY(kFunction);
    if (handle_ == nullptr) {
        error = kNotConnected;
        return false;
    }
    const int result =
        CSCTI_ack_trigger(handle_, static_cast<uint32_t>(channel), static_cast<uint32_t>(triggerIndex));
    if (result != kIpOk) {
        error = "Error clearing CTIINTACK (CSCTI driver error = " + std::to_string(result) + ").";
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "CTIINTACK cleared: channel = %d, index = %d", channel,
                 triggerIndex);
    return true;
}

void TargetCsCti_t::XtrigInfraDisconnect()
{
    PLATFORM_LOG_ENTRY(CSCTI_TARGET_FUNCTION("XtrigInfraDisconnect"));
    DisconnectCell();
}

bool TargetCsCti_t::XtrigInfraReadRegisters()
{
    static constexpr const char* kFunction = CSCTI_TARGET_FUNCTION("XtrigInfraReadRegisters");
    PLATFORM_LOG_ENTRY(kFunction);
    uint32_t words[kCsCtiRegisterSnapshotWords];
    if (handle_ == nullptr || CSCTI_read_registers(handle_, words) != kIpOk) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s registers read successfully.)",
                 XtrigInfraName().c_str());
    return true;
}

bool TargetCsCti_t::XtrigInfraIsTrigInActive(int32_t index, bool& active)
{
    return QueryStatus(CSCTI_TARGET_FUNCTION("XtrigInfraIsTrigInActive"), CSCTI_is_trigger_in_active, "CTITRIGINSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsTrigOutActive(int32_t index, bool& active)
{
    return QueryStatus(CSCTI_TARGET_FUNCTION("XtrigInfraIsTrigOutActive"), CSCTI_is_trigger_out_active, "CTITRIGOUTSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsChannelInActive(int32_t index, bool& active)
{
    return QueryStatus(CSCTI_TARGET_FUNCTION("XtrigInfraIsChannelInActive"), CSCTI_is_channel_in_active, "CTICHINSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsChannelOutActive(int32_t index, bool& active)
{
    return QueryStatus(CSCTI_TARGET_FUNCTION("XtrigInfraIsChannelOutActive"), CSCTI_is_channel_out_active, "CTICHOUTSTATUS", index,
                       active);
}

bool TargetCsCti_t::QueryStatus(const char* function, StatusQuery query, const char* registerName, int32_t index,
                                bool& active)
{
    PLATFORM_LOG_ENTRY(function);
    bool state = false;
    if (handle_ == nullptr || query(handle_, static_cast<uint32_t>(index), &state) != kIpOk) {
        return false;
    }
    active = state;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s %s read successfully.)",
                 XtrigInfraName().c_str(), registerName);
    return true;
}

int TargetCsCti_t::OpenDriver(IpTargetAccess_t* const* record)
{
    return CSCTI_open(record, &handle_, &channels_, nullptr);
}

void TargetCsCti_t::CloseDriver()
{
    CSCTI_close(handle_);
    handle_ = nullptr;
}

bool TargetCsCti_t::DriverOpen() const
{
    return handle_ != nullptr;
}

}  // namespace Corvane3
}  // namespace EvxTrace
