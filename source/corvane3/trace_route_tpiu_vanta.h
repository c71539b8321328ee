// What every route of the platform to the external receiver shares beyond
// the layer of the SoC platforms (soc_trace_route_tpiu_vanta.h): the
// third-generation device, the platform's texts of a missing or wrong
// cell, the pin manager found from the TPIU's name, the global timestamp
// counter of the routes that stamp their trace, and the port width that
// the pin manager hands out as data pins.
#pragma once

#include <string>

#include "soc_route_undo_list.h"
#include "soc_trace_route_tpiu_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetGtc_t;
class TargetPinManager_t;
using SocCommon::RouteUndoList_t;
using SocCommon::VantaRouteTexts_t;

// How a route names a replicator or TPIU of the wrong class: without the
// component ("... returned was not a replicator") or with the name the
// lookup was made with ("... returned for Armv7m3_0 was not an ATB_REP").
enum class WrongCellWording { Plain, Named };

class TraceRouteTpiuVanta_t : public SocCommon::TraceRouteTpiuVanta_t {
protected:
    // Throws std::runtime_error "NULL device" without a third-generation
    // device.
    TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName, const VantaRouteTexts_t& texts);

    // The cell lookups through the device's trace topology. A missing cell
    // throws std::runtime_error with the lookup's text, one of the wrong
    // class with the cell's text. The funnel and the pin manager are looked
    // up from the TPIU's name.
    void LookUpReplicator(WrongCellWording wording);
    void LookUpTpiu(WrongCellWording wording);
    void LookUpFunnel();
    void LookUpPinManager();
    void LookUpExportClock();
    // Missing or of the wrong class: the lookup's text.
    void LookUpTimestampCounter();

    // The TPIU's port size, then the pin manager's data pin count.
    bool ApplyPortWidth(uint64_t width, std::string& error) override;

    Corvane3Device_t* const soc;
    TargetPinManager_t* pinTarget = nullptr;
    TargetGtc_t* gtc = nullptr;
};

}  // namespace Corvane3
}  // namespace EvxTrace
