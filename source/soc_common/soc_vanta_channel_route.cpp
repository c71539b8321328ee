// The routes to the external receiver: channel, texts and the route steps
// that go to the channel.
#include "soc_vanta_channel_route.h"

#include "device_base.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_route_construction.h"
#include "trace_faces.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace SocCommon {

VantaChannelRoute_t::VantaChannelRoute_t(DeviceBase_t* device, const std::string& cpuName,
                                         const VantaRouteTexts_t& texts)
    : TraceRouteVanta_t(device, cpuName), texts_(texts)
{
}

VantaChannelRoute_t::~VantaChannelRoute_t()
{
    // Does nothing when EndRoute has already run, because the channel pointer is null by then.
    ReleaseChannel();
}

// Ends the route in a fixed order: the cells are disconnected first, while the channel still
// exists, and then the channel is given up.
void VantaChannelRoute_t::EndRoute()
{
    DisconnectAll();
    ReleaseChannel();
}

// Gives the channel back to the receiver that created it. It can be called repeatedly: clearing
// channel_ makes later calls return at once, so the channel is destroyed once and the log record
// is written at most once.
void VantaChannelRoute_t::ReleaseChannel()
{
    if (channel_ == nullptr) {
        return;
    }
    if (receiver_ != nullptr) {
        receiver_->DestroyChannel(channel_);
    }
    channel_ = nullptr;
    if (!texts_.logsDestruction) {
        return;
    }
    // The record names the route's destructor.
    const std::string className = texts_.className;
    // Takes the part after the last "::", so a className of "A::B" gives "~B". The name in the
    // texts must therefore be a qualified one.
    const std::string destructor = "~" + className.substr(className.rfind("::") + 2);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(destructor.c_str()).c_str(), "Destroyed trace route %p (%s to TPIU)",
                 static_cast<void*>(this), cpuName.c_str());
}

// Builds the name shown in log records, such as "A::_Reset" for a className of "A".
std::string VantaChannelRoute_t::Function(const char* operation) const
{
    return std::string(texts_.className) + "::" + operation;
}

// Logs a step only for routes whose texts ask for it. The format may use value through one %d; a
// text without it simply ignores the argument.
void VantaChannelRoute_t::LogStep(const char* operation, const char* format, int value) const
{
    if (texts_.logsSteps) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), format, value);
    }
}

// ---------------------------------------------------------------------------
// Channel

Trace::VantaChannel_t* VantaChannelRoute_t::GetChannel(std::string& error)
{
    // The channel is created on first use and then shared by all later calls, so asking again
    // costs nothing and does not reset it.
    if (channel_ != nullptr) {
        return channel_;
    }
    if (receiver_ == nullptr) {
        // The cast gives null if the receiver found is of another type. Since receiver_ and
        // channel_ stay null after a failure, the next call tries again.
        receiver_ = dynamic_cast<Trace::VantaReceiver_t*>(
            device->GetReceiver(Trace::kVantaTraceReceiverName, cpuName, error));
    }
    if (receiver_ != nullptr) {
        // Passes the route itself to the channel, so the channel must be destroyed before the
        // route is gone; the destructor sees to that.
        channel_ = receiver_->CreateChannel(this, error);
    }
    return channel_;
}

// Puts one text both in the route's error status and in the caller's error, and returns false so
// that a step can end with a single return statement.
bool VantaChannelRoute_t::FailStep(const std::string& text, std::string& error)
{
    _SetErrorStatus(text);
    error = text;
    return false;
}

// ---------------------------------------------------------------------------
// Channel steps

