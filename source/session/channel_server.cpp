#include "device_channel_server.h"

#include <algorithm>

#include "platform_log.h"

// SERVER_LOG(level, "Operation", "format", args...)
#define SERVER_LOG(level, operation, ...) \
    PLATFORM_LOG(level, "EvxTrace::DeviceSupported_t::channel_server_t::" operation, __VA_ARGS__)

namespace EvxTrace {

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

DeviceSupported_t::channel_server_t::channel_server_t(DeviceSupported_t* device) : device_(device)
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

void DeviceSupported_t::channel_server_t::RegisterCPUForTrace(const char* cpuName)
{
    channel_status_t added;
    added.code = Qx::Kel::Trace::traceChannelCPUAdded;
    added.text = "Tracing CPU Added";
    OnChannelEvent(cpuName, added);
    SERVER_LOG(PLATFORM_LOG_PLATFORM, "RegisterCPUForTrace", "registered %s", cpuName);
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
