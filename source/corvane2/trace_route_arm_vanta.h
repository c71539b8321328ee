// The route of a Cortex-A15 core's trace (Arm7a15_<n>) to the external
// receiver ("Vanta Trace"): the core's PTM, with an ATB id from the TPIU,
// through the cluster's funnel (port 0), the ATB replicator and the TPIU's
// funnel (ports 0 to 7) into the TPIU and out on the TPIU's pins of the
// debug resource manager, clocked by the trace export clock.
//
// Where it differs from the layer's transmitter operations: the receiver
// sees no clock steps; the pins give the debug resource manager's pin 3 to
// its Cortex-A15 function before they are programmed; the receiver's pin
// usages are 18 for the TPIU clock and any other for trace data, and the
// pins it allocated are given back by ReleasePins; the clock and data pins
// are the TPIU data function's in the order of the SoC's pin-out text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "receiver_pin_list.h"
#include "soc_trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;
class TargetCortexA15_t;

// Not final: the tests derive from it, to reach its steps.
class TraceRouteArmVanta_t : public SocCommon::TraceRouteTpiuVanta_t {
public:
    // A new route, or null with the reason: the constructor's text, or
    // "Exception occured creating trace route".
    static TraceRouteArmVanta_t* Construct(Corvane2Device_t* device, const std::string& cpuName,
                                           std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // target it cannot find, or the text of a target of another class.
    TraceRouteArmVanta_t(Corvane2Device_t* device, const std::string& cpuName);
    ~TraceRouteArmVanta_t() override;

    // Transmitter operations of the route's own.
    int32_t StopTraceSource(std::string& error) override;
    // Stops the core's trace and the TPIU's formatter, both whatever the
    // other does.
    bool DisablePort(std::string& error) override;
    bool EnablePort(std::string& error) override;
    uint32_t GetNumberOfClockSteps() override;
    bool AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error) override;
    bool ReleasePins(std::string& error) override;
    std::vector<int32_t> GetClockAndDataPins() override;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // The channel, an ATB id from the TPIU into the core, the cells and the
    // channel's connection, the funnels' ports; a failure gives back every
    // step that succeeded, last first.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    // Pin 3 to the Cortex-A15 function, whatever the pin manager answers.
    void PreparePins() override;
    // The pin manager's TPIU data width, then the TPIU's port size.
    bool ApplyPortWidth(uint64_t width, std::string& error) override;

    TargetCortexA15_t* a15 = nullptr;
    // The funnel of the core's cluster; the layer's funnel is the TPIU's.
    SocCommon::TargetCsTf_t* clusterFunnel = nullptr;

private:
    ReceiverPinList_t allocatedPins_;
};

}  // namespace Corvane2
}  // namespace EvxTrace
