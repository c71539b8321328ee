// What every route of the SoC platforms to the external "Vanta Trace"
// receiver shares, whatever carries its trace off the chip: the channel of
// the device's receiver, made on first need and given back when the route
// ends, the route's step texts and logging, the forwarding of the route
// steps to the channel, and the settings file read into the CPU's trace
// configuration and handed to the channel.
//
// A route's destructor calls EndRoute(): its own steps must run while it is
// whole, and the channel goes back to the receiver only after the last
// disconnection.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_vanta.h"

namespace EvxTrace {

class TraceConfig_t;

namespace Trace {
class VantaChannel_t;
class VantaReceiver_t;
}  // namespace Trace

namespace SocCommon {

// What differs between the routes in the steps they share: texts and logging.
struct VantaRouteTexts_t {
    // The qualified class name, the function prefix of its log records.
    const char* className;
    // The error status of _Enable and _Disable without a channel.
    const char* noChannelText;
    // The error status of _ReadData without a channel.
    const char* readNoChannelText;
    // Whether the channel steps and the steps that do nothing log what they
    // do (reading, checking, "... called but it does nothing").
    bool logsSteps;
    // What _Calibrate logs; null for nothing.
    const char* calibrateText;
    // Whether giving the channel back logs "Destroyed trace route %p (%s to
    // TPIU)" under the route's destructor.
    bool logsDestruction;
};

// What EnableChannel publishes around the channel's enable: nothing,
// "Preparing Vanta Trace Reciever" at progress 0, or also at progress 100
// once the channel is enabled.
enum class ReceiverPreparation { Unpublished, Started, StartedAndDone };

class VantaChannelRoute_t : public TraceRouteVanta_t {
public:
    ~VantaChannelRoute_t() override;

protected:
    // Throws std::runtime_error "NULL device" without a device.
    VantaChannelRoute_t(DeviceBase_t* device, const std::string& cpuName, const VantaRouteTexts_t& texts);

    // The first call of every route's destructor: drops every connection
    // (the route's own steps run), then gives the channel back to the
    // receiver. A second call does nothing.
    void EndRoute();

    // The route's channel, made on first need (the device's receiver, then
    // its channel for this route); null with the receiver's text when that
    // fails, and tried again at the next call.
    Trace::VantaChannel_t* GetChannel(std::string& error);
    Trace::VantaChannel_t* Channel() const { return channel_; }
    // The error status with the text, also left in error; false.
    bool FailStep(const std::string& text, std::string& error);

    // The steps that only ask the channel: its read (ReadChannelData), its
    // status (ReadChannelStatus) and its data count (ChannelDataAvailable).
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    uint64_t _DataAvailable() override;

    // The channel's share of the steps.
    // Enables the channel with the reset flag, publishing the preparation;
    // then the channel's status and true, or the error status with the
    // channel's text and false.
    bool EnableChannel(Trace::VantaChannel_t& channel, TraceStatus_t& record, bool resetBuffer,
                       ReceiverPreparation preparation, std::string& error);
    // Disables the channel; then the channel's status and true, or the error
    // status with the channel's text and false.
    bool DisableChannel(Trace::VantaChannel_t& channel, TraceStatus_t& record, std::string& error);
    // Lets the channel fill the record; nothing without a channel.
    void ReadChannelStatus(TraceStatus_t& record);
    // The channel's data count; 0 without a channel.
    uint64_t ChannelDataAvailable();
    // The channel's read; the error status with the route's text without one.
    bool ReadChannelData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                         std::string& error);
    // Reads the settings file into the CPU's trace configuration (a file
    // that cannot be read leaves it as it is), then hands the file to the
    // channel (made on demand). "Failed to load global settings. Bad
    // internal state." without a configuration; false without a channel.
    bool ConfigureSourceAndChannel(TraceConfig_t* config, const std::string& settingsFile, std::string& error);
    // Hands the settings file to the channel (made on demand); false
    // without a channel.
    bool ConfigureChannel(const std::string& settingsFile, std::string& error);
    // Adds or refreshes the channel's properties (made on demand); false
    // without a channel.
    bool AddChannelProperties(TargetOperations::IProperty* property, bool refresh);
    // Adds or refreshes a trace configuration's properties, if any.
    static void AddConfigProperties(TraceConfig_t* config, TargetOperations::IProperty* property, bool refresh);
    // Asks a trace-configuration face, then the channel when there is one.
    static bool AskAttribute(TraceConfig_t* config, const std::string& name, std::string& value, int32_t& valueType,
                             std::string& error);
    static bool TellAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                              std::string& error);
    bool AskChannelAttribute(const std::string& name, std::string& value, int32_t& valueType, std::string& error);
    bool TellChannelAttribute(const std::string& name, const std::string& value, std::string& error);
    // The chains of a core's route: the core's configuration, the channel,
    // then the core's memory attributes ("Unknown attribute"); the core's
    // configuration, then the channel ("Unknown or read only attribute").
    bool AskCoreAttribute(TraceConfig_t* config, const std::string& name, std::string& value, int32_t& valueType,
                          std::string& error);
    bool TellCoreAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                           std::string& error);

    // "<class>::<operation>", the function of a log record.
    std::string Function(const char* operation) const;
    // Logs the step's line under "<class>::<operation>" when the route logs
    // its steps.
    void LogStep(const char* operation, const char* format, int value = 0) const;
    const VantaRouteTexts_t& Texts() const { return texts_; }

private:
    void ReleaseChannel();

    const VantaRouteTexts_t texts_;
    Trace::VantaReceiver_t* receiver_ = nullptr;
    Trace::VantaChannel_t* channel_ = nullptr;
};

}  // namespace SocCommon
}  // namespace EvxTrace
