// The target of the trace funnel (CsTf_0): the funnel of the SoC platforms
// (soc_target_cstf.h) under the third-generation row, where a connection
// that opens it enables every input port.
#pragma once

#include <string>

#include "soc_target_cstf.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsTf_t final : public SocCommon::TargetCsTf_t {
public:
    TargetCsTf_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
