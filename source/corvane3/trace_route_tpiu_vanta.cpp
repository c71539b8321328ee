// The platform's share of the routes to the external receiver: its device,
// its lookup texts, the timestamp counter and the port width.
#include "trace_route_tpiu_vanta.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "pin_manager.h"
#include "target_gtc.h"
#include "target_pin_manager.h"
#include "target_tpiu.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

const char* const kWrongClassPrefix = "Internal Error: target object returned ";

// dynamic_cast gives null for a null device as well as for one of another class, so both end in
// the same exception. It is thrown from the constructor's initializer list, before a route object
// exists.
Corvane3Device_t* ThirdGenerationDevice(DeviceBase_t* device)
{
    auto* soc = dynamic_cast<Corvane3Device_t*>(device);
    if (soc == nullptr) {
        throw std::runtime_error("NULL device");
    }
    return soc;
}

}  // namespace

TraceRouteTpiuVanta_t::TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName,
                                             const VantaRouteTexts_t& texts)
    : SocCommon::TraceRouteTpiuVanta_t(device, cpuName, texts), soc(ThirdGenerationDevice(device))
{
}

void TraceRouteTpiuVanta_t::LookUpReplicator(WrongCellWording wording)
{
    // The qualified name is needed: the one-argument function here hides the base's function of
    // the same name, and an unqualified call would not find it.
    SocCommon::TraceRouteTpiuVanta_t::LookUpReplicator(
        cpuName, wording == WrongCellWording::Plain ? std::string(kWrongClassPrefix) + "was not a replicator"
                                                    : kWrongClassPrefix + ("for " + cpuName) + " was not an ATB_REP");
}

void TraceRouteTpiuVanta_t::LookUpTpiu(WrongCellWording wording)
{
    SocCommon::TraceRouteTpiuVanta_t::LookUpTpiu(
        cpuName, wording == WrongCellWording::Plain ? std::string(kWrongClassPrefix) + "was not an TPIU"
                                                    : kWrongClassPrefix + ("for " + cpuName) + " was not an TPIU");
}

// Reads the name of the TPIU, so LookUpTpiu must have run before.
void TraceRouteTpiuVanta_t::LookUpFunnel()
{
    SocCommon::TraceRouteTpiuVanta_t::LookUpFunnel(
        tpiu->Name(), kWrongClassPrefix + ("for " + tpiu->Name()) + " was not a trace funnel");
}

void TraceRouteTpiuVanta_t::LookUpPinManager()
{
    std::string error;
    TargetBase_t* target = soc->GetRouteCell(tpiu->Name(), SocCommon::RouteCell::PinManager, error);
    // The cell must offer two interfaces, PinManager_t and TargetPinManager_t. They are cast and
    // checked one by one, so that each failure has its own text, and the base receives both views
    // of the one object only when both casts succeed.
    auto* face = dynamic_cast<PinManager_t*>(target);
    if (face == nullptr) {
        throw std::runtime_error("Pin manager could not be created: " + error);
    }
    pinTarget = dynamic_cast<TargetPinManager_t*>(target);
    if (pinTarget == nullptr) {
        throw std::runtime_error("Trace Pin manager could not be created: " + error);
    }
    TakePinManager(pinTarget, face);
}

void TraceRouteTpiuVanta_t::LookUpExportClock()
{
    SocCommon::TraceRouteTpiuVanta_t::LookUpExportClock(cpuName, std::string(kWrongClassPrefix) +
                                                                     "was not an export clock");
}

void TraceRouteTpiuVanta_t::LookUpTimestampCounter()
{
    std::string error;
    gtc = dynamic_cast<TargetGtc_t*>(soc->GetConnectedTarget(cpuName, TargetGtc, error));
    // The cast passes a null lookup result through as null, so one test covers a missing counter
    // and a cell of another class.
    if (gtc == nullptr) {
        throw std::runtime_error(error);
    }
}

bool TraceRouteTpiuVanta_t::ApplyPortWidth(uint64_t width, std::string& error)
{
    // The TPIU goes first: if it refuses the width, the pin manager keeps its old pin count and
    // the two do not drift apart.
    if (tpiu == nullptr || !tpiu->SetPortSize(static_cast<uint32_t>(width), error)) {
        return false;
    }
    // A route that never looked up a pin manager still succeeds with the port size alone.
    if (pinTarget != nullptr) {
        pinTarget->SetDataPinCount(static_cast<uint32_t>(width));
    }
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
