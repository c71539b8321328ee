#include "device_channel_server.h"

#include <algorithm>

#include "device_channel_driver.h"
#include "lumenToolsError.h"
#include "platform_log.h"
#include "receiver_database.h"

// SERVER_LOG(level, "Operation", "format", args...)
#define SERVER_LOG(level, operation, ...) \
    PLATFORM_LOG(level, "EvxTrace::DeviceSupported_t::channel_server_t::" operation, __VA_ARGS__)

namespace EvxTrace {

namespace {

constexpr const char* kNoReceiver = "None";

// The host's CPU name; a null one names no CPU.
std::string CpuText(const char* cpuName)
{
    return cpuName != nullptr ? cpuName : "";
}

}  // namespace

channel_status_t convert_status(const TraceStatus_t& status)
{
    using namespace Qx::Kel::Trace;
    channel_status_t channel;
    channel.text = status.text;
    channel.flags[channel_status_t::kConfigured] = !status.calibrationRequired;
    channel.flags[channel_status_t::kCanStart] = status.canStart;
    channel.flags[channel_status_t::kIdle] = status.idle;
    channel.flags[channel_status_t::kCanStop] = status.canStop;
    channel.flags[channel_status_t::kDataAvailable] = status.dataAvailable;
    switch (status.code) {
    case 1:
        channel.code = traceChannelCPUAdded;
        break;
    case 2:
        channel.code = traceChannelRemoved;
        break;
    case 3:
    case 5:
        channel.code = traceChannelInitialized;
        break;
    case 4:
    case 6:
        channel.code = traceChannelInitializing;
        break;
    case 7:
        channel.code = status.subCode == 2   ? traceChannelStoppedUserRequest
                       : status.subCode == 3 ? traceChannelStoppedTrigger
                       : status.subCode == 6 ? traceChannelStoppedFull
                                             : traceChannelStoppedTraceTrigger;
        break;
    case 8:
        channel.code = traceChannelRecording;
        break;
    case 9:
        channel.code = traceChannelReading;
        break;
    case 12:
        channel.code = traceChannelError;
        break;
    default:
        channel.code = traceChannelNone;
        break;
    }
    return channel;
}

int32_t operation_of_status(const TraceStatus_t& status)
{
    switch (status.code) {
    case TraceStatusCode::Configuring:
    case TraceStatusCode::Preparing:
        return 1;
    case TraceStatusCode::Reading:
        return 3;
    default:
        return 0;
    }
}

DeviceSupported_t::channel_server_t::channel_server_t(DeviceSupported_t* device)
    : device_(device), receiverDatabase_(std::make_unique<ReceiverDatabase_t>())
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "channel_server_t", "created channel server %p", static_cast<void*>(this));
}

DeviceSupported_t::channel_server_t::~channel_server_t()
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "~channel_server_t", "destroyed channel server %p", static_cast<void*>(this));
}

void DeviceSupported_t::channel_server_t::RegisterForEvents(Qx::Kel::Trace::ChannelClient* client)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "RegisterForEvents", "register client %p", static_cast<void*>(client));
    clients_.RegisterClient(client);
}

void DeviceSupported_t::channel_server_t::UnRegister(Qx::Kel::Trace::ChannelClient* client)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "UnRegister", "unregister client %p", static_cast<void*>(client));
    clients_.UnRegisterClient(client);
}

void DeviceSupported_t::channel_server_t::channel_error(const std::string& cpuName, const std::string& text)
{
    channel_status_t error;
    error.code = Qx::Kel::Trace::traceChannelError;
    error.text = text;
    clients_.OnChannelEvent(cpuName, error);
    SERVER_LOG(PLATFORM_LOG_ERROR, "channel_error", "%s", text.c_str());
    throw Qx::Kel::Lumen::lumenToolsError(text, Qx::Kel::Lumen::lumenToolsError::Error);
}

void DeviceSupported_t::channel_server_t::LoadReceivers()
{
    if (receivers_.empty()) {
        receivers_ = receiverDatabase_->GetReceivers();
    }
}

