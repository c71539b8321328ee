// The session's face of one trace route of the platform device: connect,
// enable and disable do nothing when the route is in that state already,
// the route's CPU is named by its session name, and a decoder of the route's
// capture is made through the device. Every other operation goes to the
// platform's route unchanged.
//
// A wrapper without a platform route answers false, "" or 0; every false
// answer is logged with its error text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_supported.h"
#include "trace_route.h"

namespace EvxTrace {

class TraceRoutePlatform_t;

class DeviceSupported_t::trace_route_t : public TraceRoute_t {
public:
    // Over the platform's route (null or not) to the receiver.
    trace_route_t(DeviceSupported_t* device, TraceRoutePlatform_t* route, const std::string& receiverName);

    std::string GetSettingsFileName() override;
    bool GetStatus(TraceStatus_t& status) override;
    bool Connect(std::string& error) override;
    void Disconnect() override;
    bool IsConnected() override;
    bool IsEnabled() override;
    std::string GetName() override;
    bool Calibrate(std::string& error) override;
    bool Enable(bool resetBuffer, std::string& error) override;
    bool Disable(std::string& error) override;
    bool Reset(bool option, std::string& error) override;
    std::string GetReceiverType() override;
    bool SetConfiguration(const std::string& configuration, std::string& error) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    uint64_t DataAvailable() override;
    bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                  std::string& error) override;
    bool GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                 std::string& error) override;
    bool RefreshTraceProperties(TargetOperations::IProperty* receiverProperty) override;
    void GetModules(int32_t kind, std::vector<TraceModule_t*>& modules) override;
    int GetDataType() override;
    TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver, const CpuInfo_t& cpuInfo,
                                       const std::string& programFile, void* reserved, std::string& error) override;

private:
    // The platform's boolean answer; false also without a platform route.
    // A false answer is logged with the error text.
    template <typename Call>
    bool Forward(const char* operation, std::string& error, Call call);
    // Logs a missing platform route for an operation without an error text.
    bool HasRoute(const char* operation);

    DeviceSupported_t* device_;
    TraceRoutePlatform_t* route_;
    std::string receiver_;
};

}  // namespace EvxTrace
