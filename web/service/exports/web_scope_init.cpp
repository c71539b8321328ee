#include "web_scope_init.h"

#include <chrono>
#include <cstdlib>
#include <exception>

#include "command_server.h"
#include "command_table.h"
#include "service_log.h"

namespace {

// How long the exit waits for the server thread: the handler it may be in
// (a handshake, an opening) ends in far less.
constexpr auto kExitWait = std::chrono::seconds(2);

}  // namespace

WebScopeInit* WebScopeInit::getInstance()
{
    // Made once and never destroyed: the connections' workers may use the
    // server until the process is gone.
    static WebScopeInit* const instance = new WebScopeInit;
    return instance;
}

uint16_t WebScopeInit::getPortNumber()
{
    portAsked_.store(true, std::memory_order_release);
    return port_.load();
}

bool WebScopeInit::hasPortNumber()
{
    portAsked_.store(true, std::memory_order_release);
    return hasPort_.load();
}

WebScopeInit::WebScopeInit()
{
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Starting server thread");
    serverThread_ = std::thread(RunServer, this);
}

void WebScopeInit::RunServer(WebScopeInit* self)
{
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Creating server");
    CommandServer* server = nullptr;
    const auto failed = [self](const char* reason) {
        if (!self->hasPort_.load()) {
            QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Failed to create server: %s", reason);
        } else {
            QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Other error: %s", reason);
        }
    };
    const auto stopping = [self] {
        const std::lock_guard<std::mutex> hold(self->serverLock_);
        return self->stopping_;
    };
    try {
        server = new CommandServer(PortGenerator(), RegisterWebScopeCommands, [self] { self->OnConnection(); });
        self->port_.store(server->Port());
        self->hasPort_.store(true);
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Running server on port %d",
                           static_cast<int>(server->Port()));
        bool stoppedFirst = false;
        {
            const std::lock_guard<std::mutex> hold(self->serverLock_);
            stoppedFirst = self->stopping_;
            self->server_ = server;
        }
        if (!stoppedFirst) {
            server->run();
            if (!stopping()) {
                QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Run() returned?!?!?!?");
            }
        }
    } catch (const std::exception& failure) {
        failed(failure.what());
    } catch (...) {
        failed("Unexpected exception");
    }
    // The server object stays: the connections' workers may still send and
    // close through it. Their inboxes go, so that the workers end; a loop
    // stopped for the exit leaves them asleep instead, since woken they would
    // handle what is queued while the process's static objects go.
    if (server != nullptr && !stopping()) {
        server->DropConnections();
    }
    const std::lock_guard<std::mutex> hold(self->serverLock_);
    self->server_ = nullptr;
    self->endedServer_ = server;
    self->ended_ = true;
    self->serverEnded_.notify_all();
}

void WebScopeInit::OnConnection()
{
    // What the load made, seen through the host's asking for the port.
    static_cast<void>(portAsked_.load(std::memory_order_acquire));
    if (watchingForExit_) {
        return;
    }
    watchingForExit_ = true;
    // Exit handlers and the destructors of static objects run in the reverse
    // order of their registration. A connection reaches the server only once
    // the library's load is over, so the handler registered here runs before
    // any static object of the library goes, among them what a handshake
    // reads. A process that exits before any connection has none in flight.
    static_cast<void>(std::atexit(StopAtExit));
}

void WebScopeInit::StopAtExit()
{
    try {
        getInstance()->StopServer();
    } catch (...) {
        // The process is ending: a failing stop leaves the thread as it was.
    }
}

void WebScopeInit::StopServer()
{
    std::unique_lock<std::mutex> hold(serverLock_);
    stopping_ = true;
    if (server_ != nullptr) {
        server_->stop();
    }
    if (std::this_thread::get_id() == serverThread_.get_id() || !serverThread_.joinable()) {
        return;
    }
    if (serverEnded_.wait_for(hold, kExitWait, [this] { return ended_; })) {
        hold.unlock();
        serverThread_.join();
    }
}
