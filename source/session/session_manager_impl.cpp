#include "session_manager_impl.h"

#include "platform_log.h"
#include "session_base.h"
#include "uEnvironment.h"

namespace EvxTrace {

namespace {

const char kConnectToSession[] = "EvxTrace::SessionManagerImpl_t::ConnectToSession";

}  // namespace

SessionManagerImpl_t::SessionManagerImpl_t()
{
    platform_log_bind();
}

SessionManagerImpl_t::~SessionManagerImpl_t()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Each release that takes a session's count to 0 removes it from here.
    while (liveSession_ != nullptr) {
        liveSession_->Release();
    }
    while (!fileSessions_.empty()) {
        fileSessions_.begin()->second->Release();
    }
}

ISession_t* SessionManagerImpl_t::ConnectToSession(std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(kConnectToSession);
    SessionBase_t* session = connect_live(error);
    if (session != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnectToSession, "Returning live session : %p",
                     static_cast<void*>(session));
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnectToSession, "No live session: %s", error.c_str());
    }
    return session;
}

ISession_t* SessionManagerImpl_t::ConnectToSession(const std::string& file, std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(kConnectToSession);
    SessionBase_t* session = connect_file(file, error);
    if (session != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnectToSession, "Returning tdf session : %p",
                     static_cast<void*>(session));
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnectToSession, "No tdf session: %s", error.c_str());
    }
    return session;
}

void SessionManagerImpl_t::DisconnectSession(ISession_t* session)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only sessions still held here are touched: a pointer the manager does
    // not know (given back twice, or never handed out) is not looked into.
    if (SessionBase_t* known = find_session(session)) {
        disconnect_session(known);
    }
}

bool SessionManagerImpl_t::HasLiveSession()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return liveSession_ != nullptr;
}

std::vector<std::string> SessionManagerImpl_t::GetTdfSessions()
{
    static constexpr const char* kFunction = "EvxTrace::SessionManagerImpl_t::GetTdfSessions";
    std::lock_guard<std::mutex> lock(mutex_);
    PLATFORM_LOG_ENTRY(kFunction);
    std::vector<std::string> names;
    for (const auto& entry : fileSessions_) {
        names.push_back(entry.first);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning %d TDF sessions", static_cast<int>(names.size()));
    return names;
}

void SessionManagerImpl_t::remove_session(const std::string& name, SessionBase_t* session)
{
    if (session == liveSession_) {
        liveSession_ = nullptr;
        return;
    }
    // A session whose construction failed leaves here too: it must not take
    // the entry of another session of the same name with it.
    const auto found = fileSessions_.find(name);
    if (found != fileSessions_.end() && found->second == session) {
        fileSessions_.erase(found);
    }
}

SessionBase_t* SessionManagerImpl_t::connect_live(std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::SessionManagerImpl_t::connect_live";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Connecting to live session");
    unsigned count = 0;
    if (liveSession_ != nullptr) {
        count = liveSession_->AddRef();
    } else {
        connectionFile_ = QX_KEL::uEnvironment::GetVariable("WKB_CONNECTION_FILE");
        if (connectionFile_.empty()) {
            error = "WKB_CONNECTION_FILE is not defined";
        } else {
            liveSession_ = SessionBase_t::Construct(this, SessionBase_t::kLiveSession, connectionFile_, error);
            count = 1;
        }
    }
    if (liveSession_ != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Connected to live session %p [%d]",
                     static_cast<void*>(liveSession_), static_cast<int>(count));
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Failed to connect to live session: %s", error.c_str());
    }
    return liveSession_;
}

SessionBase_t* SessionManagerImpl_t::connect_file(const std::string& file, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::SessionManagerImpl_t::connect_file";
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Connecting to tdf session %s", file.c_str());
    SessionBase_t* session = nullptr;
    unsigned count = 0;
    const auto found = fileSessions_.find(file);
    if (found == fileSessions_.end() || found->second == nullptr) {
        session = SessionBase_t::Construct(this, SessionBase_t::kFileSession, file, error);
        if (session != nullptr) {
            fileSessions_[file] = session;
            count = 1;
        }
    } else {
        session = found->second;
        count = session->AddRef();
    }
    if (session != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Connected to tdf session %p [%d]",
                     static_cast<void*>(session), static_cast<int>(count));
    } else {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kFunction, "Failed to connect to tdf session: %s", error.c_str());
    }
    return session;
}

SessionBase_t* SessionManagerImpl_t::find_session(ISession_t* session) const
{
    if (session == nullptr) {
        return nullptr;
    }
    if (liveSession_ != nullptr && static_cast<ISession_t*>(liveSession_) == session) {
        return liveSession_;
    }
    for (const auto& entry : fileSessions_) {
        if (entry.second != nullptr && static_cast<ISession_t*>(entry.second) == session) {
            return entry.second;
        }
    }
    return nullptr;
}

void SessionManagerImpl_t::disconnect_session(SessionBase_t* session)
{
    if (session == liveSession_) {
        session->Release();
        return;
    }
    for (const auto& entry : fileSessions_) {
        if (entry.second == session) {
            // The release may erase the entry, so the walk ends here.
            const unsigned count = session->Release();
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::SessionManagerImpl_t::disconnect_session",
                         "Disconnected from session %p [%d]", static_cast<void*>(session), static_cast<int>(count));
            return;
        }
    }
}

}  // namespace EvxTrace
