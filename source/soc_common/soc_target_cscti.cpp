/*
 * Drives a CoreSight cross trigger interface through the CSCTI driver calls: it links trigger
 * inputs and outputs to channels, acknowledges triggers and reads status. The methods share the
 * driver handle in handle_, which OpenDriver fills, CloseDriver clears and DriverOpen tests.
 * Programming a channel connects on demand, while acknowledging and the status reads fail when no
 * handle is open. The row given at construction supplies the class name used in the log entries.
 */
#include "soc_target_cscti.h"

#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr const char* kNotConnected = "CsCti not connected";
// The channel a device may keep for its Arm cluster's execution control.
constexpr int32_t kReservedChannel = 3;

}  // namespace

TargetCsCti_t::TargetCsCti_t(SocDevice_t* device, const std::string& name, const CsCtiRow_t& row)
    : TargetCellBase_t(device, name, row.kind), XTriggerInfra_t(device->GetComponentId(name), name), row_(row)
{
}

TargetCsCti_t::~TargetCsCti_t()
{
    // Closing has to happen in this destructor: once a base destructor runs, handle_ and this
    // class's CloseDriver are no longer available.
    CloseDriverAndAccess();
}

int32_t TargetCsCti_t::GetXtrigInfraType()
{
    return kCsCtiInfraType;
}

bool TargetCsCti_t::XtrigInfraConnect(std::string& error)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "XtrigInfraConnect").c_str());
    return ConnectCell(error);
}

int32_t TargetCsCti_t::GetXtrigInfraNumChannels(std::string&)
{
    // The count is the one the driver reported to OpenDriver, so it means something only after a
    // connection.
    return static_cast<int32_t>(channels_);
}

bool TargetCsCti_t::XtrigInfraProgram(bool enable, int32_t channel, int32_t triggerIn, int32_t triggerOut,
                                      std::string& error)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "XtrigInfraProgram").c_str());
    // Connects on first use. The handle is tested again afterwards, so a connect that reports
    // success without an open driver still ends here.
    if (handle_ == nullptr && (!XtrigInfraConnect(error) || handle_ == nullptr)) {
        return false;
    }
    uint32_t direction = 0;
    int32_t trigger = 0;
    // Exactly one of the two triggers must be set, and it decides the direction. With triggerIn
    // unset and triggerOut 2, channel events drive trigger output 2; with both set or both unset
    // the call is refused.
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
    // The check covers disabling as well as enabling, so a reserved channel 3 keeps whatever setup
    // it has.
    if (channel == kReservedChannel && GetDevice()->IsCtiChannel3Reserved()) {
        error = "Channel 3 reserved for A53 execution.";
        return false;
    }
    // Both driver functions take the same arguments, so one call below serves either choice.
    const auto change = enable ? CSCTI_enable : CSCTI_disable;
    const int result = change(handle_, static_cast<uint32_t>(channel), direction, static_cast<uint32_t>(trigger));
    if (result != kIpOk) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, ClassFunction(row_.className, "XtrigInfraProgram").c_str(),
                     "Error programming CSCTI (code = %d).", result);
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, ClassFunction(row_.className, "XtrigInfraProgram").c_str(),
                 "Programmed channel %d (trigin = %d; trigout = %d).", channel, triggerIn, triggerOut);
    return true;
}

bool TargetCsCti_t::XtrigAck(int32_t channel, int32_t triggerIndex, std::string& error)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "XtrigAck").c_str());
    // Unlike XtrigInfraProgram, this does not connect on demand.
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
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, ClassFunction(row_.className, "XtrigAck").c_str(),
                 "CTIINTACK cleared: channel = %d, index = %d", channel, triggerIndex);
    return true;
}

void TargetCsCti_t::XtrigInfraDisconnect()
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "XtrigInfraDisconnect").c_str());
    DisconnectCell();
}

bool TargetCsCti_t::XtrigInfraReadRegisters()
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "XtrigInfraReadRegisters").c_str());
    uint32_t words[kCsCtiRegisterSnapshotWords];
    // The snapshot stays in the local array; the caller learns only whether the registers could be
    // read.
    if (handle_ == nullptr || CSCTI_read_registers(handle_, words) != kIpOk) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, ClassFunction(row_.className, "XtrigInfraReadRegisters").c_str(),
                 "%s registers read successfully.)", XtrigInfraName().c_str());
    return true;
}

bool TargetCsCti_t::XtrigInfraIsTrigInActive(int32_t index, bool& active)
{
    return QueryStatus("XtrigInfraIsTrigInActive", CSCTI_is_trigger_in_active, "CTITRIGINSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsTrigOutActive(int32_t index, bool& active)
{
    return QueryStatus("XtrigInfraIsTrigOutActive", CSCTI_is_trigger_out_active, "CTITRIGOUTSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsChannelInActive(int32_t index, bool& active)
{
    return QueryStatus("XtrigInfraIsChannelInActive", CSCTI_is_channel_in_active, "CTICHINSTATUS", index,
                       active);
}

bool TargetCsCti_t::XtrigInfraIsChannelOutActive(int32_t index, bool& active)
{
    return QueryStatus("XtrigInfraIsChannelOutActive", CSCTI_is_channel_out_active, "CTICHOUTSTATUS", index,
                       active);
}

// Shared body of the four status methods: the driver function to ask comes in as query, and the
// two names serve only the log.
bool TargetCsCti_t::QueryStatus(const char* operation, StatusQuery query, const char* registerName, int32_t index,
                                bool& active)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, operation).c_str());
    // The driver writes to a local first, so the caller's active keeps its value when the query
    // fails.
    bool state = false;
    if (handle_ == nullptr || query(handle_, static_cast<uint32_t>(index), &state) != kIpOk) {
        return false;
    }
    active = state;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, ClassFunction(row_.className, operation).c_str(),
                 "%s %s read successfully.)", XtrigInfraName().c_str(), registerName);
    return true;
}

int TargetCsCti_t::OpenDriver(IpTargetAccess_t* const* record)
{
    // One driver call yields both the handle and the channel count.
    return CSCTI_open(record, &handle_, &channels_, nullptr);
}

bool TargetCsCti_t::CloseDriver()
{
    CSCTI_close(handle_);
    // With the handle null, DriverOpen reports closed and the next XtrigInfraProgram connects
    // again.
    handle_ = nullptr;
    return true;
}

bool TargetCsCti_t::DriverOpen() const
{
    return handle_ != nullptr;
}

}  // namespace SocCommon
}  // namespace EvxTrace
