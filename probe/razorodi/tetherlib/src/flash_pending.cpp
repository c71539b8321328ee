// The flash controller's operations until flash programming is built: the
// suspend clear has nothing to do.
#include "kind0_port.h"

namespace TetherLib {

uint32_t RuzeveveFlashSuspendClear()
{
    return 1;
}

}  // namespace TetherLib
