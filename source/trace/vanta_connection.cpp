// The channel operations of a transmitter connection: channels, the channel
// driver, configuration, recording, status and reading.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "device_base.h"
#include "receiver_names.h"
#include "receiver_plugin.h"
#include "trace_receiver_vanta.h"
#include "trace_route_vanta.h"
#include "trace_vanta_connection.h"
#include "vanta_plugin_call.h"
#include "vanta_receiver_log.h"

namespace EvxTrace {
namespace Trace {

namespace {

constexpr const char* kAddChannel = "EvxTrace::Trace::VantaConnection_t::AddChannel";
constexpr const char* kConnect = "EvxTrace::Trace::VantaConnection_t::Connect";
constexpr const char* kReleaseDriver = "EvxTrace::Trace::VantaConnection_t::release_channel_driver";
constexpr const char* kEnable = "EvxTrace::Trace::VantaConnection_t::Enable";
constexpr const char* kEnableStep = "EvxTrace::Trace::VantaConnection_t::enable";
constexpr const char* kStart = "EvxTrace::Trace::VantaConnection_t::start";
constexpr const char* kDisable = "EvxTrace::Trace::VantaConnection_t::Disable";
constexpr const char* kDisableStep = "EvxTrace::Trace::VantaConnection_t::disable";
constexpr const char* kStop = "EvxTrace::Trace::VantaConnection_t::stop";
constexpr const char* kIsRecording = "EvxTrace::Trace::VantaConnection_t::is_recording";
constexpr const char* kTraceStatus = "EvxTrace::Trace::VantaConnection_t::TraceStatus";
constexpr const char* kAvailableData = "EvxTrace::Trace::VantaConnection_t::AvailableData";
constexpr const char* kReadData = "EvxTrace::Trace::VantaConnection_t::ReadData";
constexpr const char* kSetConfiguration = "EvxTrace::Trace::VantaConnection_t::SetConfiguration";

constexpr const char* kChannelNotFound = "Channel not found";
constexpr const char* kNotConnected = "Channel not connected";

// The plug-in's channel states 0 to 20 as route states.
enum class StatusRule {
    Fixed,
    // Stopped with data still to collect reads as 9, Reading.
    StoppedWhenData,
    // Recording and reading move the progress on while they last.
    Counting,
};

struct StatusRow {
    int32_t code;
    int32_t subCode;  // -1: the last sub-code
    bool calibration;
    StatusRule rule;
};

constexpr int32_t kLastSubCode = -1;
constexpr int32_t kProgressStep = 10;
constexpr int32_t kProgressLimit = 99;

// Indexed by the plug-in's channel state.
constexpr StatusRow kStatusRows[] = {
    // code                         subCode       calibration rule
    {TraceStatusCode::Unknown,      0,            false, StatusRule::Fixed},            // 0
    {TraceStatusCode::Connected,    0,            true,  StatusRule::Fixed},            // 1
    {TraceStatusCode::Connected,    0,            true,  StatusRule::Fixed},            // 2
    {TraceStatusCode::Configuring,  0,            false, StatusRule::Fixed},            // 3
    {TraceStatusCode::Configuring,  0,            false, StatusRule::Fixed},            // 4
    {TraceStatusCode::Configuring,  0,            false, StatusRule::Fixed},            // 5
    {TraceStatusCode::Recording,    0,            false, StatusRule::Counting},         // 6
    {TraceStatusCode::Reading,      kLastSubCode, false, StatusRule::Counting},         // 7
    {TraceStatusCode::Stopped,      6,            false, StatusRule::StoppedWhenData},  // 8
    {TraceStatusCode::Stopped,      3,            false, StatusRule::StoppedWhenData},  // 9
    {TraceStatusCode::Stopped,      1,            false, StatusRule::Fixed},            // 10
    {TraceStatusCode::Stopped,      2,            false, StatusRule::StoppedWhenData},  // 11
    {11,                            2,            false, StatusRule::Fixed},            // 12
    {2,                             0,            false, StatusRule::Fixed},            // 13
    {TraceStatusCode::Stopped,      2,            false, StatusRule::Fixed},            // 14
    {TraceStatusCode::Error,        1,            false, StatusRule::Fixed},            // 15
    {TraceStatusCode::Stopped,      0,            false, StatusRule::Fixed},            // 16
    {TraceStatusCode::Stopped,      4,            false, StatusRule::StoppedWhenData},  // 17
    {TraceStatusCode::Stopped,      7,            false, StatusRule::Fixed},            // 18
    {TraceStatusCode::Stopped,      0,            false, StatusRule::Fixed},            // 19
    {TraceStatusCode::CpuAdded,     0,            true,  StatusRule::Fixed},            // 20
};
constexpr StatusRow kUnknownState = {TraceStatusCode::Unknown, 1, true, StatusRule::Fixed};

// The route status for the plug-in's channel status, after the last one.
void MapChannelStatus(const Qx::Kel::Trace::ChannelStatus& channel, const TraceStatus_t& last, TraceStatus_t& status)
{
    const int32_t state = channel.code;
    const bool known = state >= 0 && state < static_cast<int32_t>(std::size(kStatusRows));
    const StatusRow& row = known ? kStatusRows[state] : kUnknownState;
    status.text = channel.text;
    status.canStart = channel.flags[Qx::Kel::Trace::ChannelStatus::kCanStart];
    status.idle = channel.flags[Qx::Kel::Trace::ChannelStatus::kIdle];
    status.canStop = channel.flags[Qx::Kel::Trace::ChannelStatus::kCanStop];
    status.dataAvailable = channel.flags[Qx::Kel::Trace::ChannelStatus::kDataAvailable];
    status.code = row.code;
    status.subCode = row.subCode == kLastSubCode ? last.subCode : row.subCode;
    status.calibrationRequired = row.calibration;
    status.calibrationPending = row.calibration;
    status.progress = 0;
    switch (row.rule) {
    case StatusRule::StoppedWhenData:
        status.code = status.dataAvailable ? TraceStatusCode::Stopped : TraceStatusCode::Reading;
        break;
    case StatusRule::Counting:
        // Capped below done, as the route base does: the end is for the
        // route to say.
        if (last.code == row.code) {
            status.progress = std::min(last.progress + kProgressStep, kProgressLimit);
        }
        break;
    case StatusRule::Fixed:
        break;
    }
}

std::string JoinPins(const std::vector<int32_t>& pins)
{
    std::string joined;
    for (const int32_t pin : pins) {
        joined += (joined.empty() ? "" : ",") + std::to_string(pin);
    }
    return joined;
}

}  // namespace

VantaConnection_t::VantaConnection_t(VantaReceiver_t* receiver, const std::string& outputName,
                                     const std::string& transmitterType, const std::string& transmitterVersion)
    : receiver_(receiver),
      outputName_(outputName),
      transmitterType_(transmitterType),
      transmitterVersion_(transmitterVersion)
{
    requested_.xmtrType = transmitterType;
    requested_.xmtrVersion = transmitterVersion;
}

VantaConnection_t::~VantaConnection_t()
{
    ReleaseChannelDriver();
}

// --- Route lookups and the channel table -----------------------------------

TraceRouteVanta_t* VantaConnection_t::GetRoute(std::string& error)
{
    return GetRouteFor(FirstChannel(), error);
}

TraceRouteVanta_t* VantaConnection_t::GetRouteFor(const std::string& name, std::string& error)
{
    TraceRoutePlatform_t* route = receiver_->GetOwningDevice()->GetTraceRoute(name, kVantaTraceReceiverName, error);
    if (route == nullptr) {
        return nullptr;
    }
    auto* vantaRoute = dynamic_cast<TraceRouteVanta_t*>(route);
    if (vantaRoute == nullptr) {
        error = "Not a vanta trace route";
    }
    return vantaRoute;
}

std::string VantaConnection_t::FirstChannel()
{
    const std::lock_guard<std::mutex> hold(tableLock_);
    return firstChannel_;
}

std::vector<std::string> VantaConnection_t::ChannelNames(bool activeOnly)
{
    const std::lock_guard<std::mutex> hold(tableLock_);
    std::vector<std::string> names;
    for (const auto& entry : channels_) {
        if (!activeOnly || entry.second.active) {
            names.push_back(entry.first);
        }
    }
    return names;
}

bool VantaConnection_t::HasChannel(const std::string& name)
{
    const std::lock_guard<std::mutex> hold(tableLock_);
    return channels_.count(name) != 0;
}

// --- Channels and the driver -------------------------------------------------

bool VantaConnection_t::AddChannel(const std::string& name, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kAddChannel);
    TraceRouteVanta_t* route = GetRouteFor(name, error);
    if (route == nullptr) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> table(tableLock_);
        if (channels_.count(name) == 0) {
            channels_[name].index = nextIndex_++;
        }
    }
    return CallPlugin(
        [&] {
            if (!settingsLoaded_) {
                requested_.Load(route->GetSettingsFileName());
                std::string version;
                requested_.xmtrType = route->GetTransmitterType(version);
                requested_.xmtrVersion = version;
                settingsLoaded_ = true;
            }
            if (tracePins_.empty()) {
                tracePins_ = route->GetTracePins();
            }
        },
        "Exception thrown from receiver dll: ", "Unknown excpetion thrown from receiver library", error);
}