bool VantaChannelRoute_t::EnableChannel(Trace::VantaChannel_t& channel, TraceStatus_t& record, bool resetBuffer,
                                        ReceiverPreparation preparation, std::string& error)
{
    // Unpublished skips the progress reports altogether. The other values announce the start at 0,
    // and it is published before Enable so that it shows while that call runs.
    if (preparation != ReceiverPreparation::Unpublished) {
        record.code = TraceStatusCode::Preparing;
        record.text = "Preparing Vanta Trace Reciever";
        record.progress = 0;
        _UpdateStatus(record);
    }
    if (!channel.Enable(resetBuffer, error)) {
        _SetErrorStatus(error);
        return false;
    }
    // Only StartedAndDone reports 100; with the remaining value the progress stays at 0 until the
    // status check below.
    if (preparation == ReceiverPreparation::StartedAndDone) {
        record.progress = 100;
        _UpdateStatus(record);
    }
    // Comes last so that the record ends up with the channel's own state in place of the preparing
    // text.
    _CheckRecordingStatus(record);
    return true;
}

bool VantaChannelRoute_t::DisableChannel(Trace::VantaChannel_t& channel, TraceStatus_t& record, std::string& error)
{
    // On failure the record is left as it was and the error goes to the route's status; the
    // channel is asked for its state only after a successful disable.
    if (!channel.Disable(error)) {
        _SetErrorStatus(error);
        return false;
    }
    _CheckRecordingStatus(record);
    return true;
}

bool VantaChannelRoute_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                    uint64_t& samplesRead, std::string& error)
{
    return ReadChannelData(firstSample, sampleCount, buffer, samplesRead, error);
}

void VantaChannelRoute_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    ReadChannelStatus(record);
}

uint64_t VantaChannelRoute_t::_DataAvailable()
{
    return ChannelDataAvailable();
}

// Asks an existing channel for its status and does not create one. Without a channel the record
// stays unchanged.
void VantaChannelRoute_t::ReadChannelStatus(TraceStatus_t& record)
{
    // Entry and exit are logged under the name of the route step, not of this helper.
    const std::string function = Function("_CheckRecordingStatus");
    if (texts_.logsSteps) {
        PLATFORM_LOG_ENTRY(function.c_str());
    }
    LogStep("_CheckRecordingStatus", "Checking status of vanta receiver channel");
    if (channel_ != nullptr) {
        // The error text is dropped here, as the function has no way to return it.
        std::string error;
        channel_->TraceStatus(record, error);
    }
    if (texts_.logsSteps) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), nullptr);
    }
}

uint64_t VantaChannelRoute_t::ChannelDataAvailable()
{
    LogStep("_DataAvailable", "Checking whether data is available on vanta receiver channel");
    // Stays 0 when there is no channel, so the caller sees no data and not an error.
    uint64_t count = 0;
    if (channel_ != nullptr) {
        std::string error;
        channel_->AvailableData(count, error);
    }
    // The cast to int affects the logged number alone; the full 64-bit count is returned.
    LogStep("_DataAvailable", "%d samples available on vanta receiver channel", static_cast<int>(count));
    return count;
}

bool VantaChannelRoute_t::ReadChannelData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                          uint64_t& samplesRead, std::string& error)
{
    // Reading does not create a channel, since a new one could hold no capture of this route. The
    // failure text comes from the route's texts.
    if (channel_ == nullptr) {
        return FailStep(texts_.readNoChannelText, error);
    }
    LogStep("_ReadData", "Reading data from vanta channel");
    if (!channel_->ReadData(firstSample, sampleCount, buffer, samplesRead, error)) {
        LogStep("_ReadData", "Failed to read samples from vanta receiver channel");
        // The channel has already filled in error, so only the route's status needs it here;
        // FailStep is for texts that neither has yet.
        _SetErrorStatus(error);
        return false;
    }
    LogStep("_ReadData", "Data successfully read (%d samples) from vanta receiver channel",
            static_cast<int>(samplesRead));
    return true;
}

