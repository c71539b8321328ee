// A device's trace route as the session hands it out, and the base of the
// session's channel drivers.
//
// TraceRoute_t is one path of a CPU's trace to one receiver: connect, record,
// read back the 64-bit samples, attributes and the route's modules. Routes
// belong to their device and live as long as it; they never throw and report
// failures through false with the reason in the error text. Counts and
// positions are in samples.
//
// ChannelDriver_t is the session's side of a trace channel
// (Qx::Kel::Trace::CChannelDriver): the channel drivers of a live device and
// of saved trace files derive from it.
//
// Both classes cross library boundaries: their operations are virtual slots
// in declaration order, so never reorder, insert or remove one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu_descriptor.h"
#include "platform/export.h"
#include "receiver_plugin.h"
#include "trace_status.h"

namespace TargetOperations {
class IProperty;
}

namespace EvxTrace {

class TraceDecoder_t;
class TraceModule_t;

class QX_EXPORT TraceRoute_t {
public:
    virtual ~TraceRoute_t() = default;

    // The route's own settings file.
    virtual std::string GetSettingsFileName() = 0;
    virtual bool GetStatus(TraceStatus_t& status) = 0;
    // True at once when the route is connected already.
    virtual bool Connect(std::string& error) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    // True while the route records.
    virtual bool IsEnabled() = 0;
    // The session's name of the route's CPU.
    virtual std::string GetName() = 0;
    virtual bool Calibrate(std::string& error) = 0;
    // Starts recording, true at once while recording; the flag asks for a
    // fresh buffer.
    virtual bool Enable(bool resetBuffer, std::string& error) = 0;
    // Stops recording, true at once when not recording.
    virtual bool Disable(std::string& error) = 0;
    virtual bool Reset(bool option, std::string& error) = 0;
    // The receiver's name.
    virtual std::string GetReceiverType() = 0;
    virtual bool SetConfiguration(const std::string& configuration, std::string& error) = 0;
    // Value types: 0 a boolean "0" or "1", 2 a decimal integer, 6 a decimal
    // real number; 0 to 7 in all.
    virtual bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) = 0;
    // The samples captured.
    virtual uint64_t DataAvailable() = 0;
    virtual bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                          std::string& error) = 0;
    virtual bool GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                         std::string& error) = 0;
    // The receiver's options under the host's "Receiver" property.
    virtual bool RefreshTraceProperties(TargetOperations::IProperty* receiverProperty) = 0;
    // Replaces the list with the route's modules of a kind
    // (TraceRoutePlatform_t::ModuleKind).
    virtual void GetModules(int32_t kind, std::vector<TraceModule_t*>& modules) = 0;
    // The data type of the route's decoder information, 0 without one.
    virtual int GetDataType() = 0;
    // A decoder of this route's capture read through the channel driver;
    // reserved is not used.
    virtual TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver,
                                               const CpuInfo_t& cpuInfo, const std::string& programFile,
                                               void* reserved, std::string& error) = 0;
};

// Adds no operation: the common base by which the session's channel drivers
// are known.
class QX_EXPORT ChannelDriver_t : public Qx::Kel::Trace::CChannelDriver {};

}  // namespace EvxTrace
