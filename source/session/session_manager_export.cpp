// The library's one session manager: made when the library is loaded and
// destroyed, with the sessions still connected, when it is unloaded.
#include "session_manager_impl.h"

namespace {

EvxTrace::SessionManagerImpl_t sessionManager;

}  // namespace

EvxTrace::ISessionManager_t* EVXT_GetSessionManager()
{
    return &sessionManager;
}
