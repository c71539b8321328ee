// The steps a route's connection has taken, each with what undoes it: the
// list of the SoC platforms (soc_route_undo_list.h).
#pragma once

#include "soc_route_undo_list.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::RouteUndoList_t;

}  // namespace Corvane3
}  // namespace EvxTrace
