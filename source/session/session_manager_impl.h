// The session manager behind EVXT_GetSessionManager. Sessions own
// themselves through their reference counts; the manager keeps the live
// session and the file sessions by name until their destructors remove
// them (remove_session).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "session_manager.h"

namespace EvxTrace {

class SessionBase_t;

class SessionManagerImpl_t : public ISessionManager_t {
public:
    // Binds the platform log.
    SessionManagerImpl_t();
    // Releases the sessions still connected, each until it is gone.
    virtual ~SessionManagerImpl_t();

    SessionManagerImpl_t(const SessionManagerImpl_t&) = delete;
    SessionManagerImpl_t& operator=(const SessionManagerImpl_t&) = delete;

    ISession_t* ConnectToSession(std::string& error) override;
    ISession_t* ConnectToSession(const std::string& file, std::string& error) override;
    void DisconnectSession(ISession_t* session) override;
    bool HasLiveSession() override;
    std::vector<std::string> GetTdfSessions() override;

    // Forgets the session: the live one, else the file session of that name.
    // Called from the session's destructor, which runs inside a call that
    // holds the mutex already, so it takes no lock.
    void remove_session(const std::string& name, SessionBase_t* session);

private:
    // With the mutex held.
    SessionBase_t* connect_live(std::string& error);
    SessionBase_t* connect_file(const std::string& file, std::string& error);
    // The session held here that the pointer designates, or null.
    SessionBase_t* find_session(ISession_t* session) const;
    void disconnect_session(SessionBase_t* session);

    std::mutex mutex_;
    std::map<std::string, SessionBase_t*> fileSessions_;
    SessionBase_t* liveSession_ = nullptr;
    // WKB_CONNECTION_FILE as the last live connect read it.
    std::string connectionFile_;
};

}  // namespace EvxTrace
