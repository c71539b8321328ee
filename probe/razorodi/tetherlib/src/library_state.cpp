#include "library_state.h"

#include "osal.h"

namespace TetherLib {

LibraryState& State()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

bool ForwardsToGdb()
{
    const int32_t kind = State().kind;
    return kind == TETHER_KIND_SERIAL_PORT || kind == TETHER_KIND_USB;
}

bool LibraryOpen()
{
    return State().flags != 0;
}

bool LinkLost()
{
    return !LibraryOpen();
}

LibraryLock::LibraryLock() : held_(OSALCritSecEnter(&State().lock) == 0) {}

LibraryLock::~LibraryLock()
{
    if (held_) {
        OSALCritSecLeave(&State().lock);
    }
}

void MakeLibraryLock()
{
    LibraryState& state = State();
    if (state.lock == OSAL_INVALID_HANDLE) {
        OSAL_HANDLE lock = OSAL_INVALID_HANDLE;
        if (OSALCritSecInit(&lock) == 0) {
            state.lock = lock;
        }
    }
}

}  // namespace TetherLib
