// The target of a cross-trigger interface (DebugCellCsCti_n, CoreBayCsCti_n,
// ...): the interface of the SoC platforms (soc_target_cscti.h) under the
// third-generation row. The device keeps channel 3 for its Arm cluster.
#pragma once

#include <string>

#include "soc_target_cscti.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsCti_t final : public SocCommon::TargetCsCti_t {
public:
    TargetCsCti_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