int DeviceSupported_t::channel_server_t::GetNumRcvrs()
{
    LoadReceivers();
    const int count = static_cast<int>(receivers_.size());
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "GetNumRcvrs", "returning %d receivers", count);
    return count;
}

void DeviceSupported_t::channel_server_t::GetRcvrInfo(int receiverIndex, std::string& name, std::string& secondText,
                                                      std::vector<std::string>& cpuNames)
{
    if (receiverIndex >= 0 && static_cast<size_t>(receiverIndex) < receivers_.size()) {
        name = receivers_[receiverIndex].displayName;
        // The database keeps no description.
        secondText.clear();
    } else {
        SERVER_LOG(PLATFORM_LOG_ERROR, "GetRcvrInfo", "Invalid receiver index");
    }
    std::vector<std::string> tracing;
    GetTracingCpus(tracing);
    for (const std::string& cpu : tracing) {
        std::string error;
        TraceRoute_t* route = device_->GetTraceRoute(cpu, name, error);
        if (route != nullptr && route->IsConnected()) {
            cpuNames.push_back(cpu);
        }
    }
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "GetRcvrInfo", "returning %d attached cpu names for %s",
               static_cast<int>(cpuNames.size()), name.c_str());
}

void DeviceSupported_t::channel_server_t::RegisterCPUForTrace(const char* cpuName)
{
    channel_status_t added;
    added.code = Qx::Kel::Trace::traceChannelCPUAdded;
    added.text = "Tracing CPU Added";
    OnChannelEvent(cpuName, added);
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "RegisterCPUForTrace", "registered %s", cpuName);
}

void DeviceSupported_t::channel_server_t::RetireChannel(const std::string& cpuName)
{
    const auto channel = channels_.find(cpuName);
    if (channel != channels_.end()) {
        // A host may still hold the driver: it stays until the server goes.
        retiredChannels_.push_back(std::move(channel->second));
        channels_.erase(channel);
    }
}

DeviceSupported_t::channel_driver_t* DeviceSupported_t::channel_server_t::NewChannel(const std::string& cpuName,
                                                                                     const std::string& receiverName)
{
    RetireChannel(cpuName);
    auto& channel = channels_[cpuName];
    channel = std::make_unique<channel_driver_t>(device_, cpuName, receiverName);
    return channel.get();
}

void DeviceSupported_t::channel_server_t::SelectRcvr(const char* cpuNameText, std::uint32_t receiverIndex)
{
    const std::string cpu = CpuText(cpuNameText);
    LoadReceivers();
    // The index comes as the host's int: -1 is as invalid as the count.
    const auto index = static_cast<int32_t>(receiverIndex);
    if (index < 0 || static_cast<size_t>(index) >= receivers_.size()) {
        channel_error(cpu, "Invalid receiver selected");
    }
    const std::string receiver = receivers_[index].displayName;
    SERVER_LOG(PLATFORM_LOG_COMMON, "SelectRcvr", "Receiver %s selected for %s", receiver.c_str(), cpu.c_str());

    const auto channel = channels_.find(cpu);
    if (channel != channels_.end() && channel->second != nullptr) {
        std::string error;
        TraceRoute_t* route = channel->second->GetTraceRoute(error);
        if (route != nullptr) {
            const std::string current = route->GetReceiverType();
            if (current != receiver && current != kNoReceiver) {
                route->Disconnect();
                RetireChannel(cpu);
            }
        }
    }

    if (receiver != kNoReceiver) {
        std::string error;
        TraceRoute_t* route = device_->GetTraceRoute(cpu, receiver, error);
        if (route != nullptr && !route->IsConnected()) {
            if (!route->Connect(error)) {
                channel_error(cpu, error);
            }
            NewChannel(cpu, receiver);
        }
    }
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "SelectRcvr", "receiver %s selected for %s", receiver.c_str(), cpu.c_str());
}

void DeviceSupported_t::channel_server_t::PrepCPUForTrace(const char* cpuName, std::uint32_t, std::uintptr_t,
                                                          std::uintptr_t, std::uintptr_t)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "PrepCPUForTrace", "prep %s for trace -- not implemented", cpuName);
}

