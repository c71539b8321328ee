// The route of a Cortex-A15 core's trace (Arm7a15_<n>) into the trace
// buffer router of the Arm cluster (ArmTbr_0), receiver "ETB": the core's
// PTM, with an ATB id from the router, through the cluster's funnel (port
// 0) and the ATB replicator into the router. The stop flushes the router;
// a full buffer of a router that stops on full ends the capture through
// the route's own stop. The core's and the router's settings share the
// route's settings file.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_etb.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;
class TargetAtbRep_t;
class TargetCortexA15_t;
class TargetCsTf_t;

// Not final: the tests derive from it, to reach its steps.
class TraceRouteCortexA15Tbr_t : public TbrEtbRoute_t {
public:
    // A new route, or null with the reason: the constructor's text, or
    // "Exception occured creating trace route".
    static TraceRouteCortexA15Tbr_t* Construct(Corvane2Device_t* device, const std::string& cpuName,
                                               std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // target it cannot find, or the text of a target of another class.
    TraceRouteCortexA15Tbr_t(Corvane2Device_t* device, const std::string& cpuName);
    ~TraceRouteCortexA15Tbr_t() override;

protected:
    // An ATB id from the router into the core, the core, the funnel with
    // its port 0 enabled, the replicator, the router; a failure gives back
    // every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    // The cells, and the ATB id the route took.
    void _Disconnect(TraceStatus_t& record) override;

private:
    TargetCortexA15_t* a15_ = nullptr;
    TargetCsTf_t* funnel_ = nullptr;
    TargetAtbRep_t* replicator_ = nullptr;
};

}  // namespace Corvane2
}  // namespace EvxTrace
