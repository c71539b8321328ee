// The external receiver and its channels.
#include "trace_receiver_vanta.h"

#include <new>
#include <stdexcept>

#include "device_base.h"
#include "lumenToolsError.h"
#include "receiver_database.h"
#include "receiver_names.h"
#include "receiver_plugin.h"
#include "trace_route_vanta.h"
#include "trace_vanta_connection.h"
#include "uDll.h"
#include "vanta_plugin_call.h"
#include "vanta_receiver_log.h"

namespace EvxTrace {
namespace Trace {

namespace {

constexpr const char* kConstruct = "EvxTrace::Trace::VantaReceiver_t::Construct";
constexpr const char* kConstructor = "EvxTrace::Trace::VantaReceiver_t::VantaReceiver_t";
constexpr const char* kDestructor = "EvxTrace::Trace::VantaReceiver_t::~VantaReceiver_t";
constexpr const char* kCreateChannel = "EvxTrace::Trace::VantaReceiver_t::CreateChannel";
constexpr const char* kDestroyChannel = "EvxTrace::Trace::VantaReceiver_t::DestroyChannel";

constexpr const char* kAllocationFailed = "Channel alllocation failed: ";

// A receiver's reason to fail, for its own log record and for the caller.
class ConstructionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void FailLogged(const std::string& text)
{
    VANTA_LOG(PLATFORM_LOG_ERROR, kConstructor, "%s", text.c_str());
    throw ConstructionError(text);
}

// Plug-in libraries stay loaded for the rest of the process: threads of the
// plug-in may still run after its receiver was given back.
void KeepLoaded(std::unique_ptr<QX_KEL::uDll> library)
{
    static std::mutex keptLock;
    static auto* kept = new std::vector<std::unique_ptr<QX_KEL::uDll>>();
    const std::lock_guard<std::mutex> hold(keptLock);
    kept->push_back(std::move(library));
}

}  // namespace

Channel_t::~Channel_t() = default;

// ---------------------------------------------------------------------------
// VantaReceiver_t

VantaReceiver_t* VantaReceiver_t::Construct(DeviceBase_t* device, std::string& error)
{
    try {
        return new VantaReceiver_t(device);
    } catch (const std::exception& failure) {
        error = std::string("Failed to create Vanta Receiver: ") + failure.what();
    } catch (...) {
        error = "Failed to create Vanta Receiver: Unknown internal error";
    }
    VANTA_LOG(PLATFORM_LOG_ERROR, kConstruct, "%s", error.c_str());
    return nullptr;
}

VantaReceiver_t::VantaReceiver_t(DeviceBase_t* device) : device_(device)
{
    ReceiverDatabase_t database;
    std::string libraryPath;
    for (const ReceiverEntry_t& entry : database.GetReceivers()) {
        if (entry.displayName == kVantaTraceReceiverName) {
            libraryName_ = entry.dllName;
            libraryPath = entry.libraryPath;
            break;
        }
    }
    if (libraryName_.empty() || libraryPath.empty()) {
        throw ConstructionError("Vanta receiver not found in database");
    }
    try {
        library_ = std::make_unique<QX_KEL::uDll>(nullptr, -1);
    } catch (const std::bad_alloc&) {
        throw ConstructionError("Failed to construct Vanta Receiver: memory allocation failed");
    }
    // The file the database found, not whatever a search by name would find.
    if (!library_->Load(libraryPath.c_str(), -1)) {
        throw ConstructionError("Failed to load " + libraryName_ + ": " + library_->GetErrorText());
    }
    const auto create = library_->GetFunction<Qx::Kel::Trace::CreateRcvrFunction>(Qx::Kel::Trace::kCreateRcvrExport);
    if (create == nullptr) {
        KeepLoaded(std::move(library_));
        FailLogged("Function CreateRcvr not found in " + libraryName_);
    }
    std::string reason;
    if (!CallPlugin([&] { receiverObject_ = create(); }, "Exception thrown from receiver dll: ",
                    "Unknown exception thrown from receiver dll", reason)) {
        KeepLoaded(std::move(library_));
        FailLogged(reason);
    }
    if (receiverObject_ == nullptr) {
        KeepLoaded(std::move(library_));
        FailLogged("Null receiver returned from receiver dll: ");
    }
}

VantaReceiver_t::~VantaReceiver_t()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!channels_.empty()) {
        VANTA_LOG(PLATFORM_LOG_PLATFORM, kDestructor, "Deleting %d channels that were not closed",
                  static_cast<int>(channels_.size()));
        channels_.clear();
    }
    // Every driver goes back to the plug-in's receiver before the receiver
    // itself: nothing may reach the plug-in after DestroyRcvr.
    for (auto& connection : connections_) {
        connection.second->ReleaseChannelDriver();
    }
    connections_.clear();
    DestroyReceiverObject();
    KeepLoaded(std::move(library_));
}