bool VantaConnection_t::Connect(const std::string& name, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kConnect);
    int index = 0;
    bool madeFirst = false;
    {
        const std::lock_guard<std::mutex> table(tableLock_);
        const auto entry = channels_.find(name);
        if (entry == channels_.end()) {
            error = kChannelNotFound;
            return false;
        }
        if (entry->second.active) {
            return true;
        }
        index = entry->second.index;
        if (firstChannel_.empty()) {
            firstChannel_ = name;
            madeFirst = true;
        }
    }
    // The plug-in may call the transmitter back while it allocates, so the
    // table lock is not held here.
    if (driver_ == nullptr) {
        Qx::Kel::Trace::CReceiver* plugin = receiver_->GetReceiverObject();
        CallPlugin(
            [&] {
                driver_ = plugin->AllocateChannel(name.c_str(), this, static_cast<uint32_t>(index),
                                                  static_cast<uint32_t>(index));
            },
            "Exception thrown from vanta-receiver library: ", "Unknown exception thrown from vanta-receiver library",
            error);
    }
    const std::lock_guard<std::mutex> table(tableLock_);
    if (driver_ == nullptr) {
        // A channel that never connected must not answer for the port.
        if (madeFirst) {
            firstChannel_.clear();
        }
        return false;
    }
    channels_[name].active = true;
    return true;
}