void DeviceSupported_t::channel_server_t::PrepCPUForTraceAsync(const char* cpuName, std::uint32_t value,
                                                               std::uintptr_t first, std::uintptr_t second,
                                                               std::uintptr_t third)
{
    PrepCPUForTrace(cpuName, value, first, second, third);
}

void DeviceSupported_t::channel_server_t::KillJob(const char* cpuName, std::uint32_t jobNumber, bool)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "KillJob", "kill trace job %d on %s - not implemented",
               static_cast<int>(jobNumber), cpuName);
}

TraceRoute_t& DeviceSupported_t::channel_server_t::ChannelRoute(const std::string& cpuName)
{
    const auto channel = channels_.find(cpuName);
    std::string error;
    TraceRoute_t* route =
        channel != channels_.end() && channel->second != nullptr ? channel->second->GetTraceRoute(error) : nullptr;
    if (route == nullptr) {
        channel_error(cpuName, "Channel does not exist");
    }
    return *route;
}

void DeviceSupported_t::channel_server_t::ConfigureChannel(const char* cpuNameText, const char* settingsFile)
{
    const std::string cpu = CpuText(cpuNameText);
    const std::string file = settingsFile != nullptr ? settingsFile : "";
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "ConfigureChannel", "Configuring %s with %s", cpu.c_str(), file.c_str());
    TraceRoute_t& route = ChannelRoute(cpu);
    std::string error;
    if (!route.SetConfiguration(file, error) || !route.Enable(false, error)) {
        channel_error(cpu, error);
    }
}

void DeviceSupported_t::channel_server_t::StopTrace(const char* cpuNameText)
{
    const std::string cpu = CpuText(cpuNameText);
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "StopTrace", "Stop trace for cpu %s", cpu.c_str());
    TraceRoute_t& route = ChannelRoute(cpu);
    std::string error;
    if (!route.Disable(error)) {
        channel_error(cpu, error);
    }
}

void DeviceSupported_t::channel_server_t::GetPinListForFunction(const char* cpuName, std::uint32_t function,
                                                                std::uintptr_t)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "GetPinListForFunction", "Pin list for function %d, cpu %s - not implemented",
               static_cast<int>(function), cpuName);
}

void DeviceSupported_t::channel_server_t::GetOutFile(const char* cpuName, std::string& path)
{
    path = device_->GetProgramFile(cpuName);
}

void DeviceSupported_t::channel_server_t::GetSourcePaths(const char* cpuName, std::string& folder)
{
    std::string path = device_->GetProgramFile(cpuName);
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::string::size_type last = path.rfind('\\');
    folder = last == std::string::npos ? path : path.substr(0, last);
}

void DeviceSupported_t::channel_server_t::GetTracingCpus(std::vector<std::string>& cpuNames)
{
    std::lock_guard<std::mutex> lock(tracingLock_);
    cpuNames = tracingCpus_;
}

void DeviceSupported_t::channel_server_t::GetTracingCpuInfo(const char* cpuNameText,
                                                            Qx::Kel::Trace::CpuDescriptor* record)
{
    const std::string cpu = CpuText(cpuNameText);
    CpuInfo_t info;
    std::string error;
    if (!device_->GetCpuInfo(cpu, info, error)) {
        channel_error(cpu, error);
    }
    if (record != nullptr) {
        *record = info;
    }
}

void DeviceSupported_t::channel_server_t::GetChannelDriver(const char* cpuNameText,
                                                           Qx::Kel::Trace::CChannelDriver** driver)
{
    const std::string cpu = CpuText(cpuNameText);
    if (driver == nullptr) {
        channel_error(cpu, "Internal error: Bad parameter: channel driver pointer is NULL");
    }
    channel_driver_t* answer = nullptr;
    const auto channel = channels_.find(cpu);
    if (channel != channels_.end() && channel->second != nullptr) {
        std::string error;
        TraceRoute_t* route = channel->second->GetTraceRoute(error);
        if (route != nullptr && route->IsConnected()) {
            answer = channel->second.get();
        } else {
            RetireChannel(cpu);
        }
    }
    if (answer == nullptr) {
        LoadReceivers();
        for (const ReceiverEntry_t& receiver : receivers_) {
            std::string error;
            TraceRoute_t* route = device_->GetTraceRoute(cpu, receiver.displayName, error);
            if (route != nullptr && route->IsConnected()) {
                answer = NewChannel(cpu, receiver.displayName);
                break;
            }
        }
    }
    if (answer == nullptr) {
        channel_error(cpu, "Channel not found");
    }
    *driver = answer;
}