void VantaReceiver_t::DestroyReceiverObject()
{
    const auto destroy = library_->GetFunction<Qx::Kel::Trace::DestroyRcvrFunction>(Qx::Kel::Trace::kDestroyRcvrExport);
    if (destroy == nullptr) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kDestructor, "%s", ("Function DestroyRcvr not found in " + libraryName_).c_str());
        return;
    }
    try {
        destroy(receiverObject_);
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kDestructor, "Exception thrown from DestroyRcvr: %s", failure.GetErrorText());
    } catch (...) {
        VANTA_LOG(PLATFORM_LOG_ERROR, kDestructor, "Unknown exception thrown from DestroyRcvr");
    }
    receiverObject_ = nullptr;
}

VantaChannel_t* VantaReceiver_t::CreateChannel(TraceRoutePlatform_t* route, std::string& error)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    VANTA_LOG_ENTRY(kCreateChannel);
    VantaChannel_t* channel = nullptr;
    std::string reason;
    auto* vantaRoute = dynamic_cast<TraceRouteVanta_t*>(route);
    if (route == nullptr) {
        reason = "Null trace route provided";
    } else if (vantaRoute == nullptr) {
        reason = "Route provided is not suitable - not a vanta-trace route";
    } else {
        try {
            channel = FindOrMakeChannel(*vantaRoute);
        } catch (const std::runtime_error& failure) {
            reason = failure.what();
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            reason = failure.GetErrorText();
        } catch (...) {
            reason = "Unknown internal error";
        }
    }
    if (channel == nullptr) {
        error = kAllocationFailed + reason;
        VANTA_LOG(PLATFORM_LOG_ERROR, kCreateChannel, "%s", error.c_str());
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kCreateChannel, "Failed to allocate channel");
        return nullptr;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kCreateChannel, "Allocated channel %p", static_cast<void*>(channel));
    return channel;
}

VantaChannel_t* VantaReceiver_t::FindOrMakeChannel(TraceRouteVanta_t& route)
{
    const std::string key = route.GetSourceName();
    const std::string output = route.GetOutputName();
    const auto existing = channels_.find(key);
    if (existing != channels_.end()) {
        if (existing->second.output != output) {
            throw std::runtime_error("Internal error: " + key + " is already connected to a different trace output");
        }
        return existing->second.channel.get();
    }
    std::unique_ptr<VantaConnection_t>& connection = connections_[output];
    if (connection == nullptr) {
        std::string version;
        const std::string type = route.GetTransmitterType(version);
        connection = std::make_unique<VantaConnection_t>(this, output, type, version);
    }
    // A CPU the host has not named yet keeps its own name, by which the
    // device finds its route just as well.
    std::string channelName = device_->GetGlobalName(key);
    if (channelName.empty()) {
        channelName = key;
    }
    auto channel = std::make_unique<VantaChannel_t>(channelName, &route, connection.get());
    VantaChannel_t* made = channel.get();
    channels_[key] = ChannelEntry{output, std::move(channel)};
    return made;
}