bool VantaConnection_t::Disconnect(const std::string& name, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    bool anyActive = false;
    {
        const std::lock_guard<std::mutex> table(tableLock_);
        const auto entry = channels_.find(name);
        if (entry == channels_.end()) {
            error = kChannelNotFound;
            return false;
        }
        entry->second.active = false;
        for (const auto& channel : channels_) {
            if (channel.second.active) {
                if (firstChannel_ == name) {
                    firstChannel_ = channel.first;
                }
                anyActive = true;
                break;
            }
        }
    }
    if (!anyActive) {
        release_channel_driver();
        settingsLoaded_ = false;
        configurationApplied_ = false;
        const std::lock_guard<std::mutex> table(tableLock_);
        firstChannel_.clear();
    }
    return true;
}

void VantaConnection_t::ReleaseChannelDriver()
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    release_channel_driver();
}

void VantaConnection_t::release_channel_driver()
{
    if (driver_ == nullptr) {
        return;
    }
    Qx::Kel::Trace::CReceiver* plugin = receiver_->GetReceiverObject();
    Qx::Kel::Trace::CChannelDriver* driver = driver_;
    std::string reason;
    if (!CallPlugin([&] { plugin->ReleaseChannel(driver); }, "exception thrown from receiver dll: ",
                    "Unknown exception thrown from receiver dll", reason)) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kReleaseDriver, "%s", reason.c_str());
    }
    driver_ = nullptr;
}

// --- Enable and disable ----------------------------------------------------

bool VantaConnection_t::Enable(const std::string& name, bool startFlag, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kEnable);
    if (!HasChannel(name)) {
        error = kChannelNotFound;
        return false;
    }
    return enable(startFlag, error);
}

bool VantaConnection_t::Enable(bool startFlag, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kEnable);
    return enable(startFlag, error);
}

