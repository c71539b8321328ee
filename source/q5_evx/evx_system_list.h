// The open instances of the DSP core's event-triggering driver, one per
// handle of the Q5_EVX_* API, in the order they were opened. The handle
// numbers come from the driver's own counter; the list only holds the
// instances. Empty when the library is loaded and never destroyed, so that a
// close that runs at exit (of a core the host left open) still finds it.
#pragma once

#include <vector>

namespace q5_evx {

class evx_system;

inline std::vector<evx_system*>& evx_system_list()
{
    static std::vector<evx_system*>& list = *new std::vector<evx_system*>;
    return list;
}

}  // namespace q5_evx