void VantaReceiver_t::DestroyChannel(Channel_t* channel)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    VANTA_LOG_ENTRY(kDestroyChannel);
    for (auto entry = channels_.begin(); channel != nullptr && entry != channels_.end(); ++entry) {
        if (entry->second.channel.get() == channel) {
            VANTA_LOG(PLATFORM_LOG_PLATFORM, kDestroyChannel, "Removing channel %s:%s (%p) from Vanta Receiver",
                      entry->first.c_str(), entry->second.output.c_str(), static_cast<void*>(channel));
            channels_.erase(entry);
            VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDestroyChannel, "Successfully released channel");
            return;
        }
    }
    VANTA_LOG(PLATFORM_LOG_ERROR, kDestroyChannel, "Channel %p not found", static_cast<void*>(channel));
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDestroyChannel, "Failed to release channel");
}

bool VantaReceiver_t::StopAllRecording(std::vector<VantaConnection_t*>& stopped)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    stopped.clear();
    for (auto& entry : connections_) {
        VantaConnection_t* connection = entry.second.get();
        if (!connection->IsRecording()) {
            continue;
        }
        std::string error;
        if (!connection->Disable(error)) {
            return false;
        }
        stopped.push_back(connection);
    }
    return true;
}

bool VantaReceiver_t::RestartRecording(const std::vector<VantaConnection_t*>& stopped)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    for (VantaConnection_t* connection : stopped) {
        std::string error;
        if (!connection->IsRecording() && !connection->Enable(false, error)) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// VantaChannel_t

namespace {

constexpr const char* kChannelAddProperties = "EvxTrace::Trace::VantaChannel_t::AddTraceProperties";
constexpr const char* kChannelRefreshProperties = "EvxTrace::Trace::VantaChannel_t::RefreshTraceProperties";
constexpr const char* kChannelGetAttribute = "EvxTrace::Trace::VantaChannel_t::GetTraceAttribute";
constexpr const char* kChannelSetAttribute = "EvxTrace::Trace::VantaChannel_t::SetTraceAttribute";
constexpr const char* kChannelConnect = "EvxTrace::Trace::VantaChannel_t::Connect";
constexpr const char* kChannelDisconnect = "EvxTrace::Trace::VantaChannel_t::Disconnect";
constexpr const char* kChannelCalibrate = "EvxTrace::Trace::VantaChannel_t::Calibrate";
constexpr const char* kChannelEnable = "EvxTrace::Trace::VantaChannel_t::Enable";
constexpr const char* kChannelDisable = "EvxTrace::Trace::VantaChannel_t::Disable";
constexpr const char* kChannelTraceStatus = "EvxTrace::Trace::VantaChannel_t::TraceStatus";
constexpr const char* kChannelAvailableData = "EvxTrace::Trace::VantaChannel_t::AvailableData";
constexpr const char* kChannelReadData = "EvxTrace::Trace::VantaChannel_t::ReadData";
constexpr const char* kChannelSetConfiguration = "EvxTrace::Trace::VantaChannel_t::SetConfiguration";

// The "%s for %s" exit record of a step and its result.
bool LogOutcome(const char* function, bool succeeded, const char* success, const char* failure,
                const std::string& channelName)
{
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s for %s", succeeded ? success : failure, channelName.c_str());
    return succeeded;
}

}  // namespace

VantaChannel_t::VantaChannel_t(const std::string& name, TraceRouteVanta_t* route, VantaConnection_t* connection)
    : name_(name), route_(route), connection_(connection)
{
    if (route_ == nullptr || connection_ == nullptr) {
        throw std::runtime_error("Internal Error: Null pointer passed into constructor");
    }
    std::string error;
    if (!connection_->AddChannel(name_, error)) {
        throw std::runtime_error(error);
    }
}

VantaChannel_t::~VantaChannel_t() = default;

std::string VantaChannel_t::GetReceiverName()
{
    return kVantaTraceReceiverName;
}

std::string VantaChannel_t::GetName()
{
    return name_;
}

void VantaChannel_t::AddTraceProperties(TargetOperations::IProperty* property)
{
    VANTA_LOG_ENTRY(kChannelAddProperties);
    connection_->AddTraceProperties(property);
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelAddProperties, "Finished refreshing properties for %s",
              name_.c_str());
}

