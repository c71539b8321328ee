#include "web_scope_init.h"

#include <exception>
#include <thread>

#include "command_server.h"
#include "service_log.h"

WebScopeInit* WebScopeInit::getInstance()
{
    // Made once and never destroyed: the server thread uses it until the
    // process is gone.
    static WebScopeInit* const instance = new WebScopeInit;
    return instance;
}

uint16_t WebScopeInit::getPortNumber()
{
    return port_.load();
}

bool WebScopeInit::hasPortNumber()
{
    return hasPort_.load();
}

WebScopeInit::WebScopeInit()
{
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Starting server thread");
    std::thread(RunServer, this).detach();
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
    try {
        server = new CommandServer(PortGenerator());
        self->port_.store(server->Port());
        self->hasPort_.store(true);
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Running server on port %d",
                           static_cast<int>(server->Port()));
        server->run();
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Run() returned?!?!?!?");
    } catch (const std::exception& failure) {
        failed(failure.what());
    } catch (...) {
        failed("Unexpected exception");
    }
    // The server object stays: the connections' workers may still send
    // and close through it. Their inboxes go, so that the workers end.
    if (server != nullptr) {
        server->DropConnections();
    }
}
