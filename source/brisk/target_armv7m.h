// The target of a microcontroller's Cortex-M3/M4 core: the shared Cortex-M
// target over the core's detail record and this platform's row. It may be
// changed while the core runs, routes its trace to "SWO Trace" only, and
// enables trace again on a driver already open, since the core may have
// been reset since.
#pragma once

#include <string>

#include "soc_target_armv7m.h"

namespace EvxTrace {
namespace Brisk {

class BriskDevice_t;

class TargetArmV7m_t : public SocCommon::TargetArmV7m_t {
public:
    // The device's lookup errors pass on.
    TargetArmV7m_t(BriskDevice_t* device, const std::string& name);
};

}  // namespace Brisk
}  // namespace EvxTrace
