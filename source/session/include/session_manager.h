// The session manager: the entry point of the session library
// qx_evxt_session. Its one process-wide object hands out the live session
// (the debug session whose target configuration WKB_CONNECTION_FILE names)
// and one shared session per trace data file. Every session handed out counts
// as one reference, which the caller gives back with DisconnectSession and
// must not use afterwards.
//
// Any thread may call the manager: connecting, disconnecting and the two
// queries each hold the manager's one mutex. Failures answer null with the
// reason in the error text; nothing is thrown. The members are declared in
// slot order; the interface has no destructor, since the manager lives as
// long as its library.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace EvxTrace {

class ISession_t;

class QX_EXPORT ISessionManager_t {
public:
    // The live session; null with the error text when it cannot be built.
    virtual ISession_t* ConnectToSession(std::string& error) = 0;
    // The session of the trace data file, keyed by the name exactly as given.
    virtual ISession_t* ConnectToSession(const std::string& file, std::string& error) = 0;
    // Gives back one reference; null or a session not handed out by this
    // manager changes nothing.
    virtual void DisconnectSession(ISession_t* session) = 0;
    virtual bool HasLiveSession() = 0;
    // The file names of the open file sessions, in byte order.
    virtual std::vector<std::string> GetTdfSessions() = 0;

protected:
    ~ISessionManager_t() = default;
};

// The export of qx_evxt_session, bound by name.
using EVXT_GetSessionManager_t = ISessionManager_t* (*)();

}  // namespace EvxTrace

// The manager; never null.
QX_EXPORT_C EvxTrace::ISessionManager_t* EVXT_GetSessionManager();
