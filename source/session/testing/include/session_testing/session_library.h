// The session library as the host binds it: qx_evxt_session loaded by name
// and its manager taken from EVXT_GetSessionManager.
#pragma once

#include "platform/dynamic_library.h"
#include "session_manager.h"

namespace SessionTesting {

// The process's session manager; null when the library or its export
// cannot be found.
inline EvxTrace::ISessionManager_t* BindSessionManager()
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_session");
    const auto getSessionManager =
        reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(Platform::FindSymbol(library, "EVXT_GetSessionManager"));
    return getSessionManager != nullptr ? getSessionManager() : nullptr;
}

}  // namespace SessionTesting
