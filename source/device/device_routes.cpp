// The device's trace routes, made on first use from the declared pairs of
// CPU and receiver, the calls it passes on to them, the receivers they share
// and the status they report from their own threads.
#include "device_base.h"

#include "device_log_texts.h"
#include "platform_log.h"
#include "target_base.h"
#include "trace_faces.h"
#include "trace_receiver.h"
#include "trace_route_platform.h"
#include "trace_status_listener.h"

namespace EvxTrace {

namespace {

// Entry and "Success"/"Failed" exit records around a call on the route of
// (CPU, receiver); false without a route, which is then not called.
template <typename RouteCall>
bool ForwardToRoute(IDevicePlatform_t& device, const char* function, const std::string& cpuName,
                    const std::string& receiverName, std::string& error, RouteCall call)
{
    PLATFORM_LOG_ENTRY(function);
    TraceRoutePlatform_t* route = device.GetTraceRoute(cpuName, receiverName, error);
    const bool result = route != nullptr && call(*route);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function, "%s", SuccessText(result));
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Trace routes and receivers

void DeviceBase_t::AddRouteKey(const std::string& cpuLocalName, const std::string& receiverName)
{
    // A route made already stays: declaring it again must not lose it.
    routes_.emplace(RouteKey(cpuLocalName, receiverName), nullptr);
}

bool DeviceBase_t::HasRouteKey(const std::string& cpuLocalName, const std::string& receiverName) const
{
    return routes_.count(RouteKey(cpuLocalName, receiverName)) != 0;
}

TraceRoutePlatform_t* DeviceBase_t::GetTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                  std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetTraceRoute";
    PLATFORM_LOG_ENTRY(kFunction);
    const std::string localName = GetLocalName(cpuName);
    TraceRoutePlatform_t* route = nullptr;
    const auto entry = routes_.find(RouteKey(localName, receiverName));
    if (entry == routes_.end()) {
        error = "Trace Route not supported";
    } else if (entry->second != nullptr) {
        route = entry->second.get();
    } else {
        route = CreateTraceRoute(localName, receiverName, error);
        entry->second.reset(route);
        if (route == nullptr) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "%s", error.c_str());
        }
    }
    if (route == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kFunction, "Trace not created: %s", error.c_str());
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Trace not created");
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning trace route %p", static_cast<void*>(route));
    }
    return route;
}

bool DeviceBase_t::TraceRouteExists(const std::string& cpuName, const std::string& receiverName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::TraceRouteExists";
    PLATFORM_LOG_ENTRY(kFunction);
    std::string error;
    const bool exists = GetTraceRoute(cpuName, receiverName, error) != nullptr;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s", exists ? "Exists" : "Does not exist");
    return exists;
}

void DeviceBase_t::OnTraceRouteDestroyed(const std::string& cpuName, const std::string& receiverName)
{
    const auto found = routes_.find(RouteKey(GetLocalName(cpuName), receiverName));
    // The route is being deleted, by the device or by another owner.
    if (found != routes_.end()) {
        found->second.release();
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTraceRouteDestroyed",
                 "Trace route %s:%s removed from trace route map", cpuName.c_str(), receiverName.c_str());
}

bool DeviceBase_t::DisconnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::DisconnectTrace", cpuName, receiverName, error,
                          [](TraceRoutePlatform_t& route) {
                              route.Disconnect();
                              return true;
                          });
}

bool DeviceBase_t::ConnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ConnectTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Connect(error); });
}

bool DeviceBase_t::ConfigureTrace(const std::string& cpuName, const std::string& receiverName,
                                  const std::string& configuration, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ConfigureTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.SetConfiguration(configuration, error); });
}

bool DeviceBase_t::StopTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::StopTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Disable(error); });
}

bool DeviceBase_t::StartTrace(const std::string& cpuName, const std::string& receiverName, std::string& error)
{
    // A start always begins with an empty buffer.
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::StartTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Enable(true, error); });
}

bool DeviceBase_t::ResetTrace(const std::string& cpuName, const std::string& receiverName, bool flag,
                              std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::ResetTrace", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) { return route.Reset(flag, error); });
}

bool DeviceBase_t::GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                     const std::string& attributeName, std::string& value, int32_t& valueType,
                                     std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::GetTraceAttribute", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) {
                              return route.GetTraceAttribute(attributeName, value, valueType, error);
                          });
}

bool DeviceBase_t::SetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                     const std::string& attributeName, const std::string& value, std::string& error)
{
    return ForwardToRoute(*this, "EvxTrace::DeviceBase_t::SetTraceAttribute", cpuName, receiverName, error,
                          [&](TraceRoutePlatform_t& route) {
                              return route.SetTraceAttribute(attributeName, value, error);
                          });
}