bool VantaConnection_t::enable(bool startFlag, std::string& error)
{
    if (requested_.numDataPins == 0) {
        error = "No data pins selected for trace";
        return false;
    }
    std::string reason;
    bool succeeded = false;
    if (TraceRouteVanta_t* route = GetRoute(reason)) {
        // A width the port refuses would leave the pin map and the plug-in's
        // settings describing a port that is not there.
        if (route->SetTraceDataOutputWidth(requested_.numDataPins, reason)) {
            requested_.pinMap = JoinPins(route->GetClockAndDataPins());
            succeeded = true;
        }
    }
    if (succeeded && driver_ == nullptr) {
        reason = "Enable failed: Null channel driver";
        succeeded = false;
    }
    if (succeeded && (!configurationApplied_ || requested_.IsDifferent(applied_))) {
        Qx::Kel::Trace::VantaRcvr::ChannelOptions previous;
        previous = applied_;
        applied_ = requested_;
        configurationApplied_ = ApplyConfiguration(reason);
        if (!configurationApplied_) {
            applied_ = previous;
            succeeded = false;
        }
    }
    if (succeeded && !is_recording()) {
        succeeded = start(startFlag, reason);
    }
    if (!succeeded) {
        error = "Error on enable: " + reason;
        VANTA_LOG(PLATFORM_LOG_ERROR, kEnableStep, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kEnableStep, "Failed to enable channel");
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kEnableStep, "Sucessfully enabled channel");
    return true;
}

bool VantaConnection_t::ApplyConfiguration(std::string& error)
{
    const std::vector<std::string> names = ChannelNames(false);
    if (names.empty()) {
        return true;
    }
    std::vector<VantaConnection_t*> stopped;
    if (!receiver_->StopAllRecording(stopped)) {
        error = "Failed to stop recording before applying the configuration";
        return false;
    }
    std::string lastFile;
    for (const std::string& name : names) {
        std::string lookupError;
        if (TraceRouteVanta_t* route = GetRouteFor(name, lookupError)) {
            requested_.extraLogging = true;
            lastFile = route->GetSettingsFileName();
            requested_.Store(lastFile);
        }
    }
    if (driver_ != nullptr) {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        if (!CallPlugin([&] { driver->SetConfiguration(lastFile.c_str()); },
                        "Exception thrown from vanta-receiver library: ",
                        "Unknown exception thrown from vanta-receiver library", error)) {
            return false;
        }
    }
    if (!receiver_->RestartRecording(stopped)) {
        error = "Failed to restart recording after applying the configuration";
        return false;
    }
    return true;
}

bool VantaConnection_t::start(bool startFlag, std::string& reason)
{
    if (driver_ == nullptr) {
        reason = kNotConnected;
    } else {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        if (CallPlugin([&] { driver->StartRecording(startFlag ? 1 : 0); }, "Exception thrown from StartRecording(): ",
                       "Unknown excpetion thrown from GetRcvr()", reason)) {
            return true;
        }
    }
    VANTA_LOG(PLATFORM_LOG_ERROR, kStart, "%s", ("Error on enable: " + reason).c_str());
    return false;
}

bool VantaConnection_t::Disable(const std::string& name, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kDisable);
    if (!HasChannel(name)) {
        error = kChannelNotFound;
        return false;
    }
    return disable(error);
}

bool VantaConnection_t::Disable(std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kDisable);
    return disable(error);
}

bool VantaConnection_t::disable(std::string& error)
{
    std::string text;
    if (!stop(text)) {
        error = "Failed to disable: " + text;
        VANTA_LOG(PLATFORM_LOG_ERROR, kDisableStep, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisableStep, "Failed to disable channel");
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisableStep, "Sucessfully disabled channel");
    return true;
}

bool VantaConnection_t::stop(std::string& text)
{
    std::string reason;
    if (driver_ == nullptr) {
        reason = kNotConnected;
    } else {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        if (CallPlugin([&] { driver->StopRecording(); }, "Exception thrown from StopRecording(): ",
                       "Unknown excpetion thrown from GetRcvr()", reason)) {
            return true;
        }
    }
    text = "Error on disable: " + reason;
    VANTA_LOG(PLATFORM_LOG_ERROR, kStop, "%s", text.c_str());
    return false;
}

bool VantaConnection_t::IsRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    return is_recording();
}