bool VantaChannel_t::RefreshTraceProperties(TargetOperations::IProperty* property)
{
    VANTA_LOG_ENTRY(kChannelRefreshProperties);
    connection_->RefreshTraceProperties(property);
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelRefreshProperties, "Finished refreshing properties for %s",
              name_.c_str());
    return true;
}

bool VantaChannel_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                       std::string& error)
{
    VANTA_LOG_ENTRY(kChannelGetAttribute);
    const bool found = connection_->GetTraceAttribute(name, value, valueType, error);
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelGetAttribute, "Attribute was successfully fetched");
    return found;
}

bool VantaChannel_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    VANTA_LOG_ENTRY(kChannelSetAttribute);
    const bool taken = connection_->SetTraceAttribute(name, value, error);
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelSetAttribute, "Attribute was successfully set");
    return taken;
}

bool VantaChannel_t::Connect(std::string& error)
{
    VANTA_LOG_ENTRY(kChannelConnect);
    return LogOutcome(kChannelConnect, connection_->Connect(name_, error), "Successfully enabled trace",
                      "Failed to enable trace", name_);
}

bool VantaChannel_t::Disconnect(std::string& error)
{
    VANTA_LOG_ENTRY(kChannelDisconnect);
    return LogOutcome(kChannelDisconnect, connection_->Disconnect(name_, error), "Successfully disabled trace",
                      "Failed to disable trace", name_);
}

bool VantaChannel_t::Calibrate(int32_t)
{
    // The plug-in calibrates the port itself, through the transmitter.
    VANTA_LOG_ENTRY(kChannelCalibrate);
    return LogOutcome(kChannelCalibrate, true, "Successfully calibrated trace", "Failed to calibrate trace", name_);
}

bool VantaChannel_t::Enable(bool startFlag, std::string& error)
{
    VANTA_LOG_ENTRY(kChannelEnable);
    return LogOutcome(kChannelEnable, connection_->Enable(name_, startFlag, error), "Successfully enabled trace",
                      "Failed to enable trace", name_);
}

bool VantaChannel_t::Disable(std::string& error)
{
    VANTA_LOG_ENTRY(kChannelDisable);
    return LogOutcome(kChannelDisable, connection_->Disable(name_, error), "Successfully disabled trace",
                      "Failed to disable trace", name_);
}

bool VantaChannel_t::TraceStatus(TraceStatus_t& status, std::string& error)
{
    VANTA_LOG_ENTRY(kChannelTraceStatus);
    if (!connection_->TraceStatus(name_, status, error)) {
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelTraceStatus, "Trace state could not be determined for %s",
                  name_.c_str());
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelTraceStatus, "Trace state for %s is %s", name_.c_str(),
              status.text.c_str());
    return true;
}

bool VantaChannel_t::AvailableData(uint64_t& count, std::string& error)
{
    VANTA_LOG_ENTRY(kChannelAvailableData);
    if (!connection_->AvailableData(name_, count, error)) {
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelAvailableData, "Could not determine sample count for %s",
                  name_.c_str());
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelAvailableData, "%llu samples available for %s",
              static_cast<unsigned long long>(count), name_.c_str());
    return true;
}

bool VantaChannel_t::ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                              std::string& error)
{
    VANTA_LOG_ENTRY(kChannelReadData);
    if (!connection_->ReadData(name_, firstSample, sampleCount, buffer, samplesRead, error)) {
        VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelReadData, "Failed to read samples for %s", name_.c_str());
        return false;
    }
    VANTA_LOG(PLATFORM_LOG_FUNCTION_EXIT, kChannelReadData, "Read %llu samples for %s",
              static_cast<unsigned long long>(samplesRead), name_.c_str());
    return true;
}

void VantaChannel_t::SetConfiguration(const std::string& settingsFile)
{
    VANTA_LOG_ENTRY(kChannelSetConfiguration);
    connection_->SetConfiguration(name_, settingsFile);
}

}  // namespace Trace
}  // namespace EvxTrace
