// The state machine of the DSP core's event-triggering unit
// (evx_common/evx_sm.h), over the core's state-event record.
#pragma once

#include "evx_common/evx_sm.h"
#include "evx_resource_base.h"
#include "q5_evx.h"

namespace q5_evx {

class evx_sm : public evx_common::evx_sm<evx_resource_base, Q5EvxStateEvent> {
public:
    using evx_common::evx_sm<evx_resource_base, Q5EvxStateEvent>::evx_sm;
};

}  // namespace q5_evx
