// The target of a microcontroller's parallel trace port (Tpiu_0, table set
// B only): the TPIU target of the SoC platforms (soc_target_tpiu.h) under
// this platform's row. No route of the platform drives the parallel port, so
// only the framework's generic walks use it: connection, capabilities and
// formatter state, and the three trace settings of the settings files. Its
// source attributes, "ZEL Source" and "ZEL_Protocol", read "0"; its
// processor is the Arm family's.
#pragma once

#include <string>

#include "soc_target_tpiu.h"

namespace EvxTrace {
namespace Brisk {

class BriskDevice_t;

class TargetTpiu_t final : public SocCommon::TargetTpiu_t {
public:
    // The device's lookup errors pass on.
    TargetTpiu_t(BriskDevice_t* device, const std::string& name);
};

}  // namespace Brisk
}  // namespace EvxTrace
