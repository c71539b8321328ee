// A session the engine connected for one operation, given back to its
// manager however the operation ends.
#pragma once

#include "session.h"
#include "session_manager.h"

class HeldSession {
public:
    HeldSession(EvxTrace::ISessionManager_t& manager, EvxTrace::ISession_t* session)
        : manager_(manager), session_(session)
    {
    }
    ~HeldSession() { manager_.DisconnectSession(session_); }
    HeldSession(const HeldSession&) = delete;
    HeldSession& operator=(const HeldSession&) = delete;

    EvxTrace::ISession_t& operator*() const { return *session_; }

private:
    EvxTrace::ISessionManager_t& manager_;
    EvxTrace::ISession_t* session_;
};
