#include "device_trace_route.h"

#include "platform_log.h"
#include "trace_route_platform.h"

namespace EvxTrace {

DeviceSupported_t::trace_route_t::trace_route_t(DeviceSupported_t* device, TraceRoutePlatform_t* route,
                                                const std::string& receiverName)
    : device_(device), route_(route), receiver_(receiverName)
{
}

template <typename Call>
bool DeviceSupported_t::trace_route_t::Forward(const char* operation, std::string& error, Call call)
{
    const bool result = route_ != nullptr && call(*route_);
    if (!result) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, operation, "%s", error.c_str());
    }
    return result;
}

bool DeviceSupported_t::trace_route_t::HasRoute(const char* operation)
{
    if (route_ == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, operation, "%s", "");
    }
    return route_ != nullptr;
}

std::string DeviceSupported_t::trace_route_t::GetSettingsFileName()
{
    return HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::GetSettingsFileName") ? route_->GetSettingsFileName()
                                                                                      : std::string();
}

bool DeviceSupported_t::trace_route_t::GetStatus(TraceStatus_t& status)
{
    std::string error;
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::GetStatus", error,
                   [&](TraceRoutePlatform_t& route) { return route.GetStatus(status); });
}

bool DeviceSupported_t::trace_route_t::Connect(std::string& error)
{
    if (IsConnected()) {
        return true;
    }
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::Connect", error,
                   [&](TraceRoutePlatform_t& route) { return route.Connect(error); });
}

void DeviceSupported_t::trace_route_t::Disconnect()
{
    if (HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::Disconnect")) {
        route_->Disconnect();
    }
}

bool DeviceSupported_t::trace_route_t::IsConnected()
{
    return route_ != nullptr && route_->IsConnected();
}

bool DeviceSupported_t::trace_route_t::IsEnabled()
{
    return route_ != nullptr && route_->IsRecording();
}

std::string DeviceSupported_t::trace_route_t::GetName()
{
    if (route_ == nullptr) {
        return "";
    }
    std::string global;
    device_->GetGlobalName(route_->GetSourceName(), global);
    return global;
}

bool DeviceSupported_t::trace_route_t::Calibrate(std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::Calibrate", error,
                   [&](TraceRoutePlatform_t& route) { return route.Calibrate(error); });
}

bool DeviceSupported_t::trace_route_t::Enable(bool resetBuffer, std::string& error)
{
    if (IsEnabled()) {
        return true;
    }
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::Enable", error,
                   [&](TraceRoutePlatform_t& route) { return route.Enable(resetBuffer, error); });
}

bool DeviceSupported_t::trace_route_t::Disable(std::string& error)
{
    if (route_ != nullptr && !IsEnabled()) {
        return true;
    }
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::Disable", error,
                   [&](TraceRoutePlatform_t& route) { return route.Disable(error); });
}

bool DeviceSupported_t::trace_route_t::Reset(bool option, std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::Reset", error,
                   [&](TraceRoutePlatform_t& route) { return route.Reset(option, error); });
}

std::string DeviceSupported_t::trace_route_t::GetReceiverType()
{
    return HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::GetReceiverType") ? route_->GetReceiverType()
                                                                                  : std::string();
}

bool DeviceSupported_t::trace_route_t::SetConfiguration(const std::string& configuration, std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::SetConfiguration", error,
                   [&](TraceRoutePlatform_t& route) { return route.SetConfiguration(configuration, error); });
}

bool DeviceSupported_t::trace_route_t::GetTraceAttribute(const std::string& name, std::string& value,
                                                         int32_t& valueType, std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::GetTraceAttribute", error,
                   [&](TraceRoutePlatform_t& route) { return route.GetTraceAttribute(name, value, valueType, error); });
}

bool DeviceSupported_t::trace_route_t::SetTraceAttribute(const std::string& name, const std::string& value,
                                                         std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::SetTraceAttribute", error,
                   [&](TraceRoutePlatform_t& route) { return route.SetTraceAttribute(name, value, error); });
}

uint64_t DeviceSupported_t::trace_route_t::DataAvailable()
{
    return HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::DataAvailable") ? route_->DataAvailable() : 0;
}

bool DeviceSupported_t::trace_route_t::ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                                uint64_t& samplesRead, std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::ReadData", error, [&](TraceRoutePlatform_t& route) {
        return route.ReadData(firstSample, sampleCount, buffer, samplesRead, error);
    });
}

bool DeviceSupported_t::trace_route_t::GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                               std::string& decoderName, std::string& error)
{
    return Forward("EvxTrace::DeviceSupported_t::trace_route_t::GetDspStreamDecoderInfo", error,
                   [&](TraceRoutePlatform_t& route) {
                       return route.GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
                   });
}

bool DeviceSupported_t::trace_route_t::RefreshTraceProperties(TargetOperations::IProperty* receiverProperty)
{
    return HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::RefreshTraceProperties") &&
           route_->UpdateReceiverProperties(receiverProperty);
}

void DeviceSupported_t::trace_route_t::GetModules(int32_t kind, std::vector<TraceModule_t*>& modules)
{
    if (HasRoute("EvxTrace::DeviceSupported_t::trace_route_t::GetModules")) {
        route_->GetModules(kind, modules);
    }
}

int DeviceSupported_t::trace_route_t::GetDataType()
{
    int32_t dataType = 0;
    int32_t dataFormat = 0;
    std::string decoderName;
    std::string error;
    return GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error) ? dataType : 0;
}

TraceDecoder_t* DeviceSupported_t::trace_route_t::CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver,
                                                                     const CpuInfo_t& cpuInfo,
                                                                     const std::string& programFile, void* reserved,
                                                                     std::string& error)
{
    return device_->CreateTraceDecoder(channelDriver, receiver_, cpuInfo, programFile, reserved, error);
}

}  // namespace EvxTrace
