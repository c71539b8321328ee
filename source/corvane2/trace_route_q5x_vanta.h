// The route of a DSP core's trace (Q5_<n>) to the external receiver ("Vanta
// Trace"): the core's trace module drives its own trace pins, which the
// debug resource manager gives the DSP's clock and data functions, clocked
// by the trace export clock. No TPIU: the core flushes its transmitter,
// makes the calibration patterns in its transmitter modes and names the
// transmitter; the receiver's pin usages 16 and 17 are clocks, any other
// data, and the pins it allocated are given back by ReleasePins.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "receiver_pin_list.h"
#include "soc_vanta_channel_route.h"

namespace EvxTrace {

class PinManager_t;

namespace Corvane2 {

class Corvane2Device_t;
class TargetCV2ExportClock_t;
class TargetQ5_t;

// Not final: the tests derive from it, to reach its steps.
class TraceRouteQ5xVanta_t : public SocCommon::VantaChannelRoute_t {
public:
    // A new route, or null with the reason: the constructor's text, or
    // "Exception occured creating trace route".
    static TraceRouteQ5xVanta_t* Construct(Corvane2Device_t* device, const std::string& cpuName,
                                           std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // target it cannot find, or the text of a target of another class.
    TraceRouteQ5xVanta_t(Corvane2Device_t* device, const std::string& cpuName);
    ~TraceRouteQ5xVanta_t() override;

    // The transmitter operations, which the receiver plug-in calls without
    // the route mutex.
    std::string GetOutputName() override;
    // Flushes the core's transmitter (1024 bytes).
    bool FlushBuffer() override;
    int32_t StopTraceSource(std::string& error) override;
    // The core's transmitter mode with pattern 255.
    bool SetFunctionMode(int32_t mode, std::string& error) override;
    // The core's transmitter mode with the pattern.
    bool SetTestMode(int32_t mode, int32_t pattern, std::string& error) override;
    // The pins back to their own configuration, then the core's trace off.
    bool DisablePort(std::string& error) override;
    bool DisablePins(std::string& error) override;
    bool ResetTraceStatus(uint32_t mask, std::string& error) override;
    // The core's trace on, then the pins programmed.
    bool EnablePort(std::string& error) override;
    bool EnablePins(std::string& error) override;
    uint32_t GetNumberOfClockSteps() override;
    bool GetDivideFactor(uint32_t step, float* divideFactor, std::string& error) override;
    bool SetClockStep(uint32_t step, std::string& error) override;
    bool AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error) override;
    bool ReleasePins(std::string& error) override;
    bool SetTriggerCount(uint32_t count, std::string& error) override;
    std::vector<uint32_t> GetTracePins() override;
    // The pin manager's DSP data width, then the core's port width.
    bool SetTraceDataOutputWidth(uint64_t width, std::string& error) override;
    bool GetPortWidth(uint64_t& width, std::string& error) override;
    std::vector<int32_t> GetClockAndDataPins() override;
    std::string GetTransmitterType(std::string& version) override;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // The channel, then the core, the export clock, the pin manager and the
    // channel's connection; a failure gives back every step that succeeded,
    // last first.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    // The channel's read; false without a channel.
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    bool _Calibrate(TraceStatus_t& record, std::string& error) override;
    bool _Initialize(std::string& error) override;
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    // Data format 4 and the core's decoder.
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

    TargetQ5_t* q5 = nullptr;
    TargetCV2ExportClock_t* exportClock = nullptr;
    PinManager_t* pins = nullptr;

private:
    ReceiverPinList_t allocatedPins_;
    // Written by the transmitter operations on the plug-in's threads.
    std::atomic<uint64_t> portWidth_{0};
};

}  // namespace Corvane2
}  // namespace EvxTrace
