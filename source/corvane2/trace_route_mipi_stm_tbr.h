// The route of the SoC's system trace (SystemStm, the MIPI STM) into the
// trace buffer router that the SoC's tables give it (DebugSSTbr), receiver
// "ETB": the STM, with an ATB id from the router, into the router. The
// STM's and the router's settings share the route's settings file; the
// route answers the STM's ATB id as "STM_ATB_Id".
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_etb.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;
class TargetMipiStm_t;

// Not final: the tests derive from it, to reach its steps.
class TraceRouteMipiStmTbr_t : public TbrEtbRoute_t {
public:
    // A new route, or null with the reason: the constructor's text, or
    // "Exception occured creating trace route".
    static TraceRouteMipiStmTbr_t* Construct(Corvane2Device_t* device, const std::string& cpuName,
                                             std::string& error);

    // Throws std::runtime_error: "NULL device", "Internal Error: Could not
    // find appropriate [TBR ]component for <cpu> in the corvane2 database",
    // the device's text for a target it cannot make, or the text of a
    // target of another class.
    TraceRouteMipiStmTbr_t(Corvane2Device_t* device, const std::string& cpuName);
    ~TraceRouteMipiStmTbr_t() override;

protected:
    // An ATB id from the router into the STM, the STM, the router; a
    // failure gives back every step that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    // The STM and the router, and the ATB id the route took.
    void _Disconnect(TraceStatus_t& record) override;
    // "STM_ATB_Id": the STM's ATB id.
    bool RouteAttribute(const std::string& name, std::string& value) override;

private:
    TargetMipiStm_t* stm_ = nullptr;
};

}  // namespace Corvane2
}  // namespace EvxTrace
