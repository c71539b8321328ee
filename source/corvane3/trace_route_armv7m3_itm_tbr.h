// The route of a Cortex-M core's ITM trace into the on-chip trace buffer
// router ("ETB") that serves the core, through the ATB replicator that feeds
// the router, with the global timestamp counter's time stamps when the SoC
// has one. The router gives the core its ATB id and captures; while the
// route follows the target's run state, the core's halt flushes the router.
// The core's and the router's settings share the route's settings file.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetArmV7m_t;
class TargetAtbRep_t;
class TargetGtc_t;

// Not final: the tests reach the steps through a class of their own.
class TraceRouteArmv7mItmTbr_t : public TraceRouteTbr_t {
public:
    // The route of the core cpuName, or null with the reason.
    static TraceRouteArmv7mItmTbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName,
                                               std::string& error);

    // Throws std::runtime_error: "NULL device", "Internal Error: Could not
    // find appropriate [TBR |ATBREP ]component for <cpu> in the corvane3
    // database", the device's text for a target it cannot make.
    TraceRouteArmv7mItmTbr_t(Corvane3Device_t* device, const std::string& cpuName);
    ~TraceRouteArmv7mItmTbr_t() override;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    bool _RefreshTraceProperties(TargetOperations::IProperty* property) override;
    // ATB id into the core, core, flush trigger (only while synchronized
    // with the target; its failure is only logged), router, replicator,
    // timestamp counter; a failure gives back every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void ReleasePath() override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // Option false resets the router's buffer, true only rewinds it.
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _SetConfiguration(const std::string& settingsPath, std::string& error) override;
    bool _SaveConfiguration(const std::string& settingsPath, std::string& error) override;
    // The router's, the core's, then the core memory's fall-backs.
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;
    bool _SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

private:
    TargetArmV7m_t* core_ = nullptr;
    TargetAtbRep_t* replicator_ = nullptr;
    // Null when the SoC has none.
    TargetGtc_t* gtc_ = nullptr;
    // The ATB id taken from the router at connect; given back at disconnect
    // even when the core's ITM refused it.
    uint32_t atid_ = 0;
};

}  // namespace Corvane3
}  // namespace EvxTrace
