// The target of a third-generation SoC's Cortex-M core: the shared Cortex-M
// target over the core's detail record and this platform's row.
#pragma once

#include <string>

#include "soc_target_armv7m.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

class TargetArmV7m_t : public SocCommon::TargetArmV7m_t {
public:
    // The device's lookup errors pass on.
    TargetArmV7m_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
