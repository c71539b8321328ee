// The target of the SoC's TPIU (Tpiu_0): the TPIU target of the SoC
// platforms (soc_target_tpiu.h) under the third-generation row, whose source
// attribute is "Zel Source" and whose processor is the TPIU's own family.
#pragma once

#include <string>

#include "soc_target_tpiu.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::TpiuFormatterState_t;
using SocCommon::TpiuTraceSettings_t;

class TargetTpiu_t final : public SocCommon::TargetTpiu_t {
public:
    TargetTpiu_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
