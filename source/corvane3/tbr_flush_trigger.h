// The flush cross-trigger of a route into the trace buffer router: a trigger
// of kind 2 from the route's trigger source (a core) to the router, whose
// flush stops the router's formatter when the source halts. The route
// configures it at connect through the device's cross-trigger manager, has
// it re-armed when it stopped the formatter, and removes it at disconnect.
// The router is marked cross-trigger connected while the trigger stands;
// the mark reaches the router at its next capture start.
#pragma once

#include <cstdint>
#include <string>

#include "route_undo_list.h"
#include "trace_route_tbr_capture.h"
#include "xtrig_types.h"

namespace EvxTrace {

class DeviceBase_t;

namespace Corvane3 {

class TargetTbr_t;

class TbrFlushTrigger_t {
public:
    static constexpr int32_t kTriggerKind = 2;

    // Marks the router and, when the device has a cross-trigger manager,
    // configures the trigger from source to the router; the undo list gets
    // what removes both. False with the manager's text when it did not
    // configure the trigger; the trigger group it took stays until Remove
    // (or the undo) gives it back.
    bool Configure(DeviceBase_t& device, XTrigger_t& source, TargetTbr_t& tbr, RouteUndoList_t& undo,
                   std::string& error);
    // Deconfigures the trigger group, when there is one, and clears the
    // router's mark.
    void Remove(DeviceBase_t& device, TargetTbr_t& tbr);
    // What re-arms the trigger on the router's side; empty without a
    // trigger group.
    TbrCaptureControl_t::ReapplyFlushTrigger Reapply(DeviceBase_t& device, TargetTbr_t& tbr) const;

    int32_t Group() const { return group_; }

private:
    int32_t group_ = kXTriggerUnset;
};

}  // namespace Corvane3
}  // namespace EvxTrace