bool VantaChannelRoute_t::ConfigureSourceAndChannel(TraceConfig_t* config, const std::string& settingsFile,
                                                    std::string& error)
{
    // Checked first, so without a config neither the settings file is read nor a channel created.
    if (config == nullptr) {
        error = "Failed to load global settings. Bad internal state.";
        return false;
    }
    // The CPU's trace settings live in the route's settings file; a file
    // that cannot be read leaves them as they are.
    std::string unread;
    // The result goes into a separate string so that an unreadable file does not show up in the
    // caller's error when the channel is then configured without trouble.
    ReadRouteSettings(settingsFile, {config}, unread);
    return ConfigureChannel(settingsFile, error);
}

bool VantaChannelRoute_t::ConfigureChannel(const std::string& settingsFile, std::string& error)
{
    // This creates the channel if the route has none yet, so configuring a route is enough to
    // bring it into being.
    Trace::VantaChannel_t* channel = GetChannel(error);
    if (channel == nullptr) {
        return false;
    }
    // Whatever SetConfiguration throws is turned into a failed result with a fixed text, so the
    // caller needs to check only the return value.
    try {
        channel->SetConfiguration(settingsFile);
    } catch (...) {
        error = "Exception thrown by SetConfiguration";
        return false;
    }
    return true;
}

// Adds or refreshes the channel's properties. Unlike the attribute calls below, it creates the
// channel when needed, and it returns false if that fails.
bool VantaChannelRoute_t::AddChannelProperties(TargetOperations::IProperty* property, bool refresh)
{
    std::string error;
    Trace::VantaChannel_t* channel = GetChannel(error);
    if (channel == nullptr) {
        return false;
    }
    if (refresh) {
        channel->RefreshTraceProperties(property);
    } else {
        channel->AddTraceProperties(property);
    }
    return true;
}

void VantaChannelRoute_t::AddConfigProperties(TraceConfig_t* config, TargetOperations::IProperty* property,
                                              bool refresh)
{
    // A route without a config simply shows no properties for it; this is not treated as an error.
    if (config == nullptr) {
        return;
    }
    if (refresh) {
        config->RefreshTraceProperties(property);
    } else {
        config->AddTraceProperties(property);
    }
}

// A null config counts as an attribute not found, which lets the callers go on to the next place
// to ask. The error is not filled in for that case.
bool VantaChannelRoute_t::AskAttribute(TraceConfig_t* config, const std::string& name, std::string& value,
                                       int32_t& valueType, std::string& error)
{
    return config != nullptr && config->GetTraceAttribute(name, value, valueType, error);
}

bool VantaChannelRoute_t::TellAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                                        std::string& error)
{
    return config != nullptr && config->SetTraceAttribute(name, value, error);
}

bool VantaChannelRoute_t::AskChannelAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                              std::string& error)
{
    // Uses the channel only if it exists already, so asking for an attribute does not create one.
    return channel_ != nullptr && channel_->GetTraceAttribute(name, value, valueType, error);
}

bool VantaChannelRoute_t::TellChannelAttribute(const std::string& name, const std::string& value,
                                               std::string& error)
{
    return channel_ != nullptr && channel_->SetTraceAttribute(name, value, error);
}

bool VantaChannelRoute_t::AskCoreAttribute(TraceConfig_t* config, const std::string& name, std::string& value,
                                           int32_t& valueType, std::string& error)
{
    // The first place that knows the name answers: the config, then the channel, then the core
    // memory attributes. A name known to both config and channel is thus taken from the config.
    if (AskAttribute(config, name, value, valueType, error) || AskChannelAttribute(name, value, valueType, error) ||
        GetCoreMemoryAttribute(name, value, valueType)) {
        return true;
    }
    // Replaces any text left by the places that were tried, so the caller gets one message for the
    // whole search.
    error = "Unknown attribute";
    return false;
}

bool VantaChannelRoute_t::TellCoreAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                                            std::string& error)
{
    // Follows the same order as reading, config before channel, and stops at the first that
    // accepts the value. The core memory attributes have no step here, so setting one ends in the
    // error below.
    if (TellAttribute(config, name, value, error) || TellChannelAttribute(name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

}  // namespace SocCommon
}  // namespace EvxTrace
