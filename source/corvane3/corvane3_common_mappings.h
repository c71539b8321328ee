// The mapping tables that are the same on every SoC: the trace pin-outs of
// the DRM and the ITM decode units and exception names of the Cortex-M core.
#pragma once

#include "mapping_rows.h"

namespace EvxTrace {
namespace Corvane3 {

// Component 104 (DRM): module "DRM", key "program.pinouts", one pin program
// per TPIU data-port width.
extern const OwnedMappingTable_t PinOutMappingTable;
// Component 69 (the Cortex-M core): the decode unit of each ITM master
// ("MOD_ITM") and the name of each exception number ("MOD_EXCEPTIONMAP").
extern const OwnedMappingTable_t ItmMappingTable;

}  // namespace Corvane3
}  // namespace EvxTrace
