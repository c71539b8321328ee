// The state machine of the vector-DSP core's event-triggering unit
// (evx_common/evx_sm.h), over the core's state-event record.
#pragma once

#include "evx_common/evx_sm.h"
#include "evx_resource_base.h"
#include "q9_evx.h"

namespace q9_evx {

class evx_sm : public evx_common::evx_sm<evx_resource_base, Q9EvxStateEvent> {
public:
    using evx_common::evx_sm<evx_resource_base, Q9EvxStateEvent>::evx_sm;
};

}  // namespace q9_evx
