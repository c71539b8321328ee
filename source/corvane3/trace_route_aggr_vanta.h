// The SoC's system trace to the external receiver: the trace aggregator
// merges the STP streams of its masters (bus-traffic monitors, ring
// accelerators), the global timestamp counter stamps them. The route also
// answers the system-trace decoders' attributes, above all each master's
// decoder description.
#pragma once

#include <string>
#include <vector>

#include "trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetTraceAggr_t;

class TraceRouteAggrVanta_t : public TraceRouteTpiuVanta_t {
public:
    // The route, or null with the reason in error.
    static TraceRouteAggrVanta_t* Construct(DeviceBase_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error when a cell is missing or of the wrong class;
    // a master whose target cannot be made is left out.
    TraceRouteAggrVanta_t(DeviceBase_t* device, const std::string& cpuName);
    ~TraceRouteAggrVanta_t() override;

    int32_t StopTraceSource(std::string& error) override;
    bool DisablePort(std::string& error) override;
    bool EnablePort(std::string& error) override;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    // The channel's status; a recording whose formatter the flush trigger
    // stopped ends with stop reason 4, and the trigger is armed again.
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    uint64_t _DataAvailable() override;
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

    // The timestamp counter, the aggregator, the replicator, the export
    // clock, the funnel and the TPIU.
    bool CellsComplete() const override;

    TargetTraceAggr_t* aggregator = nullptr;
    std::vector<TargetBase_t*> masters;
    uint32_t atid = 0;

private:
    // The target the aggregator's job names as the flush's source: null
    // for none (an empty name before any job, or "none"); false with the
    // device's text when the name is unknown.
    bool FindTriggerSource(XTrigger_t*& triggerSource, std::string& error);
    // Disables each master's trace; false with the error status naming the
    // first that refuses.
    bool DisableMasters(std::string& error);
    bool AddProperties(TargetOperations::IProperty* property, bool refresh);
};

}  // namespace Corvane3
}  // namespace EvxTrace
