// The cell frame of the SoC platforms (soc_target_cell.h) under the names
// the third-generation cell targets use. Their device, which they hand to
// the frame as a SoC device, is the third-generation device.
#pragma once

#include "corvane3_device.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::AtidPool_t;
using SocCommon::CellKind_t;
using SocCommon::CellModule_t;
using SocCommon::DescribeAdapterProcessor;
using SocCommon::DescribeCellProcessor;
using SocCommon::kSocCellKind;
using SocCommon::SplitProcessorIdWord;
using SocCommon::TargetCell_t;
using SocCommon::TargetCellBase_t;

}  // namespace Corvane3
}  // namespace EvxTrace