bool DeviceBase_t::ReadTraceData(const std::string& cpuName, const std::string& receiverName, uint64_t firstSample,
                                 uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::ReadTraceData";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const bool result =
        route != nullptr && route->ReadData(firstSample, sampleCount, buffer, samplesRead, error);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "%s - samples read = %d", SuccessText(result),
                 route != nullptr ? static_cast<int>(samplesRead) : 0);
    return result;
}

uint64_t DeviceBase_t::AvailableTraceData(const std::string& cpuName, const std::string& receiverName,
                                          std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AvailableTraceData";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const uint64_t available = route != nullptr ? route->DataAvailable() : 0;
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Available samples = %d", static_cast<int>(available));
    return available;
}

bool DeviceBase_t::GetDspStreamDecoderInfo(const std::string& cpuName, const std::string& receiverName,
                                           int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                           std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::GetDspStreamDecoderInfo";
    PLATFORM_LOG_ENTRY(kFunction);
    TraceRoutePlatform_t* route = GetTraceRoute(cpuName, receiverName, error);
    const bool result =
        route != nullptr && route->GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction,
                 "Return success(%s), dataType(%d), dataFormat(%d), decoderName(%s)", result ? "true" : "false",
                 route != nullptr ? dataType : 0, route != nullptr ? dataFormat : 0,
                 route != nullptr ? decoderName.c_str() : "");
    return result;
}

IDevicePlatform_t::NameList DeviceBase_t::AssociatedReceivers(const std::string& cpuName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AssociatedReceivers";
    PLATFORM_LOG_ENTRY(kFunction);
    error.clear();
    const std::string localName = GetLocalName(cpuName);
    NameList receivers;
    for (const auto& [key, route] : routes_) {
        if (key.first == localName && route != nullptr && route->IsConnected()) {
            receivers.push_back(route->GetReceiverType());
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Return receiver list of length %d",
                 static_cast<int>(receivers.size()));
    return receivers;
}

void DeviceBase_t::GetTraceRoutes(const std::string& cpuName, RouteList& routes)
{
    const std::string localName = GetLocalName(cpuName);
    CollectTraceRoutes(&localName, routes);
}

void DeviceBase_t::GetTraceRoutes(RouteList& routes)
{
    CollectTraceRoutes(nullptr, routes);
}

void DeviceBase_t::CollectTraceRoutes(const std::string* cpuLocalName, RouteList& routes)
{
    for (auto& [key, route] : routes_) {
        if (cpuLocalName != nullptr && key.first != *cpuLocalName) {
            continue;
        }
        if (route == nullptr) {
            std::string error;
            route.reset(CreateTraceRoute(key.first, key.second, error));
            if (route == nullptr) {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceBase_t::GetTraceRoutes", "%s", error.c_str());
            }
        }
        if (route != nullptr) {
            routes.push_back(route.get());
        }
    }
}

void DeviceBase_t::OnTargetStateChange(const std::string& cpuName, int32_t state)
{
    const std::string localName = GetLocalName(cpuName);
    for (const auto& entry : routes_) {
        if (entry.second != nullptr) {
            entry.second->OnTargetStateChange(localName, state);
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::DeviceBase_t::OnTargetStateChange", "Processed state %d for CPU %s",
                 state, cpuName.c_str());
}

Trace::Receiver_t* DeviceBase_t::GetReceiver(const std::string& receiverName, const std::string& cpuName,
                                             std::string& error)
{
    const auto found = receivers_.find(receiverName);
    if (found != receivers_.end()) {
        return found->second;
    }
    Trace::Receiver_t* receiver = CreateReceiver(receiverName, cpuName, error);
    if (receiver != nullptr) {
        receivers_[receiverName] = receiver;
    }
    return receiver;
}

IDevicePlatform_t::NameList DeviceBase_t::AvailableReceivers(const std::string& cpuName)
{
    static constexpr const char* kFunction = "EvxTrace::DeviceBase_t::AvailableReceivers";
    PLATFORM_LOG_ENTRY(kFunction);
    NameList receivers;
    const Component_t* component = FindComponent(cpuName);
    TargetBase_t* target = component != nullptr ? component->target.get() : nullptr;
    TraceSource_t* source = target != nullptr ? target->GetTraceSource() : nullptr;
    if (source != nullptr) {
        receivers = source->AvailableReceivers();
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %d available receivers",
                 static_cast<int>(receivers.size()));
    return receivers;
}

void DeviceBase_t::SetChannelServer(TraceStatusListener_t* listener)
{
    // Waits for a report in progress on the previous sink, so that the
    // session may delete it as soon as this returns.
    std::lock_guard<std::mutex> lock(sinkLock_);
    sink_ = listener;
}

void DeviceBase_t::NotifyChannelServer(const std::string& cpuName, const std::string& receiverName,
                                       const TraceStatus_t& status)
{
    const std::string globalName = GetGlobalName(cpuName);
    std::lock_guard<std::mutex> lock(sinkLock_);
    if (sink_ != nullptr) {
        sink_->OnTraceStatusChange(globalName, receiverName, status);
    }
}

}  // namespace EvxTrace
