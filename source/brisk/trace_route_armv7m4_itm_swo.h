// The one trace route of a microcontroller: the ITM/DWT trace of its
// Cortex-M core out of the serial-wire output unit into the serial-wire
// receiver, which records what the probe's serial port delivers ("SWO
// Trace"). The unit gives the core its ATB id, is flushed and bypasses its
// formatter, and is programmed with the prescaler the receiver settled on;
// the receiver needs the target's clock, measured at connect.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_base.h"

namespace EvxTrace {

namespace Trace {
class SwoReceiver_t;
}

namespace Brisk {

class BriskDevice_t;
class TargetArmV7m_t;
class TargetSwo_t;

class TraceRouteArmv7mItmSwo_t : public TraceRouteBase_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteArmv7mItmSwo_t* Construct(BriskDevice_t* device, const std::string& cpuName,
                                               std::string& error);

    // Throws std::runtime_error: "NULL device", "Internal Error: Could not
    // find appropriate [SWO ]component for <cpu> in the BRISK database", the
    // device's text for a target or receiver it cannot make.
    TraceRouteArmv7mItmSwo_t(BriskDevice_t* device, const std::string& cpuName);
    ~TraceRouteArmv7mItmSwo_t() override;

    // The target's clock in Hz, measured from its clock registers.
    bool DetectSystemClock(uint32_t& hz, std::string& error);

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // ATB id into the core, core, unit, clock into the receiver; a failure
    // gives back every step that succeeded. A clock that cannot be measured
    // while the receiver's clock is automatic throws its text.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    // The receiver is stopped also when the core or the unit refuses; the
    // first failure is reported.
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    // The receiver's file grows by itself: nothing to poll.
    void _CheckRecordingStatus(TraceStatus_t&) override {}
    bool _Calibrate(TraceStatus_t& record, std::string& error) override;
    bool _Initialize(std::string&) override { return true; }
    uint64_t _DataAvailable() override;
    // The unit's, the core's, the receiver's, then the core memory's.
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

private:
    BriskDevice_t* const soc_;
    TargetArmV7m_t* core_ = nullptr;
    TargetSwo_t* swo_ = nullptr;
    Trace::SwoReceiver_t* receiver_ = nullptr;
};

}  // namespace Brisk
}  // namespace EvxTrace
