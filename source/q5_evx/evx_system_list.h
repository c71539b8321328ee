// The open instances of the DSP core's event-triggering driver, one per
// handle of the Q5_EVX_* API, in the order they were opened. The handle
// numbers come from the driver's own counter; the list only holds the
// instances. Empty when the library is loaded; freeing it at unload frees the
// list only, never an instance still open.
#pragma once

#include <vector>

namespace q5_evx {

class evx_system;

inline std::vector<evx_system*> evx_system_list;

}  // namespace q5_evx
