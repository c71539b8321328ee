// The supported device's trace side: the wrappers of the platform's routes,
// the routes' attributes and the channel server.
#include <mutex>

#include "device_channel_server.h"
#include "device_platform.h"
#include "device_supported.h"
#include "device_trace_route.h"
#include "platform_log.h"
#include "trace_route_platform.h"

namespace EvxTrace {

void DeviceSupported_t::BuildTraceRoutes()
{
    if (!routes_.empty()) {
        return;
    }
    IDevicePlatform_t::RouteList platformRoutes;
    platform_->GetTraceRoutes(platformRoutes);
    for (TraceRoutePlatform_t* route : platformRoutes) {
        if (route == nullptr) {
            continue;
        }
        const std::string receiver = route->GetReceiverType();
        routes_[{route->GetSourceName(), receiver}] = std::make_unique<trace_route_t>(this, route, receiver);
    }
}

void DeviceSupported_t::GetTraceRoutesForCpu(const std::string& cpu, RouteList& routes)
{
    BuildTraceRoutes();
    for (const auto& entry : routes_) {
        if (entry.second->GetName() == cpu) {
            routes.push_back(entry.second.get());
        }
    }
}

void DeviceSupported_t::GetTraceRoutes(RouteList& routes)
{
    BuildTraceRoutes();
    for (const auto& entry : routes_) {
        routes.push_back(entry.second.get());
    }
}

TraceRoute_t* DeviceSupported_t::GetTraceRoute(const std::string& cpu, const std::string& receiver,
                                               std::string& error)
{
    BuildTraceRoutes();
    const auto found = routes_.find({PlatformLocalName(cpu), receiver});
    if (found == routes_.end()) {
        error = "Route does not exist";
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::DeviceSupported_t::GetTraceRoute", "%s - %s:%s", error.c_str(),
                     cpu.c_str(), receiver.c_str());
        return nullptr;
    }
    return found->second.get();
}

bool DeviceSupported_t::GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                          const std::string& attributeName, std::string& value, int32_t& valueType,
                                          std::string& error)
{
    std::string local;
    GetLocalName(cpuName, local);
    bool found = platform_->GetTraceAttribute(local, receiverName, attributeName, value, valueType, error);
    if (!live_ && is_tracing_cpu(cpuName) && receiverName == traceHeader_.receiverName) {
        const auto recorded = configSettings_.find(attributeName);
        if (recorded != configSettings_.end()) {
            value = recorded->second;
            found = true;
        }
    }
    return found;
}

Qx::Kel::Trace::CChannelServer* DeviceSupported_t::GetChannelServer()
{
    std::lock_guard<std::mutex> lock(programMutex_);
    if (channelServer_ == nullptr && !disconnected_) {
        channelServer_ = std::make_unique<channel_server_t>(this);
        platform_->SetChannelServer(channelServer_.get());
    }
    return channelServer_.get();
}

void DeviceSupported_t::Disconnect()
{
    std::unique_ptr<channel_server_t> server;
    {
        std::lock_guard<std::mutex> lock(programMutex_);
        server = std::move(channelServer_);
        disconnected_ = true;
    }
    if (server != nullptr) {
        server->OnTraceSystemShutdown();
        platform_->SetChannelServer(nullptr);
        // Waits until the clients heard the shutdown.
        server.reset();
    }
}

}  // namespace EvxTrace
