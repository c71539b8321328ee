// Stepping a CPU past a breakpoint while it takes part in cross-triggers:
// the CPU's active cross-trigger routes are switched off before the step and
// on again after it.
//
// The device hands out one object per CPU through its GetStepPastBp; the
// session forwards the host's calls to it and ends it through the virtual
// destructor. Each operation answers a text: empty on success, the error
// otherwise. The text stays valid until the next call on the same object.
// The members are declared in slot order.
#pragma once

#include "platform/export.h"

namespace EvxTrace {

class QX_EXPORT StepPastBpDevice_t {
public:
    virtual ~StepPastBpDevice_t() = default;

    virtual const char* PrepareStepPastBp() = 0;
    virtual const char* FinishStepPastBp() = 0;
};

}  // namespace EvxTrace
