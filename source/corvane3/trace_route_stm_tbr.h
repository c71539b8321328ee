// The route of the system trace macrocell's trace into the on-chip trace
// buffer router ("ETB"): the STM feeds the router through the ATB
// replicator, with the global timestamp counter's time stamps. The router
// gives the ATB id and captures; the STM's event-trace job names the
// component whose halt flushes the router.
#pragma once

#include <string>

#include "trace_route_system_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetCsStm500_t;

// Not final: the tests reach the steps through a class of their own.
class TraceRouteStmTbr_t : public TraceRouteSystemTbr_t {
public:
    // The route of the STM cpuName, or null with the reason.
    static TraceRouteStmTbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // cell it cannot give, "Internal Error: target object returned was not
    // a GTC" (an STM, a replicator, a TBR) for one of another class.
    TraceRouteStmTbr_t(Corvane3Device_t* device, const std::string& cpuName);
    ~TraceRouteStmTbr_t() override;

protected:
    // The router's, then the STM's.
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    // ATB id into the STM, STM, timestamp counter, replicator, flush
    // trigger from the component the STM's job names (whatever the route's
    // synchronisation; the manager's refusal fails the connect), router; a
    // failure gives back every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void ReleasePath() override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    // Stops the STM's trace; the timestamp counter keeps running.
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // The router's, then the STM's.
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;

private:
    TargetCsStm500_t* stm_ = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