bool VantaConnection_t::is_recording()
{
    if (driver_ == nullptr) {
        return false;
    }
    Qx::Kel::Trace::ChannelStatus status;
    try {
        driver_->GetChannelStatus(status);
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kIsRecording, "Exception thrown from receiver library: %s",
                  failure.GetErrorText());
        return false;
    } catch (...) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kIsRecording, "Unknown exception thrown from receiver library");
        return false;
    }
    return status.code == Qx::Kel::Trace::ChannelStatus::kRecording;
}

// --- Status and data ---------------------------------------------------------

bool VantaConnection_t::TraceStatus(const std::string& name, TraceStatus_t& status, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kTraceStatus);
    if (!HasChannel(name)) {
        error = kChannelNotFound;
        return false;
    }
    Qx::Kel::Trace::ChannelStatus channel;
    bool succeeded = false;
    if (driver_ == nullptr) {
        error = "Channel Not Found";
    } else {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        succeeded = CallPlugin([&] { driver->GetChannelStatus(channel); },
                               "Exception thrown from vanta-receiver library: ",
                               "Unknown exception thrown from receiver library", error);
    }
    if (!succeeded) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kTraceStatus, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kTraceStatus, "Channel status could not be determined");
        return false;
    }
    MapChannelStatus(channel, lastStatus_, status);
    lastStatus_ = status;
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kTraceStatus, "Channel status returned");
    return true;
}

bool VantaConnection_t::AvailableData(const std::string& name, uint64_t& count, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kAvailableData);
    if (!HasChannel(name)) {
        error = kChannelNotFound;
        return false;
    }
    count = 0;
    bool succeeded = false;
    if (driver_ == nullptr) {
        error = kChannelNotFound;
    } else {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        succeeded = CallPlugin([&] { count = driver->GetNumSamples(); },
                               "Exception thrown from vanta-receiver library: ",
                               "Unknown exception thrown from vanta-receiver library: ", error);
    }
    if (!succeeded) {
        count = 0;
        VANTA_LOG(PLATFORM_LOG_ERROR, kAvailableData, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kAvailableData, "Could not determine the number of samples available");
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kAvailableData, "%llu samples available",
              static_cast<unsigned long long>(count));
    return true;
}

bool VantaConnection_t::ReadData(const std::string& name, uint64_t firstSample, uint64_t sampleCount,
                                 uint64_t* buffer, uint64_t& samplesRead, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kReadData);
    if (!HasChannel(name)) {
        error = kChannelNotFound;
        return false;
    }
    constexpr uint64_t kWidest = std::numeric_limits<uint32_t>::max();
    samplesRead = 0;
    bool succeeded = false;
    if (driver_ == nullptr) {
        error = kChannelNotFound;
    } else if (firstSample > kWidest) {
        // The plug-in counts samples in 32 bits: a cut start would read from
        // the wrong place.
        error = "Start sample out of range";
    } else {
        Qx::Kel::Trace::CChannelDriver* driver = driver_;
        uint32_t read = 0;
        succeeded = CallPlugin(
            [&] {
                driver->SeekReadTraceData(static_cast<uint32_t>(firstSample),
                                          static_cast<uint32_t>(std::min(sampleCount, kWidest)), buffer, &read);
            },
            "Exception thrown from receiver dll: ", "Unknown exception thrown from receiver library", error);
        samplesRead = succeeded ? read : 0;
    }
    if (!succeeded) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kReadData, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kReadData, "Failed to read data from vanta-receiver library");
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kReadData, "Successully read %llu samples from vanta-receiver library",
              static_cast<unsigned long long>(samplesRead));
    return true;
}

void VantaConnection_t::SetConfiguration(const std::string& name, const std::string& settingsFile)
{
    const std::lock_guard<std::recursive_mutex> hold(receiver_->ReceiverLock());
    VANTA_LOG_ENTRY(kSetConfiguration);
    if (name != FirstChannel() && settingsLoaded_) {
        return;
    }
    try {
        requested_.Load(settingsFile);
        settingsLoaded_ = true;
    } catch (...) {
        // Load rewrites a bad file with the defaults; nothing to add here.
    }
}

bool VantaConnection_t::GetTraceAttribute(const std::string&, std::string&, int32_t&, std::string& error)
{
    error = "Unknown attribute";
    return false;
}

bool VantaConnection_t::SetTraceAttribute(const std::string&, const std::string&, std::string& error)
{
    error = "Unknown attribute";
    return false;
}

}  // namespace Trace
}  // namespace EvxTrace
