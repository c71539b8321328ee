// The target of one DSP core (Q5) of the third-generation SoC: the shared
// DSP core target over the core's detail record, with the event-triggering
// driver's error numbers from 20000 and the property database
// "EVXT_property_cvn3_q5.xml". Its trace port is 20 bits wide, and a trace
// connection or cross-trigger connection that cannot open answers false
// with the reason.
#pragma once

#include <string>

#include "dsp_evx_calls.h"
#include "q5_core_target.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

class TargetQ5_t : public SocCommon::Q5CoreTarget_t {
public:
    // Throws what the device throws for a core without a detail record.
    TargetQ5_t(Corvane3Device_t* device, const std::string& name, const Q5EvxCalls& calls = kQ5EvxExports);
};

}  // namespace Corvane3
}  // namespace EvxTrace