void DeviceSupported_t::channel_server_t::GetAttachedCores(std::vector<std::string>& cpuNames)
{
    GetTracingCpus(cpuNames);
}

void DeviceSupported_t::channel_server_t::OnChannelEvent(const std::string& cpuName, channel_status_t status)
{
    {
        std::lock_guard<std::mutex> lock(tracingLock_);
        if (status.code == Qx::Kel::Trace::traceChannelCPUAdded) {
            SERVER_LOG(PLATFORM_LOG_PLATFORM, "OnChannelEvent", "Adding cpu to trace list: %s", cpuName.c_str());
            if (std::find(tracingCpus_.begin(), tracingCpus_.end(), cpuName) == tracingCpus_.end()) {
                tracingCpus_.push_back(cpuName);
            }
        } else if (status.code == Qx::Kel::Trace::traceChannelRemoved) {
            SERVER_LOG(PLATFORM_LOG_PLATFORM, "OnChannelEvent", "Removing cpu to trace list: %s", cpuName.c_str());
            tracingCpus_.erase(std::remove(tracingCpus_.begin(), tracingCpus_.end(), cpuName), tracingCpus_.end());
        }
    }
    clients_.OnChannelEvent(cpuName, std::move(status));
}

void DeviceSupported_t::channel_server_t::OnTraceOperationStart(const std::string& cpuName, int32_t operation,
                                                                const std::string& operationText)
{
    clients_.OnTraceOperationStart(cpuName, operation, operationText);
}

void DeviceSupported_t::channel_server_t::OnTraceOperationProgress(const std::string& cpuName, int32_t operation,
                                                                   const std::string& operationText, int32_t percent)
{
    clients_.OnTraceOperationProgress(cpuName, operation, operationText, percent);
}

void DeviceSupported_t::channel_server_t::OnTraceOperationEnd(const std::string& cpuName, int32_t operation,
                                                              const std::string& operationText)
{
    clients_.OnTraceOperationEnd(cpuName, operation, operationText);
}

void DeviceSupported_t::channel_server_t::OnFileLoaded(const std::string& cpuName, const std::string& file,
                                                       const std::string& secondText)
{
    clients_.OnFileLoaded(cpuName, file, secondText);
}

void DeviceSupported_t::channel_server_t::OnTraceSystemShutdown()
{
    clients_.OnTraceSystemShutdown();
}

void DeviceSupported_t::channel_server_t::OnTraceStatusChange(const std::string& globalCpuName,
                                                              const std::string& receiverName,
                                                              const TraceStatus_t& status)
{
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "OnTraceStatusChange", "New Status: %d (%s)", static_cast<int>(status.code),
               status.text.c_str());
    std::lock_guard<std::mutex> lock(statusLock_);
    // An unseen route starts from the default record.
    TraceStatus_t& previous = previousStatuses_[{globalCpuName, receiverName}];

    const int32_t oldOperation = operation_of_status(previous);
    const int32_t newOperation = operation_of_status(status);
    if (oldOperation != newOperation) {
        if (oldOperation != 0) {
            OnTraceOperationEnd(globalCpuName, oldOperation, previous.text);
        }
        if (newOperation != 0) {
            OnTraceOperationStart(globalCpuName, newOperation, status.text);
        }
    } else if (newOperation != 0) {
        OnTraceOperationProgress(globalCpuName, newOperation, status.text, status.progress);
    }

    // A change of progress alone raises no channel event.
    previous.progress = status.progress;
    if (previous != status) {
        OnChannelEvent(globalCpuName, convert_status(status));
    }
    previous = status;
}

}  // namespace EvxTrace
