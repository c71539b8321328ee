// The target of an ATB replicator (DebugCellAtbRep_n): the replicator of
// the SoC platforms (soc_target_atbrep.h) under the third-generation row,
// whose filters pass the trace buffer routers' ids on port 0 and the TPIU's
// on port 1.
#pragma once

#include <string>

#include "soc_target_atbrep.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetAtbRep_t final : public SocCommon::TargetAtbRep_t {
public:
    TargetAtbRep_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
