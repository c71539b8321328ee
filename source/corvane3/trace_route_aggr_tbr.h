// The route of a trace aggregator's system trace into the on-chip trace
// buffer router ("ETB"): the aggregator and its masters (bus-traffic monitor
// probes, ring-accelerator trace) feed the router through the ATB
// replicator, with the global timestamp counter's time stamps. The router
// gives the ATB id and captures; the aggregator's job names the core whose
// halt flushes the router. The route answers the system-trace decoders'
// attributes of the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace_route_system_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetTraceAggr_t;

// Not final: the tests reach the steps through a class of their own.
class TraceRouteAggrTbr_t : public TraceRouteSystemTbr_t {
public:
    // The route of the aggregator cpuName, or null with the reason.
    static TraceRouteAggrTbr_t* Construct(Corvane3Device_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // cell it cannot give, "Internal Error: target object returned was not
    // an aggregator" (a replicator, a TBR, a GTC) for one of another class.
    TraceRouteAggrTbr_t(Corvane3Device_t* device, const std::string& cpuName);
    ~TraceRouteAggrTbr_t() override;

protected:
    // The router's.
    bool _CreateTraceProperties(TargetOperations::IProperty* property) override;
    // ATB id, timestamp counter, aggregator, replicator, masters, flush
    // trigger, router; a failure gives back every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void ReleasePath() override;
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // The router's, the aggregator's, "STM_ATB_Id", then the master and
    // time-stamp rules of the system-trace decoders.
    bool _GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                            std::string& error) override;

private:
    TargetTraceAggr_t* aggregator_ = nullptr;
    std::vector<TargetBase_t*> masters_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
