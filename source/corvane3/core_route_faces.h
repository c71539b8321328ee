// The faces of a core target that the core routes drive (into the trace
// buffer router and to the external receiver): the cell they connect, the
// cross-trigger source of the flush, the trace source and its
// configuration. A route takes them once from the target of its member's
// core class.
#pragma once

#include "target_base.h"
#include "trace_faces.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// All null when the target is not of the member's core class.
struct CoreRouteFaces_t {
    TargetBase_t* target = nullptr;
    XTrigger_t* trigger = nullptr;
    TraceSource_t* trace = nullptr;
    TraceConfig_t* config = nullptr;
};

// The faces of target when it is a Core.
template <typename Core>
CoreRouteFaces_t CoreRouteFacesOf(TargetBase_t* target)
{
    auto* core = dynamic_cast<Core*>(target);
    if (core == nullptr) {
        return {};
    }
    return {core, core, core, core};
}

}  // namespace Corvane3
}  // namespace EvxTrace
