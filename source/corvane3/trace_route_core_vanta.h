// The routes of a core's trace to the external receiver (the Cortex-M ITM,
// Cortex-R, Armv8-A, Q5x and Q9 routes): the core target is the source and
// keeps the ATB id; the flush-in trigger from the core to the TPIU is
// configured only while the route follows the target's run state, and
// checked when the port stops. The routes differ in the rows of
// CoreVantaRouteKind_t; the Q5x route also in how it makes test patterns.
#pragma once

#include <string>

#include "core_route_faces.h"
#include "trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

// What _Enable publishes around the channel's enable.
using SocCommon::ReceiverPreparation;

struct CoreVantaRouteKind_t {
    VantaRouteTexts_t texts;
    // Ends the text of a core of the wrong class: " was not an ARM_M3".
    const char* coreKind;
    // The faces of the core target; all null when it is not of the route's
    // class.
    CoreRouteFaces_t (*facesOf)(TargetBase_t* target);
    // Begins the error line of a flush trigger that did not stop the
    // formatter ("ARMV7M3_ITM_VANTA").
    const char* flushInRouteName;
    // The global timestamp counter is looked up, connected and enabled.
    bool usesTimestampCounter;
    // _Connect makes the channel before it checks the cells.
    bool channelBeforeCellCheck;
    ReceiverPreparation preparation;
    // _Disconnect reads the channel status also without a channel.
    bool checksStatusWithoutChannel;
    // The TPIU's trace configuration takes part in the properties and
    // answers attributes before the core.
    bool tpiuConfigured;
};

class TraceRouteCoreVanta_t : public TraceRouteTpiuVanta_t {
public:
    int32_t StopTraceSource(std::string& error) override;
    bool DisablePort(std::string& error) override;
    bool EnablePort(std::string& error) override;

protected:
    // Looks up the core, the replicator, the TPIU, the funnel, the pin
    // manager, the export clock and, where the kind has it, the timestamp
    // counter.
    TraceRouteCoreVanta_t(DeviceBase_t* device, const std::string& cpuName, const CoreVantaRouteKind_t& kind);

    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    CoreRouteFaces_t core;

private:
    // The cells _Connect needs; else its error text.
    bool RouteStateValid(std::string& error) const;
    void AddProperties(TargetOperations::IProperty* property, bool refresh);

    const CoreVantaRouteKind_t& kind_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
