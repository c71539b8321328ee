// The routes of the SoC's system trace to the external receiver (a trace
// aggregator with its masters, the STM-500): the STP source, stamped by the
// global timestamp counter, keeps the ATB id the route takes for it; the
// flush-in trigger comes from the component the source's last job names and
// is configured whatever the route's synchronisation, its failure failing
// the connection; a recording whose formatter the trigger stopped ends with
// stop reason 4. The two routes differ in their source, the aggregator's
// masters and the attributes only they answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace_faces.h"
#include "trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class TraceRouteSystemTraceVanta_t : public TraceRouteTpiuVanta_t {
public:
    int32_t StopTraceSource(std::string& error) override;
    bool DisablePort(std::string& error) override;
    bool EnablePort(std::string& error) override;

protected:
    TraceRouteSystemTraceVanta_t(DeviceBase_t* device, const std::string& cpuName, const VantaRouteTexts_t& texts);

    // The source the route carries: the route's source slot and its trace
    // faces.
    template <typename Source>
    void TakeSource(Source* target)
    {
        source = target;
        sourceTrace = target;
        sourceConfig = target;
    }
    // The replicator, the TPIU (both with the plain wrong-class texts), the
    // funnel, the pin manager and the export clock, after the counter and
    // the source.
    void LookUpPortCells();

    // The component whose trigger flushes the port: empty or "none" for
    // none.
    virtual std::string FlushSourceName() const = 0;
    // The attributes only the route's source kind answers, after the TPIU,
    // the channel and the source's configuration.
    virtual bool GetOwnAttribute(const std::string& name, std::string& value, int32_t& valueType) = 0;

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

    // The timestamp counter, the source, the replicator, the export clock,
    // the funnel and the TPIU.
    bool CellsComplete() const override;

    TraceSource_t* sourceTrace = nullptr;
    TraceConfig_t* sourceConfig = nullptr;
    // Switched with the source; none for the STM-500.
    std::vector<TargetBase_t*> masters;
    uint32_t atid = 0;

private:
    // The target FlushSourceName names: null for none; false with the
    // device's text when the name is unknown.
    bool FindTriggerSource(XTrigger_t*& triggerSource, std::string& error);
    // Disables each master's trace; false with the error status naming the
    // first that refuses.
    bool DisableMasters(std::string& error);
    bool AddProperties(TargetOperations::IProperty* property, bool refresh);
};

}  // namespace Corvane3
}  // namespace EvxTrace
